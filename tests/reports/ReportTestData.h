#pragma once
// Small fixtures shared by the report tests.
#include "PreparedReport.h"

#include <QDate>

namespace ReportTestData {

// 40 goods lines in three categories (15, 15 and 10 rows); every seventh
// name is long enough to wrap.
inline ReportDataSet goodsLines()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 40; ++i) {
        const QString cat = i <= 15 ? QStringLiteral("门锁") : (i <= 30 ? QStringLiteral("玻璃") : QStringLiteral("五金"));
        QString name = QStringLiteral("不锈钢门锁 型号 A-%1").arg(i);
        if (i % 7 == 0)
            name += QStringLiteral("，加长款，附带安装配件与说明书，适用于厚度四十至六十毫米的木门和钢木门");
        rows << QVariantList{cat, name, i % 5 + 1, 12.5 + i};
    }
    return ReportDataSet({"Category", "Goods_name", "Amount", "Price"}, rows);
}

// Every page made whole.
inline QList<PreparedPage> pages(const PreparedReport& r)
{
    QList<PreparedPage> out;
    for (int i = 0; i < r.pageCount(); ++i)
        out << r.page(i);
    return out;
}

// Texts of a page's text items, in order.
inline QStringList texts(const PreparedPage& page)
{
    QStringList out;
    for (const PreparedItem& it : page.items)
        if (it.kind == PreparedItem::Text)
            out << it.text;
    return out;
}

// The first text item whose text starts with `prefix`, or nullptr.
inline const PreparedItem* findText(const PreparedPage& page, const QString& prefix)
{
    for (const PreparedItem& it : page.items)
        if (it.kind == PreparedItem::Text && it.text.startsWith(prefix))
            return &it;
    return nullptr;
}

} // namespace ReportTestData
