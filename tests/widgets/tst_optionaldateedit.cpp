/*
 * Checks the date box's clear, now and today buttons. Each data row shows all three on a box dated
 * 29 February 2020, clicks one, and expects the date, the text and exactly one dateChanged signal
 * carrying the new date. A second click on the same button must send nothing more. A separate test
 * checks that setButtons shows only the flags it is given and hides the rest again for NoButton.
 */
#include "GuiSupport.h"
#include "OptionalDateEdit.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The date box's small buttons: clear, now and today.
class tst_OptionalDateEdit : public QObject {
    Q_OBJECT

    // The tool button that the line edit shows for an action.
    static QToolButton* buttonOf(OptionalDateEdit& e, QAction* a)
    {
        // Matches on defaultAction, so a button is found only if it carries that exact action. It
        // returns null when no child does, and the caller's check turns that into a failure rather
        // than a crash.
        for (QToolButton* b : e.findChildren<QToolButton*>())
            if (b->defaultAction() == a)
                return b;
        return nullptr;
    }

private slots:
    void buttonsSetTheDate_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("clear") << int(OptionalDateEdit::ClearButton) << QDate();
        QTest::newRow("now") << int(OptionalDateEdit::NowButton) << QDate::currentDate();
        QTest::newRow("today") << int(OptionalDateEdit::TodayButton) << QDate::currentDate();
    }
    void buttonsSetTheDate()
    {
        QFETCH(int, button);
        QFETCH(QDate, expected);
        OptionalDateEdit e;
        e.resize(200, 24);
        // Only the buttons asked for are shown.
        QVERIFY(!e.buttonAction(OptionalDateEdit::ClearButton)->isVisible());
        e.setButtons(OptionalDateEdit::ClearButton | OptionalDateEdit::NowButton | OptionalDateEdit::TodayButton);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // A date other than today, so every button, clear included, really changes it and the spy
        // below sees one signal.
        e.setDate(QDate(2020, 2, 29));
        QSignalSpy changed(&e, &OptionalDateEdit::dateChanged);
        QToolButton* b = buttonOf(e, e.buttonAction(OptionalDateEdit::Button(button)));
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(e.date(), expected);
        // The shown text is empty for a cleared date and yyyy-MM-dd otherwise.
        QCOMPARE(e.text(), expected.isValid() ? expected.toString("yyyy-MM-dd") : QString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toDate(), expected);
        // Again: no change, no signal.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        GuiSupport::saveShot(&e, "optionaldateedit");
    }

    void onlyTheButtonsAskedFor()
    {
        OptionalDateEdit e;
        e.setButtons(OptionalDateEdit::TodayButton);
        QVERIFY(!e.buttonAction(OptionalDateEdit::ClearButton)->isVisible());
        QVERIFY(!e.buttonAction(OptionalDateEdit::NowButton)->isVisible());
        QVERIFY(e.buttonAction(OptionalDateEdit::TodayButton)->isVisible());
        e.setButtons(OptionalDateEdit::NoButton);
        QVERIFY(!e.buttonAction(OptionalDateEdit::TodayButton)->isVisible());
    }
};

QTEST_MAIN(tst_OptionalDateEdit)
#include "tst_optionaldateedit.moc"
