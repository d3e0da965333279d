/*
 * Tests the client address labels. AddressText joins address, country and telephone, and the label
 * template lays six labels per A4 page. CodeArray writes the chosen codes as JSON text, and
 * SelectCustomers reads exactly those clients through bound codes on each database engine.
 * PrintClientAddressLabels builds a new report object and either shows the preview or, on a
 * database error, a critical message. The helpers build n customer rows, write them into a book's
 * client table and prepare labels straight from a data set without a database.
 */
#include "Database.h"
#include "ReportPainter.h"
#include "Report_Corvendal_ClientAddr_ext.h"
#include "Report_Previwe.h"
#include "ReportTestData.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QPointer>
#include <QTimer>

using namespace ReportTestData;

namespace {

// Column 0 is the row number, and the code is zero-padded to five digits: i = 3 gives "00003".
// Every third row (3, 6, …) has a null country. The telephone ends in a four-digit number, such as
// "+86 20 8888 0003".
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

// Writes the rows of `customers(n)` into the book's client table.
void addCustomers(TestBook& book, const ReportDataSet& data)
{
    // Column 0 is skipped, so the client table assigns its own ids. Rows are written in order, so
    // ids follow the customer numbers in a new book.
    for (int r = 0; r < data.rowCount(); ++r)
        Database::exec(book.db(),
                       "INSERT INTO client (Corp_code, recipients, Corp_name, Corp_address, Linkman_country, "
                       "Linkman_foreign_telephone) VALUES (?, ?, ?, ?, ?, ?)",
                       {data.raw(r, 1), data.raw(r, 2), data.raw(r, 3), data.raw(r, 4), data.raw(r, 5), data.raw(r, 6)});
}

QStringList codesOf(const ReportDataSet& rows)
{
    QStringList out;
    // The field is named here in lower case, yet this is used both on customers() sets, whose
    // column is Corp_code, and on query results.
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.raw(r, rows.fieldIndex("corp_code")).toString();
    return out;
}

PreparedReport labels(const ReportDataSet& data)
{
    // The labels are prepared from the static label template and the given rows only, with no book
    // or database.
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
        // The cases show the rule: address, then two spaces and the country if it is set and not
        // empty, then " \r\n", then the telephone. With address missing the text starts with the
        // two spaces; with nothing set it is just " \r\n".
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
        // There are three text items per label: 6 × 3 = 18 on page one and 3 for the seventh
        // label.
        QCOMPARE(r.page(0).items.size(), 18);
        QCOMPARE(r.page(1).items.size(), 3);
        for (int i = 0; i < 7; ++i) {
            const PreparedPage& page = r.page(i / 6);
            // Slots fill a column top to bottom before moving on. Slot / 3 picks the column and
            // slot % 3 the row: i = 4 gives column 1, row 1, so x = 106 and y = 101.8, while i = 6
            // starts page two at (10, 10).
            const int slot = i % 6;
            const double x = 10 + (slot / 3) * 96.0;
            const double y = 10 + (slot % 3) * 91.8;
            const PreparedItem* recipient = findText(page, QStringLiteral("收件人%1").arg(i + 1));
            const PreparedItem* corp = findText(page, QStringLiteral("第%1贸易").arg(i + 1));
            const PreparedItem* address = findText(page, QStringLiteral("广东省广州市天河区天河路%1号").arg(i + 1));
            QVERIFY(recipient && corp && address);
            // The recipient box starts 0.3 above the label's top, while the company and address
            // boxes sit 4.0 and 8.5 below it.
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
        // The render is saved to the temp folder for inspection; the QVERIFY checks only that the
        // file was written.
        const QImage page1 = ReportPainter::renderPage(r.page(0), 100);
        QVERIFY(page1.save(QDir::tempPath() + "/kelvora-labels-page1.png"));
    }

    void noRowsPrintAnEmptyPage()
    {
        // With no rows the report still has one page, with no items on it.
        const PreparedReport r = labels(customers(0));
        QCOMPARE(r.pageCount(), 1);
        QVERIFY(r.page(0).items.isEmpty());
    }

    // The codes' JSON text reads back as the same codes.
    void codeArray()
    {
        // The cases cover an empty list, one null string, quotes and backslashes, tab, line breaks
        // and control characters, plus U+2028 and "</"; each must parse back as the same list.
        const QList<QStringList> lists{
            {},
            {QString()},
            {QStringLiteral("00001")},
            {QStringLiteral("O'Neil"), QStringLiteral("A\"B"), QStringLiteral("C\\D"), QStringLiteral("\\\"")},
            {QStringLiteral("tab\there"), QStringLiteral("nl\nx\r"), QString(QChar(1)) + QChar(0x1F) + QChar(0x7F),
             QString::fromUtf16(u"客户5\u2028/</")},
        };
        QCOMPARE(TQuickReport_ClientAddr::CodeArray({QStringLiteral("a\"b"), QString(QChar(0x1F))}),
                 QStringLiteral("[\"a\\\"b\",\"\\u001f\"]"));
        for (const QStringList& codes : lists) {
            const QString text = TQuickReport_ClientAddr::CodeArray(codes);
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(text));
            QVERIFY(doc.isArray());
            QStringList back;
            for (const QJsonValue& v : doc.array())
                back << v.toString();
            QCOMPARE(back, codes);
        }
    }

