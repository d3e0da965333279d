// Draws the main window's skin pictures into a folder (resources/Resource):
//   kelvora_skin DIR
#include "JpegFile.h"
#include "SkinArt.h"
#include "public_Style.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Switches to the offscreen platform when QT_QPA_PLATFORM is unset or empty, so pictures can
    // be drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after QGuiApplication is built, which removes Qt's own options from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvora_skin DIR\n");
        return 2;
    }
    TPublic_StyleControl::installFontSubstitutions();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    for (const SkinArt::SkinFile& f : SkinArt::skinFiles()) {
        const QString path = QDir(dir).filePath(f.name);
        // Quality 95; the first failed write ends with status 1, leaving earlier files in place.
        if (!JpegFile::write(f.image, path, 95)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
