/*
 * Reads a ZIP archive whole into memory by walking its central directory, the entry list at the
 * end of the file. Deflated entries are inflated with zlib, and stored entries are copied as they
 * are.
 */
#include "ZipReader.h"

#include <QFile>
#include <QtEndian>
#include <zlib.h>

namespace {
quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

QByteArray inflateRaw(const QByteArray& in, quint32 size)
{
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream zs{};
    // A negative window size selects raw deflate data, with no zlib header or trailer, which is
    // how ZIP entries hold it.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    // Inflation is done in one Z_FINISH call into a buffer of exactly the recorded size. Data that
    // needs more room, or a cut-off stream, gives an empty result.
    return rc == Z_STREAM_END ? out : QByteArray();
}
}

QMap<QString, QByteArray> readZip(const QString& path)
{
    QMap<QString, QByteArray> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray z = f.readAll();
    // End of central directory: the last "PK\5\6".
    const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > z.size())
        return entries;
    // In the 22-byte end record, offset 10 holds the total entry count and offset 16 the start of
    // the central directory.
    const quint16 count = u16(z, eocd + 10);
    qsizetype at = u32(z, eocd + 16);
    for (int i = 0; i < count && at + 46 <= z.size(); ++i) {
        if (u32(z, at) != 0x02014b50)
            break;
        const quint16 method = u16(z, at + 10);
        const quint32 csize = u32(z, at + 20), usize = u32(z, at + 24);
        const quint16 nlen = u16(z, at + 28), xlen = u16(z, at + 30), clen = u16(z, at + 32);
        const quint32 local = u32(z, at + 42);
        const QString name = QString::fromUtf8(z.mid(at + 46, nlen));
        at += 46 + nlen + xlen + clen;
        // A local header has 30 fixed bytes, followed by its own name and extra field. Their
        // lengths can differ from the central copy, so they are read from the local header at
        // offsets 26 and 28.
        if (local + 30 > quint64(z.size()))
            break;
        const qsizetype data = local + 30 + u16(z, local + 26) + u16(z, local + 28);
        const QByteArray raw = z.mid(data, csize);
        // Method 0 means stored, and any other method is treated as deflate. A later entry with
        // the same name replaces an earlier one.
        entries.insert(name, method == 0 ? raw : inflateRaw(raw, usize));
    }
    return entries;
}
