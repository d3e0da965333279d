#pragma once
#include <QImage>
#include <QString>

// JPEG files read and written through libjpeg.
namespace JpegFile {
// The picture in `path`; a null image when the file is missing or not a
// readable JPEG.
QImage read(const QString& path);
QImage decode(const QByteArray& data);
// `image` as baseline colour JPEG data of `quality` (1..100); empty on failure.
QByteArray encode(const QImage& image, int quality);
// Writes `image` as a colour JPEG of `quality` (1..100); false on failure.
bool write(const QImage& image, const QString& path, int quality);
}
