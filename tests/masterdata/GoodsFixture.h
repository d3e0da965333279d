#pragma once
// Fixtures of the goods screen tests: a book with two top-level categories,
// a small category tree, units, suppliers and goods.
#include "BatchTableModel.h"
#include "Database.h"
#include "DataGrid.h"
#include "JpegFile.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "TestBook.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QStringList>

namespace goods {

// Top-level 全部商品 (id 1) and 停用商品; under 全部商品:
//   A   leaf: SP00000001 螺丝, SP00000002 螺母, SP00000004 垫片
//   B   with B1 (SP00000003 合页) and B2 (empty)
//   E   empty leaf
// SP00000005 门锁 is filed directly in 全部商品.
struct Tree {
    int root = 1, root2 = 0, A = 0, B = 0, B1 = 0, B2 = 0, E = 0;
};

inline int addCategory(const QSqlDatabase& db, const QString& name, int parent)
{
    QSqlQuery q = Database::exec(db, "insert into goods_group (Class_name, Parent_id, ico_no) values (?, ?, 0) returning id",
                                 {name, parent});
    q.next();
    return q.value(0).toInt();
}

inline void addGoods(const QSqlDatabase& db, const QString& code, const QString& name, int category,
                     const QString& picture = QString())
{
    Database::exec(db,
                   "insert into goods (code, Goods_name, Goods_class, Goods_unit, Provide_corp, Corp_Goods_Code, "
                   "Default_price, Default_Qty, Default_TotalPrice, PicturePath, remark) "
                   "values (?, ?, ?, 'UN001', '00001', ?, 2.5, 4, 10, ?, ?)",
                   {code, name, category, "C-" + code.right(2), picture.isEmpty() ? QVariant() : QVariant(picture),
                    name + "的备注"});
}

inline Tree makeTree(const QSqlDatabase& db)
{
    Tree t;
    t.root2 = addCategory(db, "停用商品", -1);
    t.A = addCategory(db, "A", t.root);
    t.B = addCategory(db, "B", t.root);
    t.B1 = addCategory(db, "B1", t.B);
    t.B2 = addCategory(db, "B2", t.B);
    t.E = addCategory(db, "E", t.root);
    for (const auto& [code, name] : {std::pair{"UN001", "个"}, {"UN002", "箱"}})
        Database::exec(db, "insert into unit (unit_code, Unit_name) values (?, ?)", {QString(code), QString(name)});
    Database::exec(db, "insert into Provider (Corp_code, provider_name, provider_Corp_Name, GroupClass) "
                       "values ('00001', '张三', '佛山五金有限公司', 1), ('00002', '李四', '顺德锁业', 1)");
    addGoods(db, "SP00000001", "螺丝", t.A);
    addGoods(db, "SP00000002", "螺母", t.A);
    addGoods(db, "SP00000003", "合页", t.B1);
    addGoods(db, "SP00000004", "垫片", t.A);
    addGoods(db, "SP00000005", "门锁", t.root);
    Database::exec(db, "update Sys_ID_Autoincrement set CurrID='SP00000005' where tablename='goods'");
    DataModule1->ADOTable_Unit()->select();
    return t;
}

// "code@category name" of every goods record, by code.
inline QStringList goodsPlaces(const QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q = Database::exec(db, "select g.code, c.Class_name from goods g left join goods_group c "
                                     "on c.id = g.Goods_class order by g.code");
    while (q.next())
        out << q.value(0).toString() + "@" + q.value(1).toString();
    return out;
}

inline QStringList gridCodes(const DataGrid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCountShown(); ++r)
        out << grid.sourceValue(grid.sourceRow(r), "code").toString();
    return out;
}

// A test picture: four coloured quadrants.
inline QImage testImage(int w = 64, int h = 48)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? (y < h / 2 ? qRgb(220, 30, 30) : qRgb(30, 200, 40))
                                         : (y < h / 2 ? qRgb(30, 40, 220) : qRgb(240, 240, 40)));
    return img;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

// A JPEG goods picture file in the picture folder; returns its bytes.
inline QByteArray putPicture(const QString& name, const QColor& color = QColor(90, 140, 200))
{
    QImage img = testImage();
    img.fill(color);
    const QByteArray data = JpegFile::encode(img, 80);
    writeFile(PictureFolder + name, data);
    return data;
}

} // namespace goods
