/*
 * Tests opening a screen by its registered name. The opener sets the given fields as properties,
 * runs the screen, and reads the asked-for properties back into a result. A test dialog registers
 * itself at static start-up and closes itself once shown, accepting only when PayoutKind was set
 * to zero or more. While a scripted opener is in scope, open records each request and answers from
 * the script instead of creating anything.
 */
#include "ScreenOpener.h"
#include "ScriptedOpener.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

// A screen with two public fields: it closes by itself, with OK when it was
// given a kind, and answers with a value.
class TTest_Screen : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int PayoutKind MEMBER PayoutKind)
    Q_PROPERTY(QString ReturnValue MEMBER ReturnValue)
public:
    int PayoutKind = -1;
    QString ReturnValue;
    // Points at the newest instance. QPointer clears itself when that dialog is deleted, which
    // lets the tests see that it was freed.
    static QPointer<TTest_Screen> last;
    TTest_Screen() { last = this; }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        // Queued so it runs after the show completes. ReturnValue is filled before done, so it
        // already holds a value such as kind 4 for PayoutKind 4 when the result is read.
        QTimer::singleShot(0, this, [this] {
            ReturnValue = QStringLiteral("kind %1").arg(PayoutKind);
            done(PayoutKind >= 0 ? QDialog::Accepted : QDialog::Rejected);
        });
    }
};
QPointer<TTest_Screen> TTest_Screen::last;

// Registers during static initialisation, before any test runs, so isRegistered already finds the
// name.
static const ScreenOpener::Registration kTestScreen(QStringLiteral("TTest_Screen"), [] { return new TTest_Screen(); });

class tst_ScreenOpener : public QObject {
    Q_OBJECT

private slots:
    void opensRegisteredScreens()
    {
        QVERIFY(ScreenOpener::isRegistered("TTest_Screen"));
        ScreenOpener::Result r = ScreenOpener::instance().open("TTest_Screen", {{"PayoutKind", 4}}, {"ReturnValue"});
        QVERIFY(r.opened);
        QVERIFY(r.ok());
        QCOMPARE(r.values.value("ReturnValue").toString(), QStringLiteral("kind 4"));
        // Freed when it closed.
        QVERIFY(TTest_Screen::last.isNull());

        r = ScreenOpener::instance().open("TTest_Screen", {}, {"ReturnValue"});
        QVERIFY(r.opened);
        QVERIFY(!r.ok());
        QCOMPARE(r.values.value("ReturnValue").toString(), QStringLiteral("kind -1"));
    }

    void unregisteredScreenOpensNothing()
    {
        const ScreenOpener::Result r = ScreenOpener::instance().open("TNot_Built_Yet", {{"QueryKind", 5}});
        QVERIFY(!r.opened);
        QVERIFY(!r.ok());
    }

    void scriptedOpenerRecordsAndAnswers()
    {
        {
            ScriptedOpener opener;
            opener.answerOk({{"ReturnValue", "00012"}});
            ScreenOpener::Result r = ScreenOpener::instance().open("TForm_Client_List", {{"SelectMode", 1}},
                                                                   {"ReturnValue", "ReturnID"});
            QVERIFY(r.ok());
            QCOMPARE(r.values.value("ReturnValue").toString(), QStringLiteral("00012"));
            QVERIFY(r.values.contains("ReturnID"));
            r = ScreenOpener::instance().open("TTest_Screen");
            QVERIFY(r.opened && !r.ok());
            QCOMPARE(opener.screens(), QStringList({"TForm_Client_List", "TTest_Screen"}));
            QCOMPARE(opener.opened[0].fields.value("SelectMode").toInt(), 1);
            QVERIFY(TTest_Screen::last.isNull());  // nothing real was created
        }
        // Uninstalled with the script.
        QVERIFY(!ScreenOpener::instance().open("TNot_Built_Yet").opened);
    }
};

QTEST_MAIN(tst_ScreenOpener)
#include "tst_screenopener.moc"
