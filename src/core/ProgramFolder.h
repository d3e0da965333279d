#pragma once
#include <QString>

// The program folder: the folder of the executable, or the folder that the
// variable KELVORA_HOME names. Always ends with '/'.
namespace ProgramFolder {
QString path();
// For tests and tools that work on another folder.
void setPath(const QString& folder);

// A relative path from the settings or a database row, resolved under the
// program folder. '\' separators are read as '/'. Throws AppError for an empty
// path, an absolute one or one that climbs out with "..".
QString resolveRelative(const QString& relative);
}
