#pragma once
#include <QImage>
#include <QSize>
#include <QString>

// JPEG files read and written through libjpeg.
namespace JpegFile {
// The most pixels a picture may declare to be decoded (a picture's header can
// claim far more than its file holds).
inline constexpr qint64 kMaxPixels = 50'000'000;

// The size that the header of the JPEG data declares, read without
// decompressing; an invalid size when there is no readable header.
QSize declaredSize(const QByteArray& data);

// The picture in `path`; a null image when the file is missing, not a
// readable JPEG or larger than kMaxPixels.
QImage read(const QString& path);
QImage decode(const QByteArray& data);
// Decoded at a reduced scale (1/2, 1/4 or 1/8, done by libjpeg while
// decoding) as long as the result still covers `atLeast`; full size when
// `atLeast` is empty.
QImage decode(const QByteArray& data, const QSize& atLeast);
// The bytes of `image` as a baseline colour JPEG of `quality` (1..100), with
// the image's resolution when `keepDensity`; empty on failure.
QByteArray encode(const QImage& image, int quality, bool keepDensity = false);
// Writes `image` as a colour JPEG of `quality` (1..100); false on failure.
bool write(const QImage& image, const QString& path, int quality);
}
