/*
 * Checks LocalZone::pinSystemZone against the TZ variable: with TZ unset it names the system zone
 * file and keeps local offsets, with TZ set it leaves it alone. Tests change TZ through setZone,
 * and cleanup restores what initTestCase saved.
 */
#include "LocalZone.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <time.h>

class TstLocalZone : public QObject {
    Q_OBJECT

    static QList<int> offsets()
    {
        QList<int> out;
        // Winter, summer and a past year, so a change in zone rules shows in at least one offset.
        for (const QDateTime& t : {QDateTime(QDate(2024, 1, 15), QTime(9, 30)), QDateTime(QDate(2024, 7, 1), QTime(12, 0)),
                                   QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))})
            out << t.offsetFromUtc();
        return out;
    }

    void setZone(const QByteArray& tz)
    {
        if (tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        tzset();
    }

    QByteArray m_saved;
    bool m_wasSet = false;

private slots:
    void initTestCase()
    {
        // Whether TZ was set is kept apart from its value, so cleanup can unset it instead of
        // setting it empty.
        m_wasSet = qEnvironmentVariableIsSet("TZ");
        m_saved = qgetenv("TZ");
    }
    void cleanup() { setZone(m_wasSet ? m_saved : QByteArray()); }

    // Unset: the system's file is named, and local times keep their offsets.
    void unsetNamesTheSystemFile()
    {
        if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
            QSKIP("no /etc/localtime here");
        setZone(QByteArray());
        const QList<int> before = offsets();
        LocalZone::pinSystemZone();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QCOMPARE(offsets(), before);
    }

    // A zone the user chose stays: UTC+8 all year.
    void userZoneStays()
    {
        setZone("CST-8");
        LocalZone::pinSystemZone();
        QCOMPARE(qgetenv("TZ"), QByteArray("CST-8"));
        // Under the POSIX rule "CST-8" each of the three moments is 28800 seconds ahead of UTC.
        QCOMPARE(offsets(), (QList<int>{8 * 3600, 8 * 3600, 8 * 3600}));
    }
};

QTEST_GUILESS_MAIN(TstLocalZone)
#include "tst_localzone.moc"
