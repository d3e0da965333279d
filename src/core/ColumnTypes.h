#pragma once
#include <QMetaType>
#include <QVariant>

// The types of a table's columns, for values entered into them.
namespace ColumnTypes {

// A value entered for a column of type `type`: null for a null value; text
// for a column that is not text trimmed (null when blank), and a whole
// number when the column is numeric and the text is one.
QVariant toColumnType(QMetaType type, const QVariant& v);

// Whether values of the type `id` are numbers (bool is not).
bool isNumberType(int id);

} // namespace ColumnTypes
