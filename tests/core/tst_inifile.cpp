/*
 * Exercises IniFile on real files in a temporary directory: reading sections and keys in any
 * letter case, defaults for missing files, writes that change one entry in place, raw byte values,
 * files in foreign encodings, and the file's permissions. The helpers fileBytes and writeBytes let
 * the tests set up and compare exact bytes on disk rather than what IniFile reports. Each IniFile
 * is built from a path only, and the tests expect every read to reflect the file as it stands
 * after the latest write, even one made through another instance.
 */
#include "AppError.h"
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_IniFile : public QObject {
    Q_OBJECT

    QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file gives an empty array, so a comparison against expected
        // content fails instead of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeBytes(const QString& path, const QByteArray& b)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b);
    }

private slots:
    void readSpellings_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as written") << "DB" << "Path" << "db/book.db";
        QTest::newRow("lower") << "db" << "path" << "db/book.db";
        QTest::newRow("upper") << "DB" << "PATH" << "db/book.db";
        QTest::newRow("mixed section") << "sys_setting" << "dbtype" << " SQLSERVER";
        QTest::newRow("value keeps blanks") << "SYS_SETTING" << "DBTYPE" << " SQLSERVER";
        QTest::newRow("missing key") << "DB" << "Nope" << "";
        QTest::newRow("missing section") << "Nope" << "Path" << "";
        QTest::newRow("empty value") << "SYS_Setting" << "picPath" << "";
        QTest::newRow("value with =") << "Other" << "k" << "a=b";
        QTest::newRow("chinese") << "DefaultSetting" << "Username" << "总控账户";
        QTest::newRow("key padded") << "Other" << "spaced" << "v";
        QTest::newRow("comment is no key") << "Other" << ";hidden" << "";
    }
    void readSpellings()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        // Sections and keys match in any letter case, a value keeps its leading blank but not the
        // CRLF, only the first "=" splits key from value, keys are trimmed, and a line starting
        // with ";" is a comment rather than a key.
        writeBytes(path, "[SYS_Setting]\r\nDBType= SQLSERVER\r\npicPath=\r\n\r\n[DB]\r\nPath=db/book.db\r\n"
                         "[DefaultSetting]\r\nUsername=\xE6\x80\xBB\xE6\x8E\xA7\xE8\xB4\xA6\xE6\x88\xB7\r\n"
                         "[Other]\r\nk=a=b\r\n  spaced  =v\r\n;hidden=x\r\n");
        IniFile ini(path);
        QCOMPARE(ini.ReadString(section, key), expected);
    }

    void missingFileReadsEmptyAndDefault()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("none.ini"));
        QCOMPARE(ini.ReadString("DB", "Path"), QString());
        QCOMPARE(ini.ReadString("DB", "Path", "x"), QString("x"));
        // Reading a missing file must not create it.
        QVERIFY(!QFile::exists(dir.filePath("none.ini")));
    }

    void writeAnySpellingReachesOneEntry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        IniFile ini(path);
        ini.WriteString("DB", "Path", "db/a.db");
        // The second spelling replaces the entry made by the first; the new file keeps the first
        // spelling and uses LF line ends.
        ini.WriteString("db", "path", "db/b.db");
        QCOMPARE(ini.ReadString("Db", "PATH"), QString("db/b.db"));
        QCOMPARE(fileBytes(path), QByteArray("[DB]\nPath=db/b.db\n"));
        // Another reader sees every write at once.
        IniFile other(path);
        ini.WriteString("DefaultSetting", "AccountBook", "3");
        QCOMPARE(other.ReadString("defaultsetting", "accountbook"), QString("3"));
    }

    void untouchedLinesStayByteForByte()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        // Scrambled values are arbitrary bytes; comments and CRLF stay.
        const QByteArray head = "; installer\r\n[SQL_SERVER]\r\nserver=db.local:5433\r\nDatabase=\x80\xff\x01z \t\r\n";
        const QByteArray tail = "password=\xfe\x7f=\r\n\r\n[DB]\r\nPath=old\r\n[Last]\r\nx=1";
        writeBytes(path, head + tail);
        IniFile ini(path);
        // ReadBytes hands back the value bytes untouched, trailing blank and tab included.
        QCOMPARE(ini.ReadBytes("sql_server", "database"), QByteArray("\x80\xff\x01z \t"));
        // A new key goes after the last entry of its section, ahead of the blank line, and takes
        // the file's CRLF ending.
        ini.WriteString("SQL_SERVER", "Username", "u");   // new key in an existing section
        ini.WriteString("db", "PATH", "db/new.db");        // replaced value
        // The last line had no line end, so one is added before y=2 is appended.
        ini.WriteString("Last", "y", "2");                 // after a last line without ending
        QCOMPARE(fileBytes(path), head + "password=\xfe\x7f=\r\nUsername=u\r\n\r\n[DB]\r\nPath=db/new.db\r\n[Last]\r\nx=1\r\ny=2\r\n");
    }

    void badValuesAndFailedWritesAreReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        IniFile ini(path);
        ini.WriteString("A", "k", "1");
        // A value with a line break would become two lines, so it is refused and the stored value
        // stays "1".
        QVERIFY_THROWS_EXCEPTION(AppError, ini.WriteString("A", "k", "two\nlines"));
        QCOMPARE(ini.ReadString("A", "k"), QString("1"));

        IniFile nowhere(dir.filePath("missing-folder/config.ini"));
        // The missing folder is not created; the failed write surfaces as AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, nowhere.WriteString("A", "k", "1"));
    }

    // Files written by other editors and by the older program: a UTF-8
    // byte-order mark, text in GB18030, each beside scrambled bytes and then
    // written to by this program.
    void foreignEncodings_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray gbAdmin = "\xd7\xdc\xbf\xd8\xd5\xcb\xbb\xa7";  // 总控账户 in GB18030
        const QByteArray gbPic = "D:\\\xcd\xbc\xc6\xac";                // D:\图片
        QTest::newRow("BOM") << QByteArray("\xef\xbb\xbf[SYS_Setting]\r\nDBType=SQLSERVER\r\npicPath=D:\\图片\r\n"
                                           "[DefaultSetting]\r\nUsername=总控账户\r\n");
        QTest::newRow("GB18030") << QByteArray("[SYS_Setting]\r\nDBType=SQLSERVER\r\npicPath=" + gbPic
                                               + "\r\n[DefaultSetting]\r\nUsername=" + gbAdmin + "\r\n");
        QTest::newRow("BOM and GB18030") << QByteArray("\xef\xbb\xbf[SYS_Setting]\nDBType=SQLSERVER\npicPath=" + gbPic
                                                       + "\n[DefaultSetting]\nUsername=" + gbAdmin + "\n");
    }
    void foreignEncodings()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        const QByteArray scrambled = "q\x85\x84\xa5";
        // The scrambled password follows the foreign-encoded text, so reading it as bytes shows
        // that decoding the rest leaves it untouched.
        writeBytes(path, file + "[SQL_SERVER]\r\npassword=" + scrambled + "\r\n");
        IniFile ini(path);
        auto check = [&] {
            QCOMPARE(ini.ReadString("SYS_Setting", "DBType"), QString("SQLSERVER"));
            QCOMPARE(ini.ReadString("sys_setting", "picPath"), QString("D:\\图片"));
            QCOMPARE(ini.ReadString("DefaultSetting", "Username"), QString("总控账户"));
            QCOMPARE(ini.ReadBytes("SQL_SERVER", "password"), scrambled);
        };
        check();
        // A write adds UTF-8 and leaves the rest as it was.
        ini.WriteString("DefaultSetting", "AccountBook", "账本2");
        // A write to a key that already exists, even with its unchanged value, must still leave
        // every entry readable as before.
        ini.WriteString("SYS_Setting", "DBType", "SQLSERVER");
        check();
        QCOMPARE(ini.ReadString("DefaultSetting", "AccountBook"), QString("账本2"));
        // All text is UTF-8 now; the scrambled bytes are as they were.
        QVERIFY(fileBytes(path).contains("AccountBook=\xe8\xb4\xa6\xe6\x9c\xac" "2"));
        QVERIFY(fileBytes(path).contains("Username=总控账户"));
        QVERIFY(fileBytes(path).contains("password=" + scrambled + "\r\n"));
        // The leading byte-order mark stays if the file had one, and is neither added nor doubled.
        QCOMPARE(fileBytes(path).startsWith("\xef\xbb\xbf"), file.startsWith("\xef\xbb\xbf"));
        QCOMPARE(fileBytes(path).count("\xef\xbb\xbf"), file.count("\xef\xbb\xbf"));
    }

    // The file holds the server password: created for its owner only, and
    // kept so by later writes.
    void newFileIsPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        IniFile ini(path);
        ini.WriteString("SYS_Setting", "picPath", "default");
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        auto rights = [&] {
            // QFile::permissions also reports the current user's rights, so only the owner, group
            // and other bits are kept for the comparison.
            return QFile::permissions(path)
                   & (owner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        };
        // A newly created file gets read and write for its owner and nothing else.
        QCOMPARE(rights(), owner);
        ini.WriteBytes("SQL_SERVER", "password", "x");
        QCOMPARE(rights(), owner);
        // An existing file keeps the rights it was given.
        QVERIFY(QFile::setPermissions(path, owner | QFile::ReadGroup));
        ini.WriteString("SYS_Setting", "picPath", "d");
        QCOMPARE(rights(), owner | QFile::ReadGroup);
    }
};

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_inifile.moc"
