/*
 * Drives ColumnValues through Qt data-driven tests. Each _data slot builds named rows, and the
 * matching slot fetches them, resolves a column type with typeOf and compares one rendered string
 * per row. The outcome helper turns a returned value, or a thrown AppError, into that string, so
 * conversions and failures are checked in the same way. The rows cover four things: schema lookup,
 * parsing typed text with rounding, checking values set by code without rounding, and formatting
 * stored numbers back to text.
 */
#include "AppError.h"
#include "ColumnValues.h"

#include <QTest>

// Typed text and values set by code, read against the schema's number and
// date columns. Results are written as "value" or "!message".
class tst_ColumnValues : public QObject {
    Q_OBJECT

    static QString outcome(const std::function<QVariant()>& fn)
    {
        try {
            const QVariant v = fn();
            // Null is tested first, so a null of any type prints "null" rather than an empty date
            // or number.
            if (v.isNull())
                return QStringLiteral("null");
            if (v.typeId() == QMetaType::QDate)
                return QStringLiteral("date ") + v.toDate().toString(Qt::ISODate);
            if (v.typeId() == QMetaType::QDateTime)
                return QStringLiteral("time ") + v.toDateTime().toString(Qt::ISODate);
            // Only 64-bit integers get the "int " tag. Rows for whole-number columns therefore
            // expect "int 13", while numeric columns compare against plain decimal text such as
            // "2.56".
            if (v.typeId() == QMetaType::LongLong)
                return QStringLiteral("int ") + v.toString();
            return v.toString();
        } catch (const AppError& e) {
            // Only AppError is caught; any other exception escapes and fails the test instead of
            // becoming an expected row.
            return QLatin1Char('!') + e.message();
        }
    }

private slots:
    void typesComeFromTheSchema_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("scale");
        // Table names differ in letter case between rows (quotation_detail, Quotation_Detail) and
        // resolve to the same kind, so the lookup is expected to ignore case. Scale is the number
        // of decimals a Number column keeps.
        QTest::newRow("numeric 18,2") << "quotation_detail" << "PRICE" << int(ColumnValues::Type::Number) << 2;
        QTest::newRow("numeric 18,4") << "Quotation_Detail" << "QTY" << int(ColumnValues::Type::Number) << 4;
        QTest::newRow("numeric 18,0") << "Receipt_Head" << "TotalPrice" << int(ColumnValues::Type::Number) << 0;
        // An integer column is also a Number with scale 0, exactly like numeric(18,0).
        QTest::newRow("integer") << "Receipt_Detail" << "Price" << int(ColumnValues::Type::Number) << 0;
        QTest::newRow("several on a line") << "base_Pelmora_Price_Table" << "D204" << int(ColumnValues::Type::Number) << 2;
        QTest::newRow("date") << "Receipt_Head" << "keyin_Date" << int(ColumnValues::Type::Date) << 0;
        QTest::newRow("text") << "Quotation_Detail" << "Remark" << int(ColumnValues::Type::Other) << 0;
        // A table absent from the schema falls back to Other with scale 0 instead of failing.
        QTest::newRow("unknown") << "nowhere" << "x" << int(ColumnValues::Type::Other) << 0;
    }
    void typesComeFromTheSchema()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, kind);
        QFETCH(int, scale);
        const ColumnValues::Type t = ColumnValues::typeOf(table, column);
        // Kind is compared as int because the data rows store the enum as int.
        QCOMPARE(int(t.kind), kind);
        QCOMPARE(t.scale, scale);
    }

    void typedText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString q = "Quotation_Detail";
        // Every row built by this lambda uses Quotation_Detail.Price, scale 2, whose caption
        // starts each error message.
        auto price = [&](const char* name, const QString& text, const QString& expected) {
            QTest::newRow(name) << q << "Price" << "单价" << text << expected;
        };
        // Rounding works on the typed digits, half away from zero: 2.555 becomes 2.56, though the
        // double nearest 2.555 lies just below the half.
        price("rounded up", "2.555", "2.56");
        price("half a cent", "0.005", "0.01");
        price("negative half away from zero", "-2.555", "-2.56");
        price("blanks and padding", " 12 ", "12.00");
        // Blank text, or a sign with no digits, gives null rather than an error.
        price("blank", "  ", "null");
        price("sign alone", " - ", "null");
        // Thirteen whole digits plus two decimals make 15 significant digits, the most accepted.
        price("fifteen digits", "1234567890123.45", "1234567890123.45");
        price("letters", "abc", "!单价“abc”不是有效的数字");
        price("letter O", "1OO", "!单价“1OO”不是有效的数字");
        price("comma", "1,5", "!单价“1,5”不是有效的数字");
        price("NaN", "NaN", "!单价“NaN”不是有效的数字");
        // Only plain digits with one optional point pass; commas, exponents and NaN are refused
        // even where a float parser would read them.
        price("exponent", "1e308", "!单价“1e308”不是有效的数字");
        price("two points", "1.2.3", "!单价“1.2.3”不是有效的数字");
        price("beyond precision", "99999999999999999999", "!单价“99999999999999999999”超出允许的范围");
        // 10000000000000000 has a single significant digit, so it is refused by the range bound,
        // not by the 15-digit count.
        price("at the limit", "10000000000000000", "!单价“10000000000000000”超出允许的范围");
        price("seventeen digits", "123456789012345.67",
              "!单价“123456789012345.67”的有效数字超过15位，无法准确保存");
        // The digit count is taken after rounding: 12345678901234.565 becomes 12345678901234.57,
        // sixteen significant digits, and is refused.
        price("sixteen after rounding", "12345678901234.565",
              "!单价“12345678901234.565”的有效数字超过15位，无法准确保存");
        // Here rounding carries into a new place: 99999999999999.995 becomes 100000000000000.00,
        // whose single significant digit passes.
        price("one digit after rounding", "99999999999999.995", "100000000000000.00");
        // QTY keeps four places, so 2.5 is padded to 2.5000 and 0.00005 rounds up to 0.0001.
        QTest::newRow("quantity keeps four places") << q << "QTY" << "数量" << "2.5" << "2.5000";
        QTest::newRow("quantity rounded") << q << "QTY" << "数量" << "0.00005" << "0.0001";
        QTest::newRow("whole amount") << "Receipt_Head" << "TotalPrice" << "收款金额" << "13" << "int 13";
        // Whole-number columns accept a zero fraction and return a 64-bit integer, but refuse 12.5
        // rather than rounding it.
        QTest::newRow("whole with zero fraction") << "Receipt_Head" << "TotalPrice" << "收款金额" << "12.0" << "int 12";
        QTest::newRow("fraction in whole") << "Receipt_Head" << "TotalPrice" << "收款金额" << "12.5"
                                           << "!收款金额“12.5”不是有效的整数";
        QTest::newRow("letters in whole") << "Receipt_Detail" << "QTY" << "数量" << "1OO" << "!数量“1OO”不是有效的整数";
        // Receipt_Detail.QTY is bounded at the 32-bit signed maximum: 2147483647 passes,
        // 2147483648 is refused.
        QTest::newRow("32 bits") << "Receipt_Detail" << "QTY" << "数量" << "2147483647" << "int 2147483647";
        QTest::newRow("beyond 32 bits") << "Receipt_Detail" << "QTY" << "数量" << "2147483648"
                                        << "!数量“2147483648”不是有效的整数";
        QTest::newRow("date") << "Receipt_Head" << "keyin_Date" << "制单日期" << "2024/3/1" << "date 2024-03-01";
        // Text with a time gives a date-time with seconds 0; a date alone gives a plain date.
        QTest::newRow("date and time") << "Receipt_Head" << "keyin_Date" << "制单日期" << "2024-03-01 08:30"
                                       << "time 2024-03-01T08:30:00";
        QTest::newRow("no such day") << "Receipt_Head" << "keyin_Date" << "制单日期" << "2024-02-30"
                                     << "!制单日期“2024-02-30”不是有效的日期";
        QTest::newRow("no date") << "Receipt_Head" << "keyin_Date" << "制单日期" << "abc"
                                 << "!制单日期“abc”不是有效的日期";
        // Other columns return the text unchanged, surrounding blanks included.
        QTest::newRow("text column as typed") << q << "Remark" << "备注" << " a " << " a ";
    }
    void typedText()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const ColumnValues::Type type = ColumnValues::typeOf(table, column);
        // The type comes from the same lookup as in typesComeFromTheSchema, so these rows also
        // rely on the types checked there.
        QCOMPARE(outcome([&] { return ColumnValues::fromText(type, caption, text); }), expected);
    }

    // Values that code sets are checked as they are, never rounded.
    void valuesSetByCode_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact text") << "Quotation_Detail.Total_Price" << QVariant("12.50") << "ok";
        QTest::newRow("whole number") << "Receipt_Head.TotalPrice" << QVariant(13) << "ok";
        // A double of 2.56 is accepted at scale 2 even though 2.56 has no exact binary form.
        QTest::newRow("double at scale") << "Quotation_Detail.Price" << QVariant(2.56) << "ok";
        QTest::newRow("null") << "Quotation_Detail.Price" << QVariant() << "ok";
        // A double with more places than the scale is refused, never rounded: 2.555 against scale
        // 2.
        QTest::newRow("more places") << "Quotation_Detail.Price" << QVariant(2.555) << "!单价“2.555”的小数超过2位";
        QTest::newRow("fraction in whole") << "Receipt_Head.TotalPrice" << QVariant(12.5)
                                           << "!收款金额“12.5”不是有效的整数";
        QTest::newRow("text") << "Quotation_Detail.Price" << QVariant("abc") << "!单价“abc”不是有效的数字";
        // Text from code may carry surrounding blanks, a sign, and a leading or trailing point. A
        // point with no digit, an inner blank or an exponent is refused.
        QTest::newRow("blanks and sign around") << "Quotation_Detail.Price" << QVariant(" -.5 ") << "ok";
        QTest::newRow("trailing point") << "Quotation_Detail.Price" << QVariant("+5.") << "ok";
        QTest::newRow("exponent") << "Quotation_Detail.Price" << QVariant("1e2") << "!单价“1e2”不是有效的数字";
        QTest::newRow("two points") << "Quotation_Detail.Price" << QVariant("1.2.3") << "!单价“1.2.3”不是有效的数字";
        QTest::newRow("point alone") << "Quotation_Detail.Price" << QVariant("-.") << "!单价“-.”不是有效的数字";
        QTest::newRow("blank inside") << "Quotation_Detail.Price" << QVariant("1 2") << "!单价“1 2”不是有效的数字";
        // Infinity appears in the message as the text inf.
        QTest::newRow("infinite") << "Quotation_Detail.Price" << QVariant(qInf()) << "!单价“inf”不是有效的数字";
        // The column belongs to another table, but the message uses the caption picked in
        // valuesSetByCode.
        QTest::newRow("computed beyond range") << "Pelmora_Order_Form_Detail.Total_Price"
                                               << QVariant("99999999999999999.00")
                                               << "!单价“99999999999999999.00”超出允许的范围";
        QTest::newRow("date text") << "Receipt_Head.keyin_Date" << QVariant("2024-03-01") << "ok";
        QTest::newRow("not a date") << "Receipt_Head.keyin_Date" << QVariant("abc") << "!单价“abc”不是有效的日期";
        // An invalid QDate is refused, and its message quotes empty text.
        QTest::newRow("invalid date") << "Receipt_Head.keyin_Date" << QVariant(QDate(2024, 2, 30))
                                      << "!单价“”不是有效的日期";
    }
    void valuesSetByCode()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // The caption only labels messages. Every column except Receipt_Head.TotalPrice gets the
        // price caption, the date rows included.
        const QString caption = column == "Receipt_Head.TotalPrice" ? "收款金额" : "单价";
        // Columns are written as Table.Column and split at the first point.
        const ColumnValues::Type type = ColumnValues::typeOf(column.section('.', 0, 0), column.section('.', 1));
        QCOMPARE(outcome([&] {
                     // check returns nothing on success, so the lambda yields "ok" unless an
                     // AppError's message replaces it.
                     ColumnValues::check(type, caption, value);
                     return QVariant("ok");
                 }),
                 expected);
    }

    void numberTextShowsEveryStoredDecimal()
    {
        const ColumnValues::Type price = ColumnValues::typeOf("Quotation_Detail", "Price");
        // A double is padded to the column's scale, 12.5 to 12.50. Text with more places, such as
        // 0.125, keeps all of them, and null gives an empty string.
        QCOMPARE(ColumnValues::numberText(price, 12.5), QString("12.50"));
        QCOMPARE(ColumnValues::numberText(price, "0.125"), QString("0.125"));
        QCOMPARE(ColumnValues::numberText(price, QVariant()), QString());
        const ColumnValues::Type whole = ColumnValues::typeOf("Receipt_Head", "TotalPrice");
        QCOMPARE(ColumnValues::numberText(whole, 13), QString("13"));
    }
};

// Runs with a core application only.
QTEST_GUILESS_MAIN(tst_ColumnValues)
#include "tst_columnvalues.moc"
