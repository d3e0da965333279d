/*
 * Loads JPEG and BMP pictures and keeps picture files in one folder. Picture::fromData tells the
 * format by its first bytes and reads the declared size without decoding. It refuses a picture
 * over JpegFile::kMaxPixels, then decodes it, scaled down when a preview size is given.
 * PictureStore passes every name through isPlainName and filePath before touching the disk.
 * prepare writes through a QSaveFile that Replacement either commits or discards.
 */
#include "PictureStore.h"

#include "AppError.h"
#include "JpegFile.h"
#include "Public_unit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {

bool looksLikeJpeg(const QByteArray& d)
{
    // A JPEG starts with the SOI marker FF D8, followed by the FF of the next marker.
    return d.size() > 3 && uchar(d[0]) == 0xFF && uchar(d[1]) == 0xD8 && uchar(d[2]) == 0xFF;
}

// A BMP begins with its 14-byte file header, whose signature is "BM".
bool looksLikeBmp(const QByteArray& d) { return d.size() > 14 && d.startsWith("BM"); }

} // namespace

Picture Picture::fromData(const QByteArray& data, QString* error, const QSize& preview)
{
    Picture p;
    QSize declared;
    QBuffer buf;
    // The buffer and reader live for the whole function, so the BMP reader that read the size is
    // reused for decoding below.
    QImageReader bmpReader;
    if (looksLikeJpeg(data)) {
        declared = JpegFile::declaredSize(data);
    } else if (looksLikeBmp(data)) {
        buf.setData(data);
        bmpReader.setDevice(&buf);
        bmpReader.setFormat("bmp");
        declared = bmpReader.size();
    }
    // The product is taken in 64 bits: 50000 × 50000 = 2.5e9 would overflow int. An unreadable
    // declared size skips this check.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > JpegFile::kMaxPixels) {
        if (error)
            *error = QStringLiteral("图片太大（%1 × %2 像素），只能使用不超过 %3 万像素的图片。")
                         .arg(declared.width())
                         .arg(declared.height())
                         .arg(JpegFile::kMaxPixels / 10000);
        p.tooLarge = true;
        return p;
    }
    // A JPEG is decoded even when no size could be read; a failed decode leaves a null image and
    // Kind::None.
    if (looksLikeJpeg(data)) {
        p.image = JpegFile::decode(data, preview);
        if (!p.image.isNull())
            p.kind = Kind::Jpeg;
    } else if (declared.isValid()) {
        // For example, a declared size of 4000×3000 with a 400×400 preview fits to 400×300, so the
        // reader decodes at that size. A preview that is larger than the picture never scales it
        // up.
        const QSize fit = declared.scaled(preview, Qt::KeepAspectRatio);
        if (!preview.isEmpty() && fit.width() < declared.width())
            bmpReader.setScaledSize(fit);
        p.image = bmpReader.read();
        if (!p.image.isNull())
            p.kind = Kind::Bitmap;
    }
    // Drops any image left over, so a null picture carries neither an image nor bytes.
    if (p.kind == Kind::None) {
        p.image = QImage();
    } else {
        p.bytes = data;
        p.reduced = p.image.size() != declared;
    }
    return p;
}

Picture Picture::fromFile(const QString& path, QString* error, const QSize& preview)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开图片文件“%1”：%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return Picture();
    }
    QString why;
    Picture p = fromData(f.readAll(), &why, preview);
    // An empty `why` means the data was not recognised; a refusal for size brings its own message.
    if (p.isNull() && error)
        *error = why.isEmpty() ? QStringLiteral("“%1”不是可以识别的图片文件（只能打开 JPEG 和 BMP 图片）。")
                                     .arg(QDir::toNativeSeparators(path))
                               : QStringLiteral("“%1”：%2").arg(QDir::toNativeSeparators(path), why);
    return p;
}

QByteArray Picture::jpegData() const
{
    switch (kind) {
    case Kind::Jpeg:
        return bytes;
    case Kind::Bitmap:
        // A preview holds fewer pixels than the file: encode the whole picture.
        return JpegFile::encode(reduced ? fromData(bytes).image : image, 90);
    case Kind::None:
        break;
    }
    return QByteArray();
}

