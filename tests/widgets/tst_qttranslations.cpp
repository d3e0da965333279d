/*
 * Installs Qt's Chinese translations once for the whole run, then opens three of Qt's stock
 * dialogs: a question box, the non-native file dialog and the print dialog. In each it looks for
 * translated texts among the buttons or labels. Each dialog is shown and saved as a shot after its
 * checks.
 */
#include "GuiSupport.h"
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

// Qt's own dialogs speak Chinese once the translations are installed.
class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    // Every later test depends on this install; the failure message names the translation file it
    // needs.
    void initTestCase() { QVERIFY2(QtTranslations::install(), "qtbase_zh_CN.qm is not installed (qt6-translations-l10n)"); }

    void questionButtons()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), QStringLiteral("确定要删除吗？"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        box.show();
        QVERIFY(GuiSupport::saveShot(&box, QStringLiteral("qt_question")));
    }

    void fileChooser()
    {
        QFileDialog d(nullptr, QStringLiteral("打开"));
        // The non-native dialog is Qt's own widget, so its labels can be found as children and
        // come from the installed translations.
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.show();
        QStringList labels;
        for (const QLabel* l : d.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY2(labels.contains(QStringLiteral("查找范围：")), qPrintable(labels.join(QLatin1Char('|'))));
        QVERIFY2(labels.contains(QStringLiteral("文件名称(&N)：")), qPrintable(labels.join(QLatin1Char('|'))));
        QVERIFY(GuiSupport::saveShot(&d, QStringLiteral("qt_file_chooser")));
    }

    void printDialog()
    {
        QPrinter printer;
        QPrintDialog d(&printer);
        d.show();
        QStringList texts;
        for (const QAbstractButton* b : d.findChildren<QAbstractButton*>())
            texts << b->text();
        // The texts are gathered from every child button, so the check passes wherever in the
        // dialog the buttons sit.
        for (const QString& t : {QStringLiteral("打印(&P)"), QStringLiteral("取消"), QStringLiteral("属性(&R)")})
            QVERIFY2(texts.contains(t), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(GuiSupport::saveShot(&d, QStringLiteral("qt_print")));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
