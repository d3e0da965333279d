/*
 * Drives the system-settings screen, its picture-folder dialog and the about box through their
 * widgets, each test on a fresh sqlite TestBook, then checks config.ini, the global PictureFolder
 * and any messages raised. Most tests create a ScriptedPrompter before showing a screen, so
 * messages are recorded instead of shown, and compare prompter.texts() afterwards. The settings
 * screen is edited through Edit1 and cxCheckBox_ShowCustomFilter, then confirmed with cxButton1 or
 * abandoned with cxButton2. cxButton3 opens the shared dialog Form_Sys_SystemSetting_picPath,
 * whose modal loop is driven by zero-delay timers queued before the click.
 */
#include "GuiSupport.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "ScriptedPrompter.h"
#include "Sys_SystemSetting.h"
#include "Sys_SystemSetting_PicPath.h"
#include "TestBook.h"
#include "about.h"
#include "public_Style.h"

#include <QAbstractFileIconProvider>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

namespace {
QString setting(const char* key) { return SysIniFile->ReadString("SYS_Setting", QLatin1String(key), "<none>"); }

// Returns the raw file content, or an empty array if the file cannot be opened. A before/after
// comparison therefore also holds when config.ini does not exist yet, and proves byte for byte
// that nothing was written.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The settings screen, the picture-folder dialog and the about box.
class tst_SystemSetting : public QObject {
    Q_OBJECT

private slots:
    // Installs the application style once, before any test, so screens and screenshots are drawn
    // with it.
    void initTestCase() { TPublic_StyleControl::installApplicationStyle(*qApp); }

    // Each row gives the folder text typed and the picPath value expected. A trailing slash is
    // added when missing, so "/data/pics" is stored as "/data/pics/", while "/data/pics/" is kept
    // as is.
    void folderTexts_data()
    {
        QTest::addColumn<QString>("typed");   // "<default>": as shown for picPath=default
        QTest::addColumn<QString>("stored");  // relative to the program folder when it starts with "@"
        QTest::newRow("no slash") << "/data/pics" << "/data/pics/";
        QTest::newRow("slash at end") << "/data/pics/" << "/data/pics/";
        QTest::newRow("default") << "<default>" << "@Pic/Goods/";
        QTest::newRow("relative") << "图片" << "@图片/";
    }
    void folderTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TestBook book(QStringLiteral("sqlite"), false);
        // A fresh book starts with picPath "default", which the screen shows as Pic/Goods/ under
        // the book folder, as the check after show() confirms.
        QCOMPARE(setting("picPath"), QString("default"));
        // Expands the "@" of the data row against the book folder. With folder "/t/" the row
        // "@Pic/Goods/" becomes "/t/Pic/Goods/", and "@图片/" becomes "/t/图片/".
        if (stored.startsWith('@'))
            stored = book.folder() + stored.mid(1);
        ScriptedPrompter prompter;
        TSYS_SystemSetting_Frm f;
        f.show();
        QCOMPARE(f.Edit1->text(), book.folder() + "Pic/Goods/");
        // The "<default>" row leaves the shown text untouched, so confirming it must write back
        // the expanded folder path, not the word "default".
        if (typed != "<default>")
            f.Edit1->setText(typed);
        // Confirming raises no message, hides the screen and updates both the stored picPath and
        // the in-memory PictureFolder. ShowCustomFilter is written as "false" because the box
        // stayed unchecked.
        f.cxButton1->click();
        QVERIFY(prompter.texts().isEmpty());
        QVERIFY(!f.isVisible());
        QCOMPARE(setting("picPath"), stored);
        QCOMPARE(PictureFolder, stored);
        QCOMPARE(setting("ShowCustomFilter"), QString("false"));
    }

    // An empty folder field is refused before anything is written. The checked filter box must not
    // reach config.ini either, so the file bytes and PictureFolder are compared with their values
    // from before the click.
    void emptyFolderIsRefused()
    {
        TestBook book(QStringLiteral("sqlite"), false);
        const QString ini = book.folder() + "config.ini";
        const QByteArray before = fileBytes(ini);
        const QString folder = PictureFolder;
        ScriptedPrompter prompter;
        TSYS_SystemSetting_Frm f;
        f.show();
        f.cxCheckBox_ShowCustomFilter->setChecked(true);
        f.Edit1->clear();
        f.cxButton1->click();
        QCOMPARE(prompter.texts(), QStringList{"请选择图片保存路径"});
        QVERIFY(f.isVisible());
        QCOMPARE(fileBytes(ini), before);
        QCOMPARE(PictureFolder, folder);
    }

