#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

// Reads every entry of a ZIP file (stored or deflated) into memory; for
// tests that look inside .xlsx files. Empty map when the file is not a ZIP.
QMap<QString, QByteArray> readZip(const QString& path);