    // The chosen codes are bound, so a code with a quote is just a code.
    void readsTheChosenCustomers_data()
    {
        QTest::addColumn<QString>("engine");
        // Each engine row of TestBook::addEngineRows runs this test against its own book.
        TestBook::addEngineRows();
    }
    void readsTheChosenCustomers()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        addCustomers(book, customers(5));
        Database::exec(book.db(), "UPDATE client SET Corp_code = ? WHERE Corp_code = ?",
                       {QStringLiteral("O'Neil"), QStringLiteral("00003")});
        TQuickReport_ClientAddr report;
        report.SelectCustomers({"00004", "O'Neil", "00001"});
        // The codes were chosen in the order 00004, O'Neil, 00001, but the rows come back in id
        // order 1, 3, 4.
        QCOMPARE(codesOf(report.ADOQuery1()), QStringList({"00001", "O'Neil", "00004"}));
        const PreparedReport r = report.Prepare();
        QCOMPARE(r.pageCount(), 1);
        // Three chosen customers times three texts gives 9 items on one page.
        QCOMPARE(r.page(0).items.size(), 9);
        // Customer 3 has no country: address, a blank, a line break, the telephone.
        QVERIFY(findText(r.page(0), QStringLiteral("广东省广州市天河区天河路3号 3 Tianhe Road, Guangzhou \r\n+86 20 8888 0003")));
        QVERIFY(findText(r.page(0), QStringLiteral("广东省广州市天河区天河路4号 4 Tianhe Road, Guangzhou  中国 \r\n")));

        // Quotes, a backslash, Chinese text, a repeated code, another letter
        // case and an unknown code: the rows whose codes are exactly chosen,
        // once each, in the order of their ids.
        Database::exec(book.db(), "UPDATE client SET Corp_code = ? WHERE Corp_code = ?",
                       {QStringLiteral("A\"\\b"), QStringLiteral("00002")});
        Database::exec(book.db(), "UPDATE client SET Corp_code = ? WHERE Corp_code = ?",
                       {QString::fromUtf16(u"客户\t5"), QStringLiteral("00005")});
        // "o'neil" differs in case and "none" matches nothing, so neither is read. The repeated
        // 00004 is read once, and the four matching rows come back in id order 2, 3, 4, 5.
        report.SelectCustomers({QString::fromUtf16(u"客户\t5"), "00004", "o'neil", "A\"\\b", "00004", "none", "O'Neil"});
        QCOMPARE(codesOf(report.ADOQuery1()),
                 QStringList({"A\"\\b", "O'Neil", "00004", QString::fromUtf16(u"客户\t5")}));

        // An empty choice reads no rows yet still prepares one page. Passing true reads all five
        // clients.
        report.SelectCustomers({});
        QCOMPARE(report.ADOQuery1().rowCount(), 0);
        QCOMPARE(report.Prepare().pageCount(), 1);
        report.SelectCustomers({}, true);
        QCOMPARE(report.ADOQuery1().rowCount(), 5);
    }

    // Each print makes a new report object and shows its own preview.
    void printShowsThePreview()
    {
        TestBook book;
        const ReportDataSet seven = customers(7);
        addCustomers(book, seven);
        ScriptedPrompter prompter;
        // -1 stays if no dialog or no preview frame was found.
        int pagesShown = -1;
        QString title;
        // A zero-delay timer fires once the preview's modal loop is running. It records the title
        // and page count, saves a picture after ToolButton2Click, and rejects the dialog so the
        // print call returns.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            title = dlg->windowTitle();
            auto* frame = dlg->findChild<TReport_Previwe_Frame*>();
            pagesShown = frame ? frame->RMPreview1->pageCount() : -1;
            if (frame) {
                frame->ToolButton2Click();
                dlg->grab().save(QDir::tempPath() + "/kelvora-labels-preview.png");
            }
            dlg->reject();
        });
        PrintClientAddressLabels(codesOf(seven));
        QCOMPARE(title, QStringLiteral("客户地址打印"));
        QCOMPARE(pagesShown, 2);
        QVERIFY(prompter.shown.isEmpty());
        // After a print, the global QuickReport_ClientAddr points to the report object it built.
        TQuickReport_ClientAddr* first = QuickReport_ClientAddr;
        QVERIFY(first);
        QCOMPARE(codesOf(first->ADOQuery1()), codesOf(seven));

        // QPointer becomes null when its object is deleted, so the check below shows the second
        // print deleted the first object.
        QPointer<TQuickReport_ClientAddr> watch(first);
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        PrintClientAddressLabels({"00002"});
        QVERIFY(watch.isNull());  // the previous object is gone
        QCOMPARE(codesOf(QuickReport_ClientAddr->ADOQuery1()), QStringList{"00002"});

        // A database error is shown; no preview opens.
        Database::exec(book.db(), "DROP TABLE client");
        bool dialogOpened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                dialogOpened = true;
                w->close();
            }
        });
        PrintClientAddressLabels({"00002"});
        QCoreApplication::processEvents();
        QVERIFY(!dialogOpened);
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].icon, QMessageBox::Critical);
        // The global report object is deleted and the pointer cleared, so nothing dangles after
        // this test.
        delete QuickReport_ClientAddr;
        QuickReport_ClientAddr = nullptr;
    }
};

QTEST_MAIN(tst_ClientAddr)
#include "tst_clientaddr.moc"