    void customFilterSwitch()
    {
        TestBook book(QStringLiteral("sqlite"), false);
        // The stored "TRUE" must still check the box when the screen opens, while saving writes
        // lowercase "true" or "false". The inner scopes destroy each screen so the next one reads
        // the file afresh.
        SysIniFile->WriteString("SYS_Setting", "ShowCustomFilter", "TRUE");
        ScriptedPrompter prompter;
        {
            TSYS_SystemSetting_Frm f;
            f.show();
            QVERIFY(f.cxCheckBox_ShowCustomFilter->isChecked());
            GuiSupport::saveShot(&f, "admin_settings");
            f.cxButton1->click();
            QCOMPARE(setting("ShowCustomFilter"), QString("true"));
        }
        {
            TSYS_SystemSetting_Frm f;
            f.show();
            QVERIFY(f.cxCheckBox_ShowCustomFilter->isChecked());
            f.cxCheckBox_ShowCustomFilter->setChecked(false);
            f.cxButton1->click();
            QCOMPARE(setting("ShowCustomFilter"), QString("false"));
        }
        // "取消" writes nothing, whatever was changed.
        const QByteArray before = fileBytes(book.folder() + "config.ini");
        const QString folder = PictureFolder;
        // This third screen must open unchecked, which shows that the "false" written by the
        // second screen was read back.
        TSYS_SystemSetting_Frm f;
        f.show();
        QVERIFY(!f.cxCheckBox_ShowCustomFilter->isChecked());
        f.cxCheckBox_ShowCustomFilter->setChecked(true);
        f.Edit1->setText("/elsewhere");
        f.cxButton2->click();
        QVERIFY(!f.isVisible());
        QCOMPARE(fileBytes(book.folder() + "config.ini"), before);
        QCOMPARE(PictureFolder, folder);
        QVERIFY(prompter.texts().isEmpty());
    }

