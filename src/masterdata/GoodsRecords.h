#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class PictureStore;

// The statements of the goods screens that change or check data, on the
// book connection, every value bound.
namespace GoodsRecords {

struct Category {
    int id = 0;
    int parentId = -1;
    QString name, size, unit;
};

// The category; id 0 when there is none.
Category category(int id);
// Adds a sub-category under `parentId`; with `moveGoods` the goods filed
// directly in the parent move to it. One transaction; returns the new id,
// taken from the insert itself.
int addCategory(int parentId, const QString& name, const QString& size, const QString& unit, bool moveGoods);
void updateCategory(int id, const QString& name, const QString& size, const QString& unit);
int childCount(int id);
// Every category as (id, its path of names joined by "."), sorted by path.
QList<QPair<int, QString>> categoryPaths();

// True when a goods record has this code (compared as given).
bool codeExists(const QString& code);

// Deletes the picture files named in `names` that no goods record names any
// more; returns the names whose file could not be deleted.
QStringList removeUnusedPictures(const PictureStore& store, const QStringList& names);

} // namespace GoodsRecords
