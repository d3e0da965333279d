#pragma once
#include "OrderFormRecords.h"

#include <QString>
#include <QStringList>

// Reading the work, ware-out and shipment forms generated from an order
// form, for showing and printing them.
namespace GeneratedForms {

// The forms of the kind generated from one order form (one '?': its code),
// heads with their lines, one row per line, ordered by form and line; a head
// without lines gives one row. Every kind delivers Form_Code, KeyIn_Date,
// KeyIn_Person and the order form's Gain_Customer_Name, Link_man, telephon,
// Send_Date and Contract_No. Work and shipment forms add Telephone (the
// shipment's receiver, empty for work forms), Line_Code, Goods_Type_Name,
// Goods_Name_Text, Colour_Name, Model_Size, QTY, Goods_Unit_Name and Remark
// (the line's work-form or shipment remark); the ware-out form adds
// DetailNames and Fittings.
QString sql(OrderFormRecords::FormKind kind);

// The refusal for showing the forms of the kind of the selected order forms
// (their codes), empty when the one selected order form has such forms.
QString checkView(OrderFormRecords::FormKind kind, const QStringList& selectedCodes);

} // namespace GeneratedForms
