#pragma once
#include <QImage>
#include <QString>

// JPEG files read and written through libjpeg.
namespace JpegFile {
// The picture in `path`; a null image when the file is missing or not a
// readable JPEG.
QImage read(const QString& path);
QImage decode(const QByteArray& data);
// The bytes of `image` as a baseline colour JPEG of `quality` (1..100), with
// the image's resolution when `keepDensity`; empty on failure.
QByteArray encode(const QImage& image, int quality, bool keepDensity = false);
// Writes `image` as a colour JPEG of `quality` (1..100); false on failure.
bool write(const QImage& image, const QString& path, int quality);
}
