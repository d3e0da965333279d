/*
 * Builds the SQL that reads the forms generated from one order form, and checks whether they may
 * be shown. Work and shipment forms share linedSql, which joins each form's lines to the order
 * form's goods view and head. The ware-out form has its own statement, because its single line
 * holds summarised text rather than goods lines. checkView uses OrderFormRecords for the kind's
 * name and the existence test.
 */
#include "GeneratedForms.h"

namespace GeneratedForms {

namespace {

// The order form's head fields, from h.
const char* const kOrderFields = "h.Gain_Customer_Name, h.Link_man, h.telephon, h.Send_Date, h.Contract_No";

// A form with goods lines: its head table and code column, its line table,
// how a line finds its goods line in the order form, and which remark shows.
QString linedSql(const QString& head, const QString& code, const QString& detail, const QString& telephone,
                 const QString& goodsJoin, const QString& remark, const QString& orderCode)
{
    // The placeholders are: %1 head table, %2 code column, %3 line table, %4 telephone expression,
    // %5 join to the goods view, %6 remark column, %7 column holding the order code, %8 the order
    // fields. The LEFT JOINs keep a head without lines as one row.
    return QStringLiteral("SELECT f.%2 AS Form_Code, f.KeyIn_Date, f.KeyIn_Person, %4 AS Telephone, "
                          "d.goods_code AS Line_Code, g.Goods_Type_Name, g.Goods_Name_Text, g.Colour_Name, "
                          "g.Model_Size, g.QTY, g.Goods_Unit_Name, g.%6 AS Remark, %8 "
                          "FROM %1 f "
                          "LEFT JOIN %3 d ON d.head_code = f.%2 "
                          "LEFT JOIN Query_Order_form_GoodsAll g ON %5 "
                          "LEFT JOIN Pelmora_Order_Form_head h ON h.Order_Form_Code = f.%7 "
                          "WHERE f.%7 = ? ORDER BY f.%2, f.id, d.id")
        .arg(head, code, detail, telephone, goodsJoin, remark, orderCode, QLatin1String(kOrderFields));
}

} // namespace

QString sql(OrderFormRecords::FormKind kind)
{
    using OrderFormRecords::FormKind;
    switch (kind) {
    case FormKind::Work:
        // Work-form lines find their goods by order code and goods code. Work forms have no
        // telephone, so it is NULL.
        return linedSql(QStringLiteral("Pelmora_Work_Form_Head"), QStringLiteral("Work_Form_Code"),
                        QStringLiteral("Pelmora_Work_Form_Detail"), QStringLiteral("NULL"),
                        QStringLiteral("g.head_code = d.Order_Form_Code AND g.Goods_Code = d.goods_code"),
                        QStringLiteral("Remark_WorkForm"), QStringLiteral("Order_Form_Code"));
    case FormKind::Shipment:
        // Shipment lines store the goods line's ID as text, so the ID is cast for the join. The
        // shipment head's code is the order code itself.
        return linedSql(QStringLiteral("Pelmora_Shipment_Form_Head"), QStringLiteral("Shipment_Form_Code"),
                        QStringLiteral("Pelmora_Shipment_Form_Detail"), QStringLiteral("f.RecivePerson_Telephone"),
                        QStringLiteral("CAST(g.ID AS VARCHAR(20)) = d.goods_id"),
                        QStringLiteral("Remark_ShipmentForm"), QStringLiteral("Shipment_Form_Code"));
    case FormKind::WareOut:
        break;
    }
    // The ware-out head's code is the order code, which is also how it joins the order head.
    return QStringLiteral("SELECT f.Ware_Out_Form_Code AS Form_Code, f.KeyIn_Date, f.KeyIn_Person, "
                          "d.DetailNames, d.Fittings, %1 "
                          "FROM Pelmora_Ware_Out_Form_Head f "
                          "LEFT JOIN Pelmora_Ware_Out_Form_Detail d ON d.head_code = f.Ware_Out_Form_Code "
                          "LEFT JOIN Pelmora_Order_Form_head h ON h.Order_Form_Code = f.Ware_Out_Form_Code "
                          "WHERE f.Ware_Out_Form_Code = ? ORDER BY f.id, d.id")
        .arg(QLatin1String(kOrderFields));
}

QString checkView(OrderFormRecords::FormKind kind, const QStringList& selectedCodes)
{
    const QString name = OrderFormRecords::kindName(kind);
    // Example: two codes selected for 出仓单 give "查看出仓单时，只能选择一份订货单". The existence query runs only
    // for a single code.
    if (selectedCodes.isEmpty())
        return QStringLiteral("请选择一份订货单");
    if (selectedCodes.size() > 1)
        return QStringLiteral("查看") + name + QStringLiteral("时，只能选择一份订货单");
    if (!OrderFormRecords::formExists(kind, selectedCodes.first()))
        return QStringLiteral("该订货单还没有生成") + name;
    return QString();
}

} // namespace GeneratedForms
