/*
 * Writes amounts and dates in the Chinese capital digits of bills and registers them as report
 * expression functions. wholeText spells the integer part in groups of four digits, and
 * ChineseMoneyText adds 元, 角 and 分 and the 整 or 负 marks around it. datePartText and
 * ChineseDateText spell a date digit by digit for the year and by tens for the month and day.
 * RegisterReportFunctions wraps both as CHINESEMONEY and CHINESEDATE, turning null into empty text
 * and unreadable values into ReportError.
 */
#include "ReportFunctions.h"

#include "AppError.h"
#include "ReportExpression.h"

namespace {

// Indexed by digit value, so kDigits[0] is the 零 that fills gaps.
const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

// The whole-number part ("1005" -> "壹仟零伍"); "0" gives an empty text.
QString wholeText(const QString& digits)
{
    // smallUnits is indexed by the position within a group of four, and groupUnits by the group
    // counted from the right.
    static const QString smallUnits[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QString groupUnits[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万亿")};
    QString out;
    // A run of zeros is written as a single 零, and only once a later non-zero digit follows
    // something already written.
    bool zeroPending = false;
    bool groupHasDigit = false;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // pos counts from the rightmost digit. For "1005": 壹 at pos 3 gets 仟, the zeros at pos 2
        // and 1 are pending, and 伍 at pos 0 gets a 零 first, giving "壹仟零伍".
        const int pos = n - 1 - i;
        const int d = digits[i].digitValue();
        if (d == 0) {
            zeroPending = true;
        } else {
            if (zeroPending && !out.isEmpty())
                out += kDigits[0];
            out += kDigits[d];
            out += smallUnits[pos % 4];
            zeroPending = false;
            groupHasDigit = true;
        }
        // A group's unit is written only if the group had a digit, so "100000" gives "壹拾万" and the
        // empty lower group adds nothing.
        if (pos % 4 == 0) {
            if (groupHasDigit)
                out += groupUnits[pos / 4];
            groupHasDigit = false;
        }
    }
    return out;
}

// Month or day of a bill date.
QString datePartText(int v, bool isDay)
{
    QString out;
    // Day 20: tens 2, ones 0 gives 零贰拾. Month 12 takes no 零, giving 壹拾贰.
    const int tens = v / 10, ones = v % 10;
    // Months 1, 2 and 10 and days 1 to 10, 20 and 30 take a leading 零.
    if (isDay ? (tens == 0 || ones == 0) : (v <= 2 || v == 10))
        out += kDigits[0];
    if (tens > 0) {
        out += kDigits[tens];
        out += u'拾';
    }
    if (ones > 0)
        out += kDigits[ones];
    return out;
}

} // namespace

QString ChineseMoneyText(const Money& amount)
{
    // Rounding comes first, so both the sign test and the digits read below refer to the rounded
    // cents.
    const Money cents = amount.rounded(2);
    QString text = cents.toString(2);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const int dot = int(text.indexOf(QLatin1Char('.')));
    const QString whole = text.left(dot);
    // Sixteen digits give a top pos of 15, whose group index 3 is the last entry in groupUnits; a
    // longer whole part would have no unit.
    if (whole.size() > 16)
        throw AppError(QStringLiteral("金额 %1 太大，无法写成大写。").arg(amount.toString()));
    const int jiao = text[dot + 1].digitValue();
    const int fen = text[dot + 2].digitValue();

    // A whole part of "0" gives empty text, so an amount under one yuan has no 元, and 0.05 gives
    // "伍分".
    QString out = wholeText(whole);
    if (!out.isEmpty())
        out += u'元';
    if (jiao == 0 && fen == 0)
        out = (out.isEmpty() ? QStringLiteral("零元") : out) + u'整';
    else {
        if (jiao > 0) {
            out += kDigits[jiao];
            out += u'角';
        } else if (!out.isEmpty()) {
            // A missing 角 after a written whole part becomes 零, as in "壹元零伍分".
            out += kDigits[0];
        }
        if (fen > 0) {
            out += kDigits[fen];
            out += u'分';
        } else {
            out += u'整';
        }
    }
    // A negative value that rounds to zero gets no 负 and stays "零元整".
    if (negative && !cents.isZero())
        out.prepend(u'负');
    return out;
}

QString ChineseDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    QString out;
    // Each digit of the year is mapped to its capital on its own, and any other character is
    // copied unchanged.
    for (const QChar c : QString::number(date.year()))
        out += c.isDigit() ? kDigits[c.digitValue()] : c;
    out += u'年';
    out += datePartText(date.month(), false);
    out += u'月';
    out += datePartText(date.day(), true);
    out += u'日';
    return out;
}

void RegisterReportFunctions()
{
    // The static flag makes later calls return before registering the functions a second time.
    static bool done = false;
    if (done)
        return;
    done = true;
    ReportExpression::registerFunction(QStringLiteral("CHINESEMONEY"), 1, 1, [](const ReportValue* a) {
        if (a[0].isNull())
            return ReportValue::text(QString());
        bool ok = false;
        // A value that does not read as a number raises ReportError with its display text instead
        // of printing a wrong amount.
        const Money m = a[0].toNumber(&ok);
        if (!ok)
            throw ReportError(QStringLiteral("CHINESEMONEY 的值“%1”不是数值。").arg(a[0].display()));
        return ReportValue::text(ChineseMoneyText(m));
    });
    ReportExpression::registerFunction(QStringLiteral("CHINESEDATE"), 1, 1, [](const ReportValue* a) {
        if (a[0].isNull())
            return ReportValue::text(QString());
        QDateTime dt;
        // A value that does not read as a date raises ReportError; only the date part of the
        // result is spelled.
        if (!a[0].toDate(&dt))
            throw ReportError(QStringLiteral("CHINESEDATE 的值“%1”不是日期。").arg(a[0].display()));
        return ReportValue::text(ChineseDateText(dt.date()));
    });
}
