#pragma once
#include <QColor>
#include <QImage>
#include <QString>

class QPainter;
class QRect;

// The main window's pictures, drawn in code. The skin files in the program's
// Resource folder are made from these by tools/make_skin; the window draws
// the rest (and its default look) itself.
namespace SkinArt {

enum class BarState { Normal = 1, Hot = 2, Active = 3 };

constexpr int kBannerHeight = 134;
constexpr int kBannerLeftWidth = 238;
constexpr int kBannerRightWidth = 79;
constexpr int kBarWidth = 201;
constexpr int kRightStripWidth = 30;
constexpr int kFooterTopHeight = 42;
constexpr int kFooterBottomHeight = 75;
constexpr int kBarButtonWidth = 158;
constexpr int kBarButtonHeight = 55;
constexpr int kCaptionButtonWidth = 25;
constexpr int kCaptionButtonHeight = 21;
constexpr int kLauncherSize = 52;
constexpr int kBarButtonCount = 6;

// Text on bar button n (1..6).
QString barButtonText(int n);
// "normal1.jpg", "hot3.jpg", "active6.jpg".
QString barButtonFile(int n, BarState state);
QImage barButton(int n, BarState state);

// Caption button k: 1 help, 2 maximise or restore, 3 minimise, 4 exit.
QString captionButtonFile(int k, bool down);  // "MenuB1_Down.jpg", "MenuB1_Normal.jpg"
QImage captionButton(int k, bool down);

// Every skin file name with its picture.
struct SkinFile {
    QString name;
    QImage image;
};
QList<SkinFile> skinFiles();

// Parts that the window paints at its own size. `x` is where the painted
// part starts within the whole banner (the banner is painted as one piece).
void paintBanner(QPainter& p, const QRect& target, int x, int bannerWidth, bool withLogo);
void paintBar(QPainter& p, const QRect& target);
void paintPageArea(QPainter& p, const QRect& target);
void paintRightStrip(QPainter& p, const QRect& target);
void paintFooterTop(QPainter& p, const QRect& target);
void paintFooterBottom(QPainter& p, const QRect& target);
QImage resizeGrip();

// A launcher picture: a coloured tile with one character.
QImage launcherIcon(const QString& glyph, const QColor& color);
// A 16 x 16 menu picture in the same look.
QImage menuIcon(const QString& glyph, const QColor& color);
// Small glyphs of the banner buttons.
QImage settingGlyph();
QImage helpGlyph();

QColor bannerColorAt(int y);

} // namespace SkinArt
