/*
 * Turns an entered value into the value a column of a given meta-type receives: text for a
 * non-text column is trimmed and, when the column is numeric and the text is a whole number,
 * becomes a qlonglong. For example, "  42 " for an Int column gives 42, and "4.5" stays the text
 * "4.5".
 */
#include "ColumnTypes.h"

#include <QString>

namespace ColumnTypes {

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

namespace {

bool isNumericType(QMetaType t)
{
    // Bool counts as numeric here, unlike in isNumberType, so its text is also tried as a whole
    // number.
    return isNumberType(t.id()) || t.id() == QMetaType::Bool;
}

bool isTextType(QMetaType t)
{
    // An invalid meta-type is treated as text, so such a value passes through unchanged.
    return t.id() == QMetaType::QString || t.id() == QMetaType::QByteArray || !t.isValid();
}

} // namespace

QVariant toColumnType(QMetaType type, const QVariant& v)
{
    // A null value becomes an invalid QVariant whatever the column is.
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QString && !isTextType(type)) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        if (isNumericType(type)) {
            bool ok = false;
            const qlonglong i = s.toLongLong(&ok);
            if (ok)
                return i;
        }
        return s;
    }
    return v;
}

} // namespace ColumnTypes
