#include "AppError.h"
#include "JpegFile.h"
#include "PictureStore.h"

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
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The start-of-frame markers and the component count of the first one.
    static QList<int> frameMarkers(const QByteArray& jpeg, int* components)
    {
        QList<int> out;
        int i = 2;
        while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
            const int marker = uchar(jpeg[i + 1]);
            const int len = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (out.isEmpty() && components)
                    *components = uchar(jpeg[i + 9]);
                out << marker;
            }
            if (marker == 0xDA)
                break;  // image data follows
            i += 2 + len;
        }
        return out;
    }

    static bool near(QRgb a, QRgb b)
    {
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
        if (code.trimmed().isEmpty())
            return;
        QTemporaryDir dir;
        const PictureStore store(dir.path() + "/pics/");
        const QString raw = code.trimmed() + ".jpg";
        const QString path = store.filePath(raw);
        if (name.isEmpty()) {
            QVERIFY(path.isEmpty());
            QVERIFY_THROWS_EXCEPTION(AppError, store.prepare(raw, "data"));
            // Nothing is written anywhere under the temporary folder.
            QDir d(dir.path());
            QCOMPARE(d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        } else {
            QCOMPARE(path, QDir::cleanPath(dir.path() + "/pics/" + name));
        }
    }

    // A bitmap goes to disk as a baseline colour JPEG of quality 90; a JPEG
    // goes to disk as its own bytes.
    void roundTrip()
    {
        QTemporaryDir dir;
        const PictureStore store(dir.path() + "/Pic/Goods/");

        const QString bmpPath = dir.filePath("in.bmp");
        QVERIFY(quadrants().save(bmpPath, "BMP"));
        const Picture bmp = Picture::fromFile(bmpPath);
        QCOMPARE(bmp.kind, Picture::Kind::Bitmap);
        store.prepare("SP1.jpg", bmp.jpegData())->commit();
        const QByteArray written = read(store.filePath("SP1.jpg"));
        QVERIFY(written.startsWith("\xFF\xD8\xFF"));
        int components = 0;
        QCOMPARE(frameMarkers(written, &components), QList<int>{0xC0});  // baseline, not progressive
        QCOMPARE(components, 3);
        QCOMPARE(written, JpegFile::encode(quadrants(), 90));
        const QImage back = JpegFile::decode(written);
        QCOMPARE(back.size(), QSize(64, 48));
        QVERIFY(near(back.pixel(8, 8), qRgb(220, 30, 30)));
        QVERIFY(near(back.pixel(56, 40), qRgb(240, 240, 40)));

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
        QVERIFY(Picture::fromFile(dir.filePath("note.jpg"), &error).isNull());
        QVERIFY(error.contains("note.jpg"));
        QVERIFY(Picture::fromFile(dir.filePath("missing.jpg"), &error).isNull());
        QVERIFY(store.read("missing.jpg").isNull());
    }

    // The old file stays until commit(); a dropped replacement leaves no
    // trace.
    void replacement()
    {
        QTemporaryDir dir;
        const PictureStore store(dir.path() + "/");
        store.prepare("SP1.jpg", "old")->commit();
        {
            auto r = store.prepare("SP1.jpg", "new");
            QCOMPARE(read(store.filePath("SP1.jpg")), QByteArray("old"));
        }
        QCOMPARE(read(store.filePath("SP1.jpg")), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"SP1.jpg"});
        auto r = store.prepare("SP1.jpg", "new");
        r->commit();
        QCOMPARE(read(store.filePath("SP1.jpg")), QByteArray("new"));

        QVERIFY(store.remove("SP1.jpg"));
        QVERIFY(!store.exists("SP1.jpg"));
        QVERIFY(store.remove("SP1.jpg"));     // a missing file is no error
        QVERIFY(store.remove("../outside"));  // a refused name touches nothing
    }
};

QTEST_MAIN(tst_PictureStore)
#include "tst_picturestore.moc"
