#include "ReportPainter.h"
#include "Report_Corvendal_ClientAddr_ext.h"
#include "ReportTestData.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace ReportTestData;

namespace {

ReportDataSet customers(int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{i,
                             QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                             QStringLiteral("收件人%1").arg(i),
                             QStringLiteral("第%1贸易有限公司").arg(i),
                             QStringLiteral("广东省广州市天河区天河路%1号 %1 Tianhe Road, Guangzhou").arg(i),
                             i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("中国")),
                             QStringLiteral("+86 20 8888 %1").arg(i, 4, 10, QLatin1Char('0'))};
    return ReportDataSet({"ID", "Corp_code", "recipients", "corp_name", "Corp_address", "Linkman_country",
                          "Linkman_foreign_telephone"},
                         rows);
}

PreparedReport labels(const ReportDataSet& data)
{
    ReportEngine e;
    e.setTemplate(TQuickReport_ClientAddr::LabelTemplate());
    e.setData(data);
    return e.prepare();
}

} // namespace

class tst_ClientAddr : public QObject {
    Q_OBJECT

private slots:
    void addressRule_data()
    {
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<QVariant>("country");
        QTest::addColumn<QVariant>("telephone");
        QTest::addColumn<QString>("expected");
        const QVariant none;
        QTest::newRow("all three") << QVariant("天河路1号") << QVariant("中国") << QVariant("+86 20 1")
                                   << "天河路1号  中国 \r\n+86 20 1";
        QTest::newRow("no country") << QVariant("天河路1号") << none << QVariant("+86 20 1")
                                    << "天河路1号 \r\n+86 20 1";
        QTest::newRow("empty country") << QVariant("天河路1号") << QVariant("") << QVariant("+86 20 1")
                                       << "天河路1号 \r\n+86 20 1";
        QTest::newRow("no telephone") << QVariant("天河路1号") << QVariant("中国") << none << "天河路1号  中国 \r\n";
        QTest::newRow("no address") << none << QVariant("中国") << QVariant("+86 20 1") << "  中国 \r\n+86 20 1";
        QTest::newRow("nothing") << none << none << none << " \r\n";
    }
    void addressRule()
    {
        QFETCH(QVariant, address);
        QFETCH(QVariant, country);
        QFETCH(QVariant, telephone);
        QFETCH(QString, expected);
        QCOMPARE(TQuickReport_ClientAddr::AddressText(address, country, telephone), expected);
    }

    // Six labels on page one (two columns of three), the seventh on page two,
    // each text at its place; A4 with 10 mm margins and a 2 mm column gap.
    void sevenCustomersOnTwoPages()
    {
        const ReportDataSet data = customers(7);
        const PreparedReport r = labels(data);
        QCOMPARE(r.title, QStringLiteral("客户地址打印"));
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(r.pages[0].items.size(), 18);
        QCOMPARE(r.pages[1].items.size(), 3);
        for (int i = 0; i < 7; ++i) {
            const PreparedPage& page = r.pages[i / 6];
            const int slot = i % 6;
            const double x = 10 + (slot / 3) * 96.0;
            const double y = 10 + (slot % 3) * 91.8;
            const PreparedItem* recipient = findText(page, QStringLiteral("收件人%1").arg(i + 1));
            const PreparedItem* corp = findText(page, QStringLiteral("第%1贸易").arg(i + 1));
            const PreparedItem* address = findText(page, QStringLiteral("广东省广州市天河区天河路%1号").arg(i + 1));
            QVERIFY(recipient && corp && address);
            QCOMPARE(recipient->rect, QRectF(x, y - 0.3, 94.7, 5.0));
            QCOMPARE(corp->rect, QRectF(x, y + 4.0, 93.9, 5.0));
            QCOMPARE(address->rect, QRectF(x, y + 8.5, 93.4, 34.1));
            QCOMPARE(address->text, TQuickReport_ClientAddr::AddressText(data.raw(i, 4), data.raw(i, 5), data.raw(i, 6)));
            for (const PreparedItem* it : {recipient, corp, address}) {
                QCOMPARE(it->font.family, QStringLiteral("Microsoft Sans Serif"));
                QCOMPARE(it->font.size, 11.0);
                QVERIFY(it->wrap);
                QCOMPARE(it->align, Qt::AlignLeft | Qt::AlignTop);
            }
        }
        const QImage page1 = ReportPainter::renderPage(r.pages[0], 100);
        QVERIFY(page1.save(QDir::tempPath() + "/kelvora-labels-page1.png"));
    }

    void noRowsPrintAnEmptyPage()
    {
        const PreparedReport r = labels(customers(0));
        QCOMPARE(r.pageCount(), 1);
        QVERIFY(r.pages[0].items.isEmpty());
    }
};

QTEST_MAIN(tst_ClientAddr)
#include "tst_clientaddr.moc"
