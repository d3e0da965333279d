/*
 * Wraps libjpeg for decoding and encoding in memory, with QFile and QSaveFile used for the calls
 * that take a path. Each helper sets up its own error manager. Its error_exit jumps back to that
 * helper's setjmp, which destroys the libjpeg object and returns false, and its emit_message drops
 * warnings. read goes through decode to decodeInto, which refuses pictures over kMaxPixels before
 * allocating and converts every output format to RGB32. encode converts to RGB888 for encodeInto,
 * then copies and frees the buffer libjpeg filled; write saves encode's bytes atomically.
 */
#include "JpegFile.h"

#include <QFile>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// libjpeg reports errors by a jump back here instead of ending the process.
struct JpegError {
    // Must stay the first member: jpegErrorExit casts the error manager pointer back to the whole
    // struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process. It never returns.
void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Swallows libjpeg's warnings and trace messages.
void jpegQuiet(j_common_ptr, int) {}

// The declared size; false when the header cannot be read.
bool readHeader(const QByteArray& data, int* width, int* height)
{
    // Reads only as far as the header. width and height are set only on success.
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    *width = int(cinfo.image_width);
    *height = int(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// No C++ object with a destructor lives between setjmp and longjmp.
bool decodeInto(const QByteArray& data, QImage* out, int fitWidth, int fitHeight)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Checked against the declared size before jpeg_start_decompress allocates anything for the
    // picture. The product is taken in 64 bits so that large dimensions cannot overflow.
    if (qint64(cinfo.image_width) * qint64(cinfo.image_height) > JpegFile::kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The largest reduction that still covers the wanted size.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    if (fitWidth > 0 && fitHeight > 0) {
        // Tries 1/8, then 1/4, then 1/2, and keeps the first whose rounded-up size reaches the
        // wanted width or the wanted height. For example, 4000x3000 wanted at 300x300 is 500x375
        // at 1/8, so scale_denom becomes 8. When no reduction reaches either side, decoding stays
        // at full size.
        for (unsigned d = 8; d > 1; d /= 2) {
            if ((cinfo.image_width + d - 1) / d >= JDIMENSION(fitWidth)
                || (cinfo.image_height + d - 1) / d >= JDIMENSION(fitHeight)) {
                cinfo.scale_denom = d;
                break;
            }
        }
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Any colour space other than CMYK or YCCK is requested as RGB.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    // A null image means Qt could not allocate the output.
    if (out->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const int comps = cinfo.output_components;
    // One row buffer from libjpeg's image pool, released by jpeg_finish_decompress or
    // jpeg_destroy_decompress. Nothing here needs freeing after a longjmp.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * JDIMENSION(comps), 1);
    // Adobe writes CMYK inverted.
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, row, 1);
        auto* dst = reinterpret_cast<QRgb*>(out->scanLine(y));
        const JSAMPLE* src = row[0];
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, src += comps) {
            if (comps == 1) {
                dst[x] = qRgb(src[0], src[0], src[0]);
            } else if (comps == 3) {
                dst[x] = qRgb(src[0], src[1], src[2]);
            } else {
                // Plain CMYK samples are ink amounts, so they are flipped first. Each channel is
                // then scaled by the remaining black: inverted c=55 with k=255 gives red
                // 55*255/255 = 55.
                int c = src[0], m = src[1], yy = src[2], k = src[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                dst[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool encodeInto(const QImage& rgb, unsigned char** buffer, unsigned long* size, int quality, int dpcmX,
                int dpcmY)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    // Format_RGB888 has three bytes per pixel, matching input_components 3 and JCS_RGB, so each
    // scanline is handed over directly.
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Only when both densities are positive; otherwise libjpeg's defaults stay.
    if (dpcmX > 0 && dpcmY > 0) {
        cinfo.density_unit = 2; // dots per cm
        cinfo.X_density = UINT16(dpcmX);
        cinfo.Y_density = UINT16(dpcmY);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The const_cast only satisfies libjpeg's signature; the rows are read, not written.
        JSAMPROW rowPtr = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

namespace JpegFile {

QSize declaredSize(const QByteArray& data)
{
    int w = 0, h = 0;
    if (data.isEmpty() || !readHeader(data, &w, &h))
        return QSize();
    return QSize(w, h);
}

QImage decode(const QByteArray& data) { return decode(data, QSize()); }

QImage decode(const QByteArray& data, const QSize& atLeast)
{
    QImage img;
    // An empty atLeast, with either side zero or less, passes 0x0, which keeps full size.
    const int w = atLeast.isEmpty() ? 0 : atLeast.width();
    const int h = atLeast.isEmpty() ? 0 : atLeast.height();
    if (data.isEmpty() || !decodeInto(data, &img, w, h))
        return QImage();
    return img;
}

QImage read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    return decode(f.readAll());
}

QByteArray encode(const QImage& image, int quality, bool keepDensity)
{
    if (image.isNull())
        return QByteArray();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Dots per metre divided by 100 gives dots per cm: 3780 becomes 37.8, rounded to 38.
    const int dpcmX = keepDensity ? qRound(image.dotsPerMeterX() / 100.0) : 0;
    const int dpcmY = keepDensity ? qRound(image.dotsPerMeterY() / 100.0) : 0;
    const bool ok = encodeInto(rgb, &buffer, &size, qBound(1, quality, 100), dpcmX, dpcmY);
    QByteArray data;
    if (ok)
        data = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    // jpeg_mem_dest allocates the buffer with malloc, so it is freed here whether encoding
    // succeeded or not.
    std::free(buffer);
    return data;
}

bool write(const QImage& image, const QString& path, int quality)
{
    const QByteArray data = encode(image, quality);
    if (data.isEmpty())
        return false;
    // The file at path is replaced only if commit succeeds. An early return discards the temporary
    // file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return false;
    return out.commit();
}

} // namespace JpegFile
