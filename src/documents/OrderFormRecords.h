#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rules of the order-form list without widgets: the list statement,
// deleting order forms with everything derived from them, the work,
// ware-out and shipment forms generated from one order form, and the archive
// mark. Everything runs on the book connection (ADOConnection_Main); each
// change is one transaction, and database errors are thrown as DbError.
namespace OrderFormRecords {

// Every order form with the sum of its lines' Total_Price as sum_price
// (null without lines).
QString headSql();

// Deletes the order forms, their lines and their work, ware-out and
// shipment forms, in one transaction.
void deleteOrderForms(const QStringList& codes);

// ---------------------------------------------------------------------------
// Generated forms

enum class FormKind { Work, WareOut, Shipment };

// "工作单", "出仓单", "出货单".
QString kindName(FormKind kind);

// The refusal for generating `kind` from the selected order forms (their
// codes), empty when the one selected order form has stored lines.
QString checkCreate(FormKind kind, const QStringList& selectedCodes);
// Whether a form of the kind was generated from the order form before.
bool formExists(FormKind kind, const QString& orderCode);
// The question before such a form is replaced.
QString overwriteQuestion(FormKind kind);
// "处理完毕,已成功生成" + the kind.
QString doneText(FormKind kind);

// Generates the forms of the kind from the order form's stored lines, in one
// transaction. An earlier form of the kind is replaced only with
// `overwrite`; without it, one that appeared meanwhile refuses (AppError).
void createForm(FormKind kind, const QString& orderCode, const QString& user,
                const QDateTime& now = QDateTime::currentDateTime(), bool overwrite = false);

// The summaries of the ware-out line: goods per series and unit name with
// the summed quantities and the codes of the series' lines; lock sizes with
// their summed quantities and fittings.
struct WareOutSummary {
    QString detailNames;
    QString fittings;
};
WareOutSummary wareOutSummary(const QString& orderCode);

// A quantity as the summaries write it: no trailing zeros (5, 3.5, 5.3).
QString plainNumber(const QString& decimalText);

// ---------------------------------------------------------------------------
// Archive marks

struct MarkedRow {
    QString code;
    QVariant isPigeonhole;
    QVariant isPay;
};

// The refusal for archiving (true) or unarchiving the selected rows, empty
// when the question may be asked.
QString checkPigeonhole(bool archive, const QList<MarkedRow>& selected);
QString pigeonholeQuestion(bool archive);
// Sets isPigeonhole to 1 or 0 on the order forms, in one transaction.
void setPigeonhole(const QStringList& codes, bool archive);

} // namespace OrderFormRecords
