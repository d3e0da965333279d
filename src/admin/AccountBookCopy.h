#pragma once
#include "Public_unit.h"

#include <QSqlDatabase>
#include <QString>

// Making a new account book from an existing one: the file is a consistent
// copy of the source book (SQLite VACUUM INTO), never a plain file copy, and
// never overwrites a file. Errors are AppError (DbError for the engine's)
// with the message for the user.
namespace AccountBookCopy {

// A new book named `name` from the book whose AccountBook.FilePath is
// `sourceFilePath` (as stored, relative to the program folder). Draws the
// next DatabaseName on the connected book (it stays used when a later step
// fails), copies the source file to a temporary file in db/ and renames it
// to db/<DatabaseName>.db once complete, and adds the book's
// row to `systemDb`. After a failure nothing is left behind except the drawn
// number: the new file is removed, and no row is written.
TAccountBook create(const QSqlDatabase& systemDb, const QString& name, const QString& description,
                    const QString& sourceFilePath);

// Removes the temporary files of new books whose copy was cut off (a
// program that ended during the copy) from `folder`; a copy that another
// program is still making stays.
void removeStaleCopies(const QString& folder);

// Copies the SQLite database `sourceFile` (opened read-only) into
// `targetFile`, which must be missing or empty.
void copyDatabase(const QString& sourceFile, const QString& targetFile);

} // namespace AccountBookCopy
