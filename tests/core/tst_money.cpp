/*
 * Tests Money, a decimal amount that keeps its own scale: parsing text, rounding half away from
 * zero, exact arithmetic and division, significant digits, and conversion to and from double and
 * QVariant. Most checks read the result through toString, which prints the kept scale or a given
 * number of decimals. Floating-point conversions are measured against QString's own number
 * conversions, so the expected values come from the library rather than from a hand-made table.
 */
#include <cmath>
#include <cstring>
#include "AppError.h"
#include "Money.h"

#include <QTest>

class tst_Money : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("value");
        QTest::newRow("whole") << "12" << true << "12";
        QTest::newRow("cents kept") << "12.50" << true << "12.50";
        QTest::newRow("negative") << "-0.5" << true << "-0.5";
        QTest::newRow("plus and blanks") << " +3.25 " << true << "3.25";
        QTest::newRow("point first") << ".5" << true << "0.5";
        QTest::newRow("exponent") << "1.5e3" << true << "1500";
        QTest::newRow("negative exponent") << "25E-2" << true << "0.25";
        QTest::newRow("eighteen digits") << "9999999999999999.99" << true << "9999999999999999.99";
        // Digits past what a 64-bit integer holds still parse and print exactly.
        QTest::newRow("beyond 64 bits") << "-123456789012345678901234.5678" << true << "-123456789012345678901234.5678";
        QTest::newRow("zeros after the point") << "-0.000012" << true << "-0.000012";
        QTest::newRow("zero with scale") << "0.00" << true << "0.00";
        // Every refused text yields zero and clears the flag.
        QTest::newRow("empty") << "" << false << "0";
        QTest::newRow("letters") << "12a" << false << "0";
        QTest::newRow("two points") << "1.2.3" << false << "0";
        QTest::newRow("sign only") << "-" << false << "0";
        QTest::newRow("comma") << "1,5" << false << "0";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, value);
        // Starting from the opposite of the expected flag proves that fromString sets the flag in
        // both outcomes.
        bool parsed = !ok;
        QCOMPARE(Money::fromString(text, &parsed).toString(), value);
        QCOMPARE(parsed, ok);
    }

    // Half away from zero, also for negative amounts and at the exact half.
    void rounding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("rounded");
        QTest::newRow("half up") << "2.675" << 2 << "2.68";
        QTest::newRow("half down side") << "2.665" << 2 << "2.67";
        QTest::newRow("below half") << "2.6749" << 2 << "2.67";
        QTest::newRow("negative half") << "-2.675" << 2 << "-2.68";
        QTest::newRow("whole half") << "0.5" << 0 << "1";
        QTest::newRow("negative whole half") << "-0.5" << 0 << "-1";
        QTest::newRow("padded") << "12.5" << 2 << "12.50";
        // -0.004 rounds to zero and prints without a minus sign.
        QTest::newRow("small negative to zero") << "-0.004" << 2 << "0.00";
    }
    void rounding()
    {
        QFETCH(QString, value);
        QFETCH(int, decimals);
        QFETCH(QString, rounded);
        QCOMPARE(Money::fromString(value).toString(decimals), rounded);
        // toDb at the same number of decimals must give the same text as toString.
        QCOMPARE(Money::fromString(value).toDb(decimals).toString(), rounded);
    }

    void arithmetic()
    {
        const Money tenth = Money::fromString("0.1"), fifth = Money::fromString("0.2");
        QCOMPARE((tenth + fifth).toString(), QString("0.3"));
        // Equality ignores scale: 0.3 and 0.30 are equal.
        QVERIFY(tenth + fifth == Money::fromString("0.30"));
        QCOMPARE((tenth - fifth).toString(), QString("-0.1"));
        // A line amount: quantity (4 places) times price (2 places), stored with 2.
        const Money amount = Money::fromString("1.2345") * Money::fromString("19.99");
        // The product keeps both scales, 4 + 2 = 6 places, so nothing is lost before rounding to 2
        // gives 24.68.
        QCOMPARE(amount.toString(), QString("24.677655"));
        QCOMPARE(amount.toString(2), QString("24.68"));
        // The decimals argument sets the result's scale: 171.30 / 3 gives 57.10, and -2 / 3 at 0
        // places, about -0.667, gives -1.
        QCOMPARE(Money::fromString("171.30").dividedBy(Money::fromString("3"), 2).toString(), QString("57.10"));
        QCOMPARE(Money::fromString("2").dividedBy(Money::fromString("3"), 2).toString(), QString("0.67"));
        QCOMPARE(Money::fromString("-2").dividedBy(Money::fromString("3"), 0).toString(), QString("-1"));
        // Money() is zero, and dividing by it throws instead of returning a value.
        QVERIFY_THROWS_EXCEPTION(AppError, Money(1).dividedBy(Money(), 2));
        Money sum;
        for (int i = 0; i < 1000; ++i)
            sum += Money::fromString("0.01");
        // A thousand additions of 0.01 keep scale 2 and land exactly on 10.00.
        QCOMPARE(sum.toString(), QString("10.00"));
        QVERIFY(Money::fromString("-1") < Money());
        QVERIFY(Money::fromString("1.10") == Money::fromString("1.1"));
        QCOMPARE(Money::fromString("-3.5").sign(), -1);
        // Beyond 38 digits is refused, never wrapped.
        const Money big = Money::fromString("99999999999999999999");
        // big has 20 digits, so big * big is already about 10^40, 40 digits, and the throw may
        // come at the first product.
        QVERIFY_THROWS_EXCEPTION(AppError, big * big * big);
    }

    // Digits that a column's precision must hold.
    void significantDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        // Leading zeros and zeros after the last nonzero fraction digit do not count, inner zeros
        // do: 120.50 counts 1, 2, 0 and 5.
        QTest::newRow("zeros around") << "120.50" << 4;
        QTest::newRow("zeros inside") << "-10.01" << 4;
        QTest::newRow("fraction") << "0.050" << 1;
        QTest::newRow("zero") << "0.00" << 0;
        QTest::newRow("beyond 64 bits") << "12345678901234567890123.5" << 24;
    }
    void significantDigits()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QCOMPARE(Money::fromString(text).significantDigits(), digits);
    }

    // Values as the engines return them.
    // As a double: exactly the nearest double to the exact value, as reading
    // its text gives, for every scale and for values beyond 2^53.
    void toDouble()
    {
        const QStringList texts{"0", "0.1", "-0.1", "0.3", "12.35", "-1234567.89", "9007199254740993",
                                "9007199254740991", "-9007199254740993", "0.000000000000000001",
                                "123456789.123456789", "1.7976931348623157", "99999999999999999999.99",
                                "0.1234567890123456789012345", "4.35", "2.675", "1e-5"};
        for (const QString& t : texts) {
            QVERIFY2(Money::fromString(t).toDouble() == t.toDouble(), qPrintable(t));
        }
        // Every amount with cents up to a thousand, and sums of them.
        Money sum;
        // Steps of 7 cents from -1000.00 to 1000.00; the running sum is checked too, so amounts
        // built by addition convert like parsed ones.
        for (int cents = -100000; cents <= 100000; cents += 7) {
            const QString t = QString::number(cents / 100.0, 'f', 2);
            const Money m = Money::fromString(t);
            QVERIFY2(m.toDouble() == t.toDouble(), qPrintable(t));
            sum += m;
            QVERIFY2(sum.toDouble() == sum.toString().toDouble(), qPrintable(sum.toString()));
        }
    }

    // A double reads as its text to 15 significant digits would: the same
    // value and the same scale, also for values the quick way cannot take.
    void fromDouble()
    {
        // The reference path prints with 15 significant digits and parses that text; fromDouble
        // must match it exactly.
        auto viaText = [](double v) { return Money::fromString(QString::number(v, 'g', 15)).toString(); };
        QList<double> values{0.0, -0.0, 0.1, -0.1, 0.1 + 0.2, 0.3, 12.5, 100, 171.3, 2.675, 4.35, 1e-5, 1.5e-5,
                             -1234567.89, 1234567890123.45, 999999999999999.0, 1e15, 1e15 + 2, 123456789012345.6,
                             9007199254740993.0, 1e20, 1e-20, 5e-324, 1.7976931348623157e308, 1.0 / 3, 2.0 / 3,
                             0.000123456789012345678, 112589990684262.5, 0.05, 1.005, 1e22, 1e23};
        // Each 13th cent value also adds a tenth of it and the value times 1.1, which carry binary
        // noise.
        for (int cents = -100000; cents <= 100000; cents += 13)
            values << cents / 100.0 << cents / 1000.0 << cents * 1.1;
        // A fixed seed makes the pseudo-random values the same on every run, so a failure can be
        // reproduced.
        quint64 bits = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < 20000; ++i) {
            bits = bits * 6364136223846793005ull + 1442695040888963407ull;
            double v;
            // The raw bits read as a double reach any exponent; NaN and infinities are left out.
            std::memcpy(&v, &bits, sizeof v);
            if (std::isfinite(v))
                values << v;
            // The upper 44 bits as an integer divided by 1000 give values up to about 1.76e10 with
            // three decimals.
            values << double(qint64(bits >> 20)) / 1000.0;
        }
        for (double v : values)
            QVERIFY2(Money::fromDouble(v).toString() == viaText(v), qPrintable(QString::number(v, 'g', 17)));
        QCOMPARE(Money::fromDouble(0.1 + 0.2).toString(), QStringLiteral("0.3"));
        QCOMPARE(Money::fromDouble(12.5).toString(), QStringLiteral("12.5"));
        // An infinity converts to zero.
        QCOMPARE(Money::fromDouble(qInf()).toString(), QStringLiteral("0"));
    }

    void fromVariant_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cents");
        QTest::newRow("null") << QVariant() << "0.00";
        QTest::newRow("empty text") << QVariant(QString()) << "0.00";
        // A double as an engine returns it: 171.3 shows as 171.30 at two places, and 0.1 + 0.2 as
        // 0.30.
        QTest::newRow("sqlite real") << QVariant(171.3) << "171.30";
        QTest::newRow("float noise") << QVariant(0.1 + 0.2) << "0.30";
        QTest::newRow("integer") << QVariant(qlonglong(150)) << "150.00";
        QTest::newRow("numeric text") << QVariant(QString("-40.05")) << "-40.05";
        // This value has 15 significant digits, the most the double conversion is expected to
        // keep.
        QTest::newRow("big real") << QVariant(1234567890123.45) << "1234567890123.45";
    }
    void fromVariant()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, cents);
        QCOMPARE(Money::fromVariant(value).toString(2), cents);
    }
};

QTEST_MAIN(tst_Money)
#include "tst_money.moc"
