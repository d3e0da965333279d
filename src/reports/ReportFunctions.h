#pragma once
#include "Money.h"

#include <QDate>
#include <QString>

// Amounts and dates in Chinese capitals as bills and receipts print them,
// and their report functions.

// "壹仟零伍元整", "壹佰元伍角整", "壹元零伍分", "零元整", "负叁拾元整": the
// amount rounded half away from zero to cents. Throws AppError above
// 9999 9999 9999 9999.99.
QString ChineseMoneyText(const Money& amount);
// The date in the capitals of bills: "贰零贰肆年叁月壹拾伍日",
// "贰零贰肆年零壹拾月零贰拾日" (months 1, 2 and 10 and days 1 to 10, 20 and
// 30 take a leading 零; the tens of 11 to 19 are written 壹拾). An invalid
// date gives an empty text.
QString ChineseDateText(const QDate& date);

// Adds the report functions CHINESEMONEY(amount) and CHINESEDATE(date); a
// null argument gives an empty text. Safe to call more than once.
void RegisterReportFunctions();
