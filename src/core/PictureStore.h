#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

class QSaveFile;

// A picture loaded from a file or from memory: the decoded image and the
// bytes it came from. JPEG data is decoded through libjpeg, BMP data by Qt.
struct Picture {
    enum class Kind { None, Jpeg, Bitmap };
    Kind kind = Kind::None;
    QImage image;
    QByteArray bytes;  // the file's own bytes

    bool reduced = false;   // `image` was decoded at a reduced scale
    bool tooLarge = false;  // refused: it declares more than JpegFile::kMaxPixels

    bool isNull() const { return kind == Kind::None; }

    // A null picture when the data is neither a readable JPEG nor a BMP, or
    // when it declares more than JpegFile::kMaxPixels pixels (refused before
    // anything is decompressed); `error` then says why. With `preview`, the
    // image is decoded only as large as it takes to fill that size.
    static Picture fromData(const QByteArray& data, QString* error = nullptr, const QSize& preview = QSize());
    // A null picture when the file cannot be read; `error` then says why.
    static Picture fromFile(const QString& path, QString* error = nullptr, const QSize& preview = QSize());

    // The data of a goods picture file: a JPEG as its own bytes, a bitmap
    // as a baseline colour JPEG of quality 90. Empty for no picture.
    QByteArray jpegData() const;
};

// The goods picture files: one file per goods record in the picture folder,
// named by the record's PicturePath. A name is a plain file name inside the
// folder; a name with a path separator, "..", a drive colon or a control
// character is refused, so no name reaches a file outside the folder.
class PictureStore {
public:
    // The folder of the session (PictureFolder).
    PictureStore();
    explicit PictureStore(const QString& folder);

    QString folder() const { return m_folder; }

    static bool isPlainName(const QString& name);
    // The picture name of a goods code: the trimmed code + ".jpg"; empty
    // when the code cannot name a file in the folder.
    static QString nameForCode(const QString& code);

    // The full path of a picture; empty when the name is refused.
    QString filePath(const QString& name) const;
    bool exists(const QString& name) const;
    Picture read(const QString& name, QString* error = nullptr, const QSize& preview = QSize()) const;

    // A new content for a picture file, written to a temporary file in the
    // folder. commit() puts it in place of the old file (a rename); a
    // replacement that is dropped without commit() leaves the old file as
    // it was and removes the temporary one.
    class Replacement {
    public:
        ~Replacement();
        // Throws AppError when the file cannot be put in place.
        void commit();
        QString filePath() const { return m_path; }

    private:
        friend class PictureStore;
        Replacement() = default;
        std::unique_ptr<QSaveFile> m_file;
        QString m_path;
    };
    // Throws AppError when the name is refused or the data cannot be written.
    std::unique_ptr<Replacement> prepare(const QString& name, const QByteArray& data) const;

    // Deletes a picture file. A missing file or a refused name changes
    // nothing; false only when an existing file could not be deleted.
    bool remove(const QString& name) const;

private:
    QString m_folder;
};
