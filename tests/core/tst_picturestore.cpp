/*
 * Tests a picture store and the picture helpers it relies on. A goods code becomes a file name
 * only when it stays inside the store's folder. Pictures read from disk or memory keep their bytes
 * and are written as JPEG, and pictures whose header declares too many pixels are refused. Writes
 * go through a prepared replacement that only takes effect on commit(). Helpers build a
 * four-colour image, read files back and walk JPEG segment headers, so frame type and colour
 * components can be checked without a decoder.
 */
#include "AppError.h"
#include "JpegFile.h"
#include "PictureStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Goods picture files: decoding and encoding, names confined to the folder,
// replacement by rename.
class tst_PictureStore : public QObject {
    Q_OBJECT

    static QImage quadrants()
    {
        // The 64 x 48 image is split at x 32 and y 24 into four flat colours, so single pixels can
        // be checked after lossy JPEG round trips: (8, 8) lies in the red quarter and (56, 40) in
        // the yellow one.
        QImage img(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, x < 32 ? (y < 24 ? qRgb(220, 30, 30) : qRgb(30, 200, 40))
                                          : (y < 24 ? qRgb(30, 40, 220) : qRgb(240, 240, 40)));
        return img;
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file gives an empty array, so the comparison that uses it fails
        // instead of the test stopping.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The start-of-frame markers and the component count of the first one.
    static QList<int> frameMarkers(const QByteArray& jpeg, int* components)
    {
        QList<int> out;
        // Offset 2 skips the start-of-image marker; the walk ends at the first byte that is not
        // 0xFF or when fewer than four bytes remain for a marker and length.
        int i = 2;
        while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
            const int marker = uchar(jpeg[i + 1]);
            const int len = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
            // In the JPEG standard, markers C0 to CF are frame headers, except C4, C8 and CC,
            // which are not frames.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (out.isEmpty() && components)
                    *components = uchar(jpeg[i + 9]);
                out << marker;
            }
            // Entropy-coded data after the start of scan has no segment lengths to follow.
            if (marker == 0xDA)
                break;  // image data follows
            // The big-endian length counts its own two bytes but not the marker, hence 2 + len.
            i += 2 + len;
        }
        return out;
    }

    static bool near(QRgb a, QRgb b)
    {
        // Each channel may differ by at most 15, which absorbs JPEG loss on flat areas yet still
        // tells the four quadrant colours apart.
        return qAbs(qRed(a) - qRed(b)) < 16 && qAbs(qGreen(a) - qGreen(b)) < 16 && qAbs(qBlue(a) - qBlue(b)) < 16;
    }

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");  // the picture name, empty when refused
        QTest::newRow("goods code") << "SP00000001" << "SP00000001.jpg";
        QTest::newRow("blanks around are trimmed") << "  SP7 " << "SP7.jpg";
        QTest::newRow("Chinese code") << "门锁-01" << "门锁-01.jpg";
        // Every refused row holds a slash, a backslash, a drive colon, a double dot or a control
        // character, or is blank after trimming.
        QTest::newRow("climbs out") << "../x" << "";
        QTest::newRow("climbs out, Windows style") << "..\\x" << "";
        QTest::newRow("subfolder") << "a/b" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("drive") << "C:x" << "";
        QTest::newRow("dots inside") << "a..b" << "";
        QTest::newRow("control character") << QString("a\nb") << "";
        QTest::newRow("tab inside") << QString("a\tb") << "";
        QTest::newRow("empty") << "   " << "";
    }
    void names()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(PictureStore::nameForCode(code), name);
        // A blank code has no raw name worth trying, so only nameForCode is checked for it.
        if (code.trimmed().isEmpty())
            return;
        QTemporaryDir dir;
        const PictureStore store(dir.path() + "/pics/");
        // The name is built by hand rather than taken from nameForCode, so filePath and prepare
        // meet the unsafe name themselves.
        const QString raw = code.trimmed() + ".jpg";
        const QString path = store.filePath(raw);
        if (name.isEmpty()) {
            QVERIFY(path.isEmpty());
            // prepare must throw before creating the pics folder or any temporary file, as the
            // empty listing below shows.
            QVERIFY_THROWS_EXCEPTION(AppError, store.prepare(raw, "data"));
            // Nothing is written anywhere under the temporary folder.
            QDir d(dir.path());
            QCOMPARE(d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        } else {
            // Accepted names resolve under the pics folder in cleanPath form.
            QCOMPARE(path, QDir::cleanPath(dir.path() + "/pics/" + name));
        }
    }

    // A bitmap goes to disk as a baseline colour JPEG of quality 90; a JPEG
    // goes to disk as its own bytes.
    void roundTrip()
    {
        QTemporaryDir dir;
        // Pic/Goods does not exist yet, so the write below succeeds only if the store creates both
        // folders.
        const PictureStore store(dir.path() + "/Pic/Goods/");

        const QString bmpPath = dir.filePath("in.bmp");
        QVERIFY(quadrants().save(bmpPath, "BMP"));
        const Picture bmp = Picture::fromFile(bmpPath);
        QCOMPARE(bmp.kind, Picture::Kind::Bitmap);
        // jpegData() of a bitmap is its re-encoded JPEG; nothing reaches the target until
        // commit().
        store.prepare("SP1.jpg", bmp.jpegData())->commit();
        const QByteArray written = read(store.filePath("SP1.jpg"));
        QVERIFY(written.startsWith("\xFF\xD8\xFF"));
        int components = 0;
        // Exactly one SOF0 frame means baseline, and 3 components means colour rather than
        // greyscale.
        QCOMPARE(frameMarkers(written, &components), QList<int>{0xC0});  // baseline, not progressive
        QCOMPARE(components, 3);
        // Byte equality with encode at quality 90 pins the quality used for bitmaps.
        QCOMPARE(written, JpegFile::encode(quadrants(), 90));
        const QImage back = JpegFile::decode(written);
        QCOMPARE(back.size(), QSize(64, 48));
        QVERIFY(near(back.pixel(8, 8), qRgb(220, 30, 30)));
        QVERIFY(near(back.pixel(56, 40), qRgb(240, 240, 40)));

        // Quality 55 differs from the store's 90, so the byte comparison below shows the JPEG was
        // copied, not re-encoded.
        const QByteArray jpeg = JpegFile::encode(quadrants(), 55);
        QFile f(dir.filePath("in.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
        f.close();
        const Picture pic = Picture::fromFile(dir.filePath("in.jpg"));
        QCOMPARE(pic.kind, Picture::Kind::Jpeg);
        QCOMPARE(pic.image.size(), QSize(64, 48));
        store.prepare("SP2.jpg", pic.jpegData())->commit();
        QCOMPARE(read(store.filePath("SP2.jpg")), jpeg);

        // Neither kind: no picture, and the reason.
        QFile t(dir.filePath("note.jpg"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("not a picture at all");
        t.close();
        QString error;
        // The optional error text names the file that could not be read.
        QVERIFY(Picture::fromFile(dir.filePath("note.jpg"), &error).isNull());
        QVERIFY(error.contains("note.jpg"));
        QVERIFY(Picture::fromFile(dir.filePath("missing.jpg"), &error).isNull());
        // Reading a missing name gives a null picture rather than an exception.
        QVERIFY(store.read("missing.jpg").isNull());
    }

    // The old file stays until commit(); a dropped replacement leaves no
    // trace.
    // A picture whose header claims 20000 x 20000 pixels in a few hundred
    // bytes is refused before anything is decompressed.
    void hugeDeclaredSizeIsRefused()
    {
        QByteArray jpeg = JpegFile::encode(quadrants(), 90);
        int sof = 2;
        // Segments are walked from offset 2 up to SOF0, which roundTrip shows the encoder writes.
        while (!(uchar(jpeg[sof]) == 0xFF && uchar(jpeg[sof + 1]) == 0xC0))
            sof += 2 + ((uchar(jpeg[sof + 2]) << 8) | uchar(jpeg[sof + 3]));
        // SOF0: length(2) precision(1) height(2) width(2)
        for (int at : {sof + 5, sof + 7}) {
            // Offsets 5 and 7 past the marker hold the big-endian height and width; 20000 in both
            // claims 400 million pixels.
            jpeg[at] = char(20000 >> 8);
            jpeg[at + 1] = char(20000 & 0xFF);
        }
        // The file stays tiny, so the refusal rests on the header alone.
        QVERIFY(jpeg.size() < 2000);
        QCOMPARE(JpegFile::declaredSize(jpeg), QSize(20000, 20000));
        QVERIFY(JpegFile::decode(jpeg).isNull());

        QString error;
        const Picture p = Picture::fromData(jpeg, &error);
        QVERIFY(p.isNull());
        // tooLarge tells this refusal apart from data that is not a picture.
        QVERIFY(p.tooLarge);
        QCOMPARE(error, QStringLiteral("图片太大（20000 × 20000 像素），只能使用不超过 5000 万像素的图片。"));

        // The same for a bitmap header (width at 18, height at 22); Qt itself
        // refuses more than 16384 x 16384.
        QByteArray bmp;
        {
            QBuffer b(&bmp);
            b.open(QIODevice::WriteOnly);
            quadrants().save(&b, "BMP");
        }
        // BMP stores width and height as little-endian 32-bit values; 10000 per side is under Qt's
        // own limit, so this refusal comes from the declared pixel count.
        for (int at : {18, 22}) {
            const quint32 v = 10000;
            for (int i = 0; i < 4; ++i)
                bmp[at + i] = char((v >> (8 * i)) & 0xFF);
        }
        QVERIFY(Picture::fromData(bmp, &error).tooLarge);
        QCOMPARE(error, QStringLiteral("图片太大（10000 × 10000 像素），只能使用不超过 5000 万像素的图片。"));

        QTemporaryDir dir;
        QFile f(dir.filePath("huge.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
        f.close();
        QVERIFY(Picture::fromFile(f.fileName(), &error).isNull());
        // A read from a file adds its own context before the size message, hence endsWith.
        QVERIFY2(error.endsWith(QStringLiteral("图片太大（20000 × 20000 像素），只能使用不超过 5000 万像素的图片。")),
                 qPrintable(error));
    }

    // Previews are decoded reduced (by libjpeg for JPEG, by the reader for
    // bitmaps), no smaller than needed to fill the preview; the file's bytes
    // stay whole.
    void previewsDecodeReduced_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QSize>("decoded");
        // An empty preview size asks for no reduction.
        QTest::newRow("jpeg full") << "jpeg" << QSize() << QSize(800, 600);
        // JPEG reduction uses the smallest of 1/1, 1/2, 1/4 and 1/8 that is no smaller than the
        // image fitted into the box: 400 x 150 fits as 200 x 150, exactly 1/4; 300 x 300 fits as
        // 300 x 225, so 1/2 (400 x 300).
        QTest::newRow("jpeg 1/8") << "jpeg" << QSize(100, 75) << QSize(100, 75);
        QTest::newRow("jpeg 1/4, wide box") << "jpeg" << QSize(400, 150) << QSize(200, 150);
        QTest::newRow("jpeg 1/2") << "jpeg" << QSize(300, 300) << QSize(400, 300);
        QTest::newRow("jpeg box larger") << "jpeg" << QSize(1024, 768) << QSize(800, 600);
        QTest::newRow("bmp full") << "bmp" << QSize() << QSize(800, 600);
        // Bitmaps are scaled by the reader to the fitted size itself: 800 x 600 in 100 x 100 gives
        // 100 x 75.
        QTest::newRow("bmp fitted") << "bmp" << QSize(100, 100) << QSize(100, 75);
    }
    void previewsDecodeReduced()
    {
        QFETCH(QString, format);
        QFETCH(QSize, preview);
        QFETCH(QSize, decoded);
        const QImage big = quadrants().scaled(800, 600);
        QByteArray data;
        if (format == "jpeg") {
            data = JpegFile::encode(big, 90);
        } else {
            QBuffer b(&data);
            b.open(QIODevice::WriteOnly);
            big.save(&b, "BMP");
        }
        const Picture p = Picture::fromData(data, nullptr, preview);
        QVERIFY(!p.isNull());
        QCOMPARE(p.image.size(), decoded);
        // reduced is set only when the decoded size is not the full 800 x 600.
        QCOMPARE(p.reduced, decoded != QSize(800, 600));
        QCOMPARE(p.bytes, data);
        // Top left stays red, bottom right yellow.
        QVERIFY(near(p.image.pixel(2, 2), qRgb(220, 30, 30)));
        QVERIFY(near(p.image.pixel(decoded.width() - 3, decoded.height() - 3), qRgb(240, 240, 40)));
        // Saved, the picture is whole.
        QCOMPARE(JpegFile::decode(p.jpegData()).size(), QSize(800, 600));
    }

    void replacement()
    {
        QTemporaryDir dir;
        const PictureStore store(dir.path() + "/");
        // The store takes any bytes; "old" is not a picture and is still written.
        store.prepare("SP1.jpg", "old")->commit();
        {
            auto r = store.prepare("SP1.jpg", "new");
            QCOMPARE(read(store.filePath("SP1.jpg")), QByteArray("old"));
        }
        // The replacement was dropped without commit(), so the old bytes remain.
        QCOMPARE(read(store.filePath("SP1.jpg")), QByteArray("old"));
        // Hidden files are listed too, so a leftover temporary file would show here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"SP1.jpg"});
        auto r = store.prepare("SP1.jpg", "new");
        r->commit();
        QCOMPARE(read(store.filePath("SP1.jpg")), QByteArray("new"));

        // remove reports true once the file is absent, whether or not it existed.
        QVERIFY(store.remove("SP1.jpg"));
        QVERIFY(!store.exists("SP1.jpg"));
        QVERIFY(store.remove("SP1.jpg"));     // a missing file is no error
        // A refused name also gives true, without touching any file.
        QVERIFY(store.remove("../outside"));  // a refused name touches nothing
    }
};

QTEST_MAIN(tst_PictureStore)
#include "tst_picturestore.moc"