// ---------------------------------------------------------------------------

PictureStore::PictureStore() : PictureStore(PictureFolder) {}

PictureStore::PictureStore(const QString& folder) : m_folder(folder) {}

bool PictureStore::isPlainName(const QString& name)
{
    // A name is refused when it has ".." anywhere, so "a..b" is refused too. 255 is the longest
    // name accepted.
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        // Both slash styles and the drive colon are refused on every platform.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString PictureStore::nameForCode(const QString& code)
{
    // For example, " A01 " gives "A01.jpg", and "A/01" gives an empty name.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QString name = trimmed + QStringLiteral(".jpg");
    return isPlainName(name) ? name : QString();
}

QString PictureStore::filePath(const QString& name) const
{
    // With no folder set, no name has a path.
    if (m_folder.isEmpty() || !isPlainName(name))
        return QString();
    // The folder is cleaned and made absolute in the same form as the path, so the check below
    // compares like with like.
    const QString dir = QDir::cleanPath(QDir(m_folder).absolutePath());
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + name);
    // Belt and braces: the file lies directly in the folder.
    if (QFileInfo(path).absolutePath() != dir)
        return QString();
    return path;
}

bool PictureStore::exists(const QString& name) const
{
    const QString path = filePath(name);
    // isFile is false for a directory of that name.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

Picture PictureStore::read(const QString& name, QString* error, const QSize& preview) const
{
    const QString path = filePath(name);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("图片文件名“%1”无效。").arg(name);
        return Picture();
    }
    return Picture::fromFile(path, error, preview);
}

PictureStore::Replacement::~Replacement()
{
    // Still set only when commit() was never called, so the temporary file is thrown away and the
    // old file stays.
    if (m_file)
        m_file->cancelWriting();
}

void PictureStore::Replacement::commit()
{
    if (!m_file)
        return;
    // Moved out first: commit is tried once, and the destructor no longer touches the file,
    // whatever the outcome.
    std::unique_ptr<QSaveFile> f = std::move(m_file);
    if (!f->commit())
        throw AppError(QStringLiteral("图片文件“%1”保存失败：%2").arg(QDir::toNativeSeparators(m_path), f->errorString()));
}

std::unique_ptr<PictureStore::Replacement> PictureStore::prepare(const QString& name, const QByteArray& data) const
{
    const QString path = filePath(name);
    if (path.isEmpty())
        throw AppError(QStringLiteral("图片文件名“%1”无效，图片没有保存。").arg(name));
    if (data.isEmpty())
        throw AppError(QStringLiteral("没有可以保存的图片数据。"));
    const QString dir = QFileInfo(path).absolutePath();
    // The folder may not exist yet on first save.
    if (!QDir().mkpath(dir))
        throw AppError(QStringLiteral("不能创建图片文件夹“%1”。").arg(QDir::toNativeSeparators(dir)));
    std::unique_ptr<Replacement> r(new Replacement);
    r->m_path = path;
    r->m_file = std::make_unique<QSaveFile>(path);
    // A short write counts as a failure. On a throw, r's destructor cancels the temporary file.
    if (!r->m_file->open(QIODevice::WriteOnly) || r->m_file->write(data) != data.size()) {
        const QString why = r->m_file->errorString();
        throw AppError(QStringLiteral("图片文件“%1”保存失败：%2").arg(QDir::toNativeSeparators(path), why));
    }
    return r;
}

bool PictureStore::remove(const QString& name) const
{
    const QString path = filePath(name);
    if (path.isEmpty())
        return true;
    QFileInfo fi(path);
    // QFileInfo::exists follows links and is false for a dangling one, which is still deleted
    // here.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    // A directory or other non-file entry under that name is left in place and reported as a
    // failure.
    if (!fi.isFile() && !fi.isSymLink())
        return false;
    return QFile::remove(path);
}
