/*
 * Tests session setup read from config.ini, and the scrambling of ini values. withSetting closes
 * the session, writes a fresh config.ini in a temporary folder holding at most one key, points the
 * program folder there and starts the session again, so each row sees only its own setting. The
 * tests then read the globals that InitSession fills: SoftwareInfo, PictureFolder, CurrUser,
 * CurrAccountBook and the custom-filter switch.
 */
#include "Encode.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "Public_unit.h"
#include "frm_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class tst_Session : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The order matters: the old session ends before its file is removed, and the folder is set
    // before InitSession reads it; a null value writes no key at all, while an empty one writes
    // the key with nothing in it.
    void withSetting(const QString& key, const QString& value)
    {
        FinalizeSession();
        QFile::remove(m_dir.filePath("config.ini"));
        ProgramFolder::setPath(m_dir.path());
        if (!value.isNull())
            IniFile(m_dir.filePath("config.ini")).WriteString("SYS_Setting", key, value);
        InitSession();
    }

private slots:
    // Ends the session left open by the last withSetting.
    void cleanupTestCase() { FinalizeSession(); }

    void dbType_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("isAccess");
        // Only "sqlserver" in any letter case turns Access off; blanks, empty, absent or any other
        // text leave Access on.
        QTest::newRow("capitals") << "SQLSERVER" << false;
        QTest::newRow("small") << "sqlserver" << false;
        QTest::newRow("mixed") << "SqlServer" << false;
        QTest::newRow("leading blank") << " SQLSERVER" << true;
        QTest::newRow("blank inside") << "SQL SERVER" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("access") << "ACCESS" << true;
    }
    void dbType()
    {
        QFETCH(QString, value);
        QFETCH(bool, isAccess);
        withSetting("DBType", value);
        QCOMPARE(SoftwareInfo->IsAccess, isAccess);
    }

    void picPath_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("folder");
        // Only lower-case "default" becomes the program folder's Pic/Goods/; "Default" and any
        // other value are kept as written, and empty stays empty.
        QTest::newRow("default") << "default" << "<prog>Pic/Goods/";
        QTest::newRow("capital") << "Default" << "Default";
        QTest::newRow("absolute") << "/srv/pics/" << "/srv/pics/";
        QTest::newRow("empty") << "" << "";
    }
    void picPath()
    {
        QFETCH(QString, value);
        QFETCH(QString, folder);
        withSetting("picPath", value);
        // ProgramFolder::path() ends with '/', as recordsAndTitles checks, so the substitution
        // gives a single slash before Pic.
        folder.replace("<prog>", ProgramFolder::path());
        QCOMPARE(PictureFolder, folder);
    }

    void showCustomFilter_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        // Only "true" in any letter case turns the filter on; "1" and "yes" do not.
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("digit") << "1" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("false") << "false" << false;
    }
    void showCustomFilter()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        withSetting("ShowCustomFilter", value);
        QCOMPARE(IsShowCustomFilter(), on);
    }

    void recordsAndTitles()
    {
        // With no DBType set, the session starts with no user, account book ID 0 and the built-in
        // titles checked below.
        withSetting("DBType", QString());
        QCOMPARE(CurrUser->user_name, QString());
        QCOMPARE(CurrAccountBook->ID, 0);
        QCOMPARE(SoftwareInfo->SoftName, QStringLiteral("Kelvora单机版"));
        QCOMPARE(SoftwareInfo->VersionText, QStringLiteral("3.0"));
        QCOMPARE(SoftwareInfo->FullTitle, QStringLiteral("Kelvora单机版3.0"));
        QCOMPARE(int(SoftwareInfo->Edition), 0);
        QVERIFY(ProgramFolder::path().endsWith('/'));

        // The startup title is set first; constructing the main window replaces it with FullTitle.
        QApplication::setApplicationDisplayName(QString::fromLatin1(kStartupTitle));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Minvesk"));
        Tmain_frm w;
        QCOMPARE(QApplication::applicationDisplayName(), SoftwareInfo->FullTitle);
    }

    void unscramble_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("a as b+any") << QByteArray("bZ") << QByteArray("a");
        QTest::newRow("a as b+blank") << QByteArray("b ") << QByteArray("a");
        QTest::newRow("odd length keeps last") << QByteArray("bxd") << QByteArray("ab");
        QTest::newRow("sa") << QByteArray("t?c?") << QByteArray("sa");
        QTest::newRow("wraps modulo 256") << QByteArray("\x00?\x01?", 4) << QByteArray("\xff\xff");
        QTest::newRow("high bytes") << QByteArray("\x81\x00\x83", 3) << QByteArray("\x80\x81");
    }
    void unscramble()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, plain);
        QCOMPARE(UnscrambleIniValue(stored), plain);
        // The round trip is tried only for non-empty rows with an even stored length, where
        // scrambling must give back twice as many bytes that unscramble to the same plain text.
        if (!plain.isEmpty() && stored.size() % 2 == 0) {
            const QByteArray again = ScrambleIniValue(plain);
            // For this row the plain bytes would need a NUL byte in the stored form, and
            // ScrambleIniValue is expected to return nothing instead.
            if (QByteArray(QTest::currentDataTag()) == "wraps modulo 256") {
                QVERIFY2(again.isEmpty(), "a stored NUL byte cannot be written");
                return;
            }
            QCOMPARE(again.size(), plain.size() * 2);
            QCOMPARE(UnscrambleIniValue(again), plain);
        }
    }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(tst_Session)
#include "tst_session.moc"
