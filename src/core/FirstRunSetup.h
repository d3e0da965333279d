#pragma once
#include <QString>
#include <functional>

// Prepares a program folder for its first run: the system database, a first
// account book and config.ini, each only when it is missing. Nothing that
// exists is overwritten.
namespace FirstRunSetup {

struct Result {
    bool createdSystemDatabase = false;
    bool createdBook = false;
    QString bookPath; // relative to the program folder
};

// `askPassword` is called once, only when a book has to be created, and
// gives the first password of the built-in super user.
Result ensure(const QString& programFolder, const std::function<QString()>& askPassword);

// Creates the schema in an empty server database (the server back end),
// using the SQL_SERVER settings of config.ini. Refused when the database
// already holds a book.
void initServerBook(const QString& programFolder, const std::function<QString()>& askPassword);

// Writes the [SQL_SERVER] section of the folder's config.ini: the server as
// given, the database, user and password in their stored (scrambled) form.
// The file is left readable by its owner only. Throws AppError when a value
// cannot be stored.
void writeServerSettings(const QString& programFolder, const QString& server, const QString& database,
                         const QString& user, const QByteArray& password);

// Creates a fresh book file at `filePath` (refused when it exists).
void createBookFile(const QString& filePath, const QString& adminPassword);

} // namespace FirstRunSetup