    // A config.ini that cannot be written: reported, the screen stays open
    // and the picture folder stays as it was.
    void unwritableSettingsFile()
    {
        TestBook book(QStringLiteral("sqlite"), false);
        {
            // A plain file named blocker sits where a directory is needed, so writing
            // blocker/config.ini fails because its parent is not a directory.
            QFile blocker(book.folder() + "blocker");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // The previous settings object is deleted, and the global is pointed at the unwritable
        // path for the rest of this test.
        delete SysIniFile;
        SysIniFile = new IniFile(book.folder() + "blocker/config.ini");
        const QString folder = PictureFolder;
        ScriptedPrompter prompter;
        TSYS_SystemSetting_Frm f;
        f.show();
        f.Edit1->setText("/data/pics");
        f.cxButton1->click();
        // Exactly one message is expected, and its text is printed if the check fails.
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY2(prompter.lastText().startsWith("无法写入设置文件"), qPrintable(prompter.lastText()));
        QVERIFY(f.isVisible());
        QCOMPARE(PictureFolder, folder);
    }

    // Both keys go into config.ini with one replacement of the file (one
    // rename onto it), so that no failure can leave one written without the
    // other.
    void bothKeysInOneReplacement()
    {
        TestBook book(QStringLiteral("sqlite"), false);
        ScriptedPrompter prompter;
        TSYS_SystemSetting_Frm f;
        f.show();
        f.cxCheckBox_ShowCustomFilter->setChecked(true);
        f.Edit1->setText("/data/pics");
        // A non-blocking inotify watch on the book folder records files created in it or renamed
        // into it while the save runs. Because reads do not block, the drain loop below stops once
        // the queued events are used up.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(book.folder()).constData(), IN_MOVED_TO | IN_CREATE) >= 0);
        f.cxButton1->click();
        int replaced = 0;
        // alignas lets the buffer be read in place as inotify_event records.
        alignas(inotify_event) char buf[4096];
        // Each record is a fixed header followed by e->len bytes of name. A record with len 16
        // therefore moves the cursor by sizeof(inotify_event) + 16 bytes.
        for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // (the temporary files' creations keep the renames apart)
                if ((e->mask & IN_MOVED_TO) && e->len && QByteArray(e->name) == "config.ini")
                    ++replaced;
                p += sizeof(inotify_event) + e->len;
            }
        }
        ::close(watch);
        QVERIFY(prompter.texts().isEmpty());
        // A single rename onto config.ini, together with both values read back, shows that the two
        // keys landed in one replacement.
        QCOMPARE(replaced, 1);
        QCOMPARE(setting("ShowCustomFilter"), QString("true"));
        QCOMPARE(setting("picPath"), QString("/data/pics/"));
    }

    void folderDialog()
    {
        TestBook book(QStringLiteral("sqlite"), false);
        QDir().mkpath(book.folder() + "Pic/New");
        ScriptedPrompter prompter;
        // The dialog global is null before first use. It is set when the settings screen first
        // opens the dialog and cleared again when the dialog is deleted at the end.
        QVERIFY(!Form_Sys_SystemSetting_picPath);
        TSYS_SystemSetting_Frm f;
        f.show();
        const QString shown = f.Edit1->text();

        // Created on first use; "取消" keeps the settings screen's text.
        // (Checks inside the modal loop are kept and compared after it, so that it always ends.)
        bool wasShown = false;
        // Queued before the modal click so that it runs inside the dialog's event loop. If no
        // dialog exists, it returns early and the checks after the click fail.
        QTimer::singleShot(0, [&] {
            if (!Form_Sys_SystemSetting_picPath)
                return;
            wasShown = Form_Sys_SystemSetting_picPath->isVisible();
            Form_Sys_SystemSetting_picPath->Edit1->setText("/ignored");
            // Cancelling must leave the settings screen's text as shown, even though "/ignored"
            // was typed.
            Form_Sys_SystemSetting_picPath->cxButton2->click();
        });
        f.cxButton3->click();
        QVERIFY(Form_Sys_SystemSetting_picPath);
        QVERIFY(wasShown);
        QCOMPARE(f.Edit1->text(), shown);

        TForm_Sys_SystemSetting_picPath* dlg = Form_Sys_SystemSetting_picPath;
        // The path follows the chosen folder; an empty path does not close.
        QString followed;
        bool emptyKeptOpen = false;
        QTimer::singleShot(0, [&] {
            // Choosing a folder must copy its path into Edit1. The first confirm, with the path
            // empty, must keep the dialog open; only the second confirm ends the modal loop, so
            // the click on cxButton3 returns.
            dlg->selectFolder(book.folder() + "Pic/New");
            followed = dlg->Edit1->text();
            GuiSupport::saveShot(dlg, "admin_picpath");
            dlg->Edit1->clear();
            dlg->cxButton1->click();
            emptyKeptOpen = dlg->isVisible();
            dlg->Edit1->setText(book.folder() + "Pic/New");
            dlg->cxButton1->click();
        });
        f.cxButton3->click();
        QCOMPARE(followed, book.folder() + "Pic/New");
        QVERIFY(emptyKeptOpen);
        QCOMPARE(f.Edit1->text(), book.folder() + "Pic/New");
        // The same dialog again, keeping its text.
        QCOMPARE(Form_Sys_SystemSetting_picPath, dlg);
        QCOMPARE(dlg->Edit1->text(), book.folder() + "Pic/New");
        // Confirming the settings screen stores the chosen folder with a slash added, so
        // ".../Pic/New" becomes ".../Pic/New/".
        f.cxButton1->click();
        QCOMPARE(PictureFolder, book.folder() + "Pic/New/");
        QVERIFY(prompter.texts().isEmpty());
        // Deleting the dialog must reset the global pointer to null.
        delete dlg;
        QVERIFY(!Form_Sys_SystemSetting_picPath);
    }

    // Entries are drawn from their kind alone: a file whose content is a PNG
    // (no name extension) would be typed "PNG image" if it were read.
    void folderTreeReadsNoContent()
    {
        TestBook book(QStringLiteral("sqlite"), false);
        const QString blob = book.folder() + "blob";
        {
            QFile f(blob);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
        }
        // Built directly, without the settings screen. folders() exposes its file-system model,
        // whose icon provider is checked.
        TForm_Sys_SystemSetting_picPath dlg;
        const QAbstractFileIconProvider* icons = dlg.folders()->iconProvider();
        QVERIFY(icons);
        // The file gets the generic file type text and the folder gets the folder text, so the
        // content written above is not looked at. An icon is still returned.
        QCOMPARE(icons->type(QFileInfo(blob)), QString("文件"));
        QCOMPARE(icons->type(QFileInfo(book.folder())), QString("文件夹"));
        QVERIFY(!icons->icon(QFileInfo(blob)).isNull());
    }

    void aboutBox()
    {
        TestBook book(QStringLiteral("sqlite"), false);
        // Both screens must be registered with ScreenOpener by class name. The about box is then
        // checked for its version and product labels and its fixed size before its screenshot is
        // saved.
        QVERIFY(ScreenOpener::isRegistered("TAbout_Frm"));
        QVERIFY(ScreenOpener::isRegistered("TSYS_SystemSetting_Frm"));
        TAbout_Frm f;
        f.show();
        QCOMPARE(f.Label_Version->text(), QString("3.0"));
        QCOMPARE(f.Label_ProductName->text(), QString("Kelvora单机版"));
        QCOMPARE(f.size(), QSize(564, 265));
        GuiSupport::saveShot(&f, "admin_about");
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with each *_data slot
// feeding rows to its test.
QTEST_MAIN(tst_SystemSetting)
#include "tst_systemsetting.moc"
