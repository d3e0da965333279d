/*
 * Hands each row of an executed query to a callback as an array of texts, reusing one buffer, so
 * the callback sees the same array overwritten row by row. The first row always comes through
 * QSqlQuery::value. After it, a SQLite statement is stepped directly when the driver's delivery is
 * known and the precision policy allows it. Otherwise, text columns are read from the PostgreSQL
 * result where one is reachable, and every other cell still goes through value(i).toString().
 */
#include "QueryTexts.h"

#include "AppError.h"
#include "Database.h"
#include "PostgresRows.h"
#include "SqliteRows.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <QVector>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace QueryTexts {

namespace {

// The cell as the driver's value would give it as text.
QString sqliteText(sqlite3_stmt* stmt, int i, const SqliteRows::Delivery& how)
{
    // With floatAsText a float cell is read as its text, as the driver would deliver it.
    int type = sqlite3_column_type(stmt, i);
    if (type == SQLITE_FLOAT && how.floatAsText)
        type = SQLITE_TEXT;
    switch (type) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        // Shortest form that reads back as the same double: 0.1 gives "0.1".
        return QString::number(sqlite3_column_double(stmt, i), 'g', QLocale::FloatingPointShortest);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int bytes = sqlite3_column_bytes(stmt, i);
        // UTF-8 never needs fewer bytes than UTF-16 units, so a buffer of `bytes` units is large
        // enough; fromUtf8 returns the unit count used, or a negative number for malformed input.
        QString out(bytes, Qt::Uninitialized);
        const qsizetype units = SqliteRows::fromUtf8(text, bytes, out.data());
        if (units >= 0) {
            out.truncate(units);
            return out;
        }
        // Not well-formed: converted by SQLite, as the driver has it converted.
        const auto* wide = static_cast<const QChar*>(sqlite3_column_text16(stmt, i));
        // The byte count of the UTF-16 text is halved to get QChar units.
        return QString(wide, sqlite3_column_bytes16(stmt, i) / 2);
    }
    default:
        return QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    }
}

void failIfError(const QSqlQuery& q)
{
    if (q.lastError().isValid())
        throw DbError(Database::errorMessage(q.lastError().text()));
}

} // namespace

void forEachRow(QSqlQuery& q, const std::function<void(const QString* cells, int count)>& row)
{
    const int n = q.record().count();
    QVarLengthArray<QString, 16> cells(n);
    auto fromValues = [&] {
        for (int i = 0; i < n; ++i)
            cells[i] = q.value(i).toString();
        row(cells.constData(), n);
    };
    // An empty result still reports an error that the first step raised.
    if (!q.next()) {
        failIfError(q);
        return;
    }
    fromValues();
    // Direct stepping goes on from where QSqlQuery left the statement, just after the first row.
    sqlite3_stmt* stmt = SqliteRows::statement(q);
    SqliteRows::Delivery how = stmt ? SqliteRows::delivery(q.driver()) : SqliteRows::Delivery{};
    // Floats come as text only at high precision; whole-number policies
    // are left to the driver.
    const QSql::NumericalPrecisionPolicy policy = q.numericalPrecisionPolicy();
    how.floatAsText = how.floatAsText && policy == QSql::HighPrecision;
    if (how.known && (policy == QSql::HighPrecision || policy == QSql::LowPrecisionDouble)
        && sqlite3_column_count(stmt) == n) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i)
                cells[i] = sqliteText(stmt, i, how);
            row(cells.constData(), n);
        }
        // The message is taken before q.finish() ends the statement.
        const QString failure = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        q.finish();
        if (!failure.isEmpty())
            throw DbError(Database::errorMessage(failure));
        return;
    }
    // One flag per column for text columns; empty when no PostgreSQL result can be read, and every
    // row then goes through value().
    const QVector<char> texts = PostgresRows::textColumns(q);
    while (q.next()) {
        int r = 0;
        // r receives the row's index inside the result; without a result that row falls back to
        // value().
        PGresult* res = texts.isEmpty() ? nullptr : PostgresRows::result(q, n, &r);
        if (!res) {
            fromValues();
            continue;
        }
        for (int i = 0; i < n; ++i) {
            // Columns that are not text keep the driver's conversion.
            if (!texts[i]) {
                cells[i] = q.value(i).toString();
            } else if (PQgetisnull(res, r, i)) {
                cells[i] = QString();
            } else {
                // As the driver decodes it.
                cells[i] = QString::fromUtf8(PQgetvalue(res, r, i), PQgetlength(res, r, i));
            }
        }
        row(cells.constData(), n);
    }
    // An error raised while stepping through the rows is thrown after the last row is delivered.
    failIfError(q);
}

} // namespace QueryTexts
