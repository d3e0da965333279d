/*
 * Paints the application's skin in code instead of loading pictures. It makes bar buttons in three
 * states, caption buttons up and down, the banner, the side bar, page, strip and footer
 * backgrounds, a resize grip and tile-style icons. skinFiles pairs each generated button image
 * with its file name: the six texts in three states, plus four caption buttons in two states. The
 * opaque button images repaint the bar gradient or banner colours under their own corners, offset
 * to where they sit, so that they blend with the background. Shared colour constants tie the
 * banner, bar and footer painters together, with sizes such as kBarWidth and kBannerHeight coming
 * from the header.
 */
#include "SkinArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace SkinArt {

namespace {

// The banner runs from kNavyTop to kNavyBottom downward, and paintFooterBottom uses the same pair
// reversed.
const QColor kNavyTop(0x0C, 0x2B, 0x66);
const QColor kNavyBottom(0x1E, 0x59, 0xAE);
// The bar gradient runs left to right across kBarWidth, shared by paintBar and the button
// backgrounds.
const QColor kBarLeft(0xE6, 0xF0, 0xFC);
const QColor kBarRight(0xC6, 0xDA, 0xF3);
const QColor kOrange(0xFF, 0x80, 0x00);
// Where bar buttons sit within the bar: their margins are painted with the
// bar's own colours there.
constexpr int kBarButtonX = 19;

// The size is in pixels, so pictures come out the same at any screen DPI; if the family is absent,
// Qt picks a substitute.
QFont pictureFont(int pixelSize, bool bold = true)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Interpolates linearly in floating-point RGB with t clamped to 0..1; alpha is not mixed, so the
// result is opaque. Example: red 0x0C to 0x1E at t=0.5 gives 21, which is 0x15.
QColor mix(const QColor& a, const QColor& b, double t)
{
    t = qBound(0.0, t, 1.0);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// The gradient starts at -offset, so local x=0 takes the colour the bar has at x=offset; height is
// not used.
QLinearGradient barGradient(int offset, int height)
{
    QLinearGradient g(-offset, 0, kBarWidth - offset, 0);
    g.setColorAt(0, kBarLeft);
    g.setColorAt(1, kBarRight);
    Q_UNUSED(height);
    return g;
}

} // namespace

// double(y) avoids integer division; y past kBannerHeight clamps to the bottom colour through mix.
QColor bannerColorAt(int y)
{
    return mix(kNavyTop, kNavyBottom, double(y) / kBannerHeight);
}

QString barButtonText(int n)
{
    // The array has six entries indexed by n-1; any n outside 1..kBarButtonCount gives an empty
    // string.
    static const char16_t* texts[] = {u"订货单", u"支出管理", u"收支统计", u"单据查询", u"基础资料", u"收据"};
    return n >= 1 && n <= kBarButtonCount ? QString::fromUtf16(texts[n - 1]) : QString();
}

QString barButtonFile(int n, BarState state)
{
    // For example, button 3 in the Hot state becomes "hot3.jpg".
    const char* prefix = state == BarState::Hot ? "hot" : state == BarState::Active ? "active" : "normal";
    return QString::fromLatin1(prefix) + QString::number(n) + QStringLiteral(".jpg");
}

QImage barButton(int n, BarState state)
{
    // The image is opaque RGB32, so its margins are filled with the bar gradient taken from
    // x=kBarButtonX, to match the bar behind it.
    QImage img(kBarButtonWidth, kBarButtonHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(img.rect(), barGradient(kBarButtonX, kBarButtonHeight));

    // The body covers the hot zone (10..140, 10..40).
    const QRectF body(8.5, 8.5, 134, 34);
    QColor top, bottom, border, text;
    switch (state) {
    case BarState::Normal:
        top = QColor(0xFF, 0xFF, 0xFF);
        bottom = QColor(0xD3, 0xE4, 0xF9);
        border = QColor(0x8D, 0xB2, 0xE3);
        text = QColor(0x1A, 0x3C, 0x78);
        break;
    case BarState::Hot:
        top = QColor(0xFF, 0xF8, 0xEA);
        bottom = QColor(0xFF, 0xD4, 0x94);
        border = kOrange;
        text = QColor(0xB8, 0x4C, 0x00);
        break;
    case BarState::Active:
        top = QColor(0x34, 0x72, 0xCC);
        bottom = QColor(0x10, 0x3A, 0x82);
        border = QColor(0x0A, 0x2A, 0x60);
        text = Qt::white;
        break;
    }
    // Soft shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x60, 0x90, 50));
    // The shadow is the body shape moved 2 px right and 3 px down, at low alpha.
    p.drawRoundedRect(body.translated(2, 3), 7, 7);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(border, 1));
    // The body starts at 8.5, so its 1 px border falls on whole pixel rows and columns.
    p.drawRoundedRect(body, 7, 7);
    // Gloss on the upper half.
    QRectF gloss = body.adjusted(2, 2, -2, -body.height() / 2);
    // Inset 2 px and cut to half the body height: the body runs 8.5..42.5 and the gloss
    // 10.5..25.5.
    QLinearGradient gg(gloss.topLeft(), gloss.bottomLeft());
    // Gloss is weaker on the dark Active body: alpha 70 against 150.
    gg.setColorAt(0, QColor(255, 255, 255, state == BarState::Active ? 70 : 150));
    gg.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gg);
    p.drawRoundedRect(gloss, 5, 5);

    // Marker: a round badge with an arrow.
    const QPointF c(body.left() + 20, body.center().y());
    // Hot and Active both use orange; only Normal has a blue badge.
    const QColor badge = state == BarState::Active ? kOrange : state == BarState::Hot ? kOrange : QColor(0x3C, 0x7B, 0xD0);
    p.setBrush(badge);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.2));
    p.drawEllipse(c, 8, 8);
    QPainterPath arrow;
    arrow.moveTo(c + QPointF(-2.5, -4));
    arrow.lineTo(c + QPointF(4, 0));
    arrow.lineTo(c + QPointF(-2.5, 4));
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);

    p.setFont(pictureFont(16));
    // Leaves 34 px on the left for the badge and 6 px on the right.
    const QRectF textRect = body.adjusted(34, 0, -6, 0);
    // Only the Active state gets a dark 1 px drop shadow under its text.
    if (state == BarState::Active) {
        p.setPen(QColor(0, 0, 0, 90));
        p.drawText(textRect.translated(1, 1), Qt::AlignCenter, barButtonText(n));
    }
    p.setPen(text);
    p.drawText(textRect, Qt::AlignCenter, barButtonText(n));
    return img;
}

QString captionButtonFile(int k, bool down)
{
    // For example, (4, true) gives "MenuB4_Down.jpg".
    return QStringLiteral("MenuB") + QString::number(k) + (down ? QStringLiteral("_Down.jpg") : QStringLiteral("_Normal.jpg"));
}

QImage captionButton(int k, bool down)
{
    // Each row is filled with the banner colour at kTop+y, so the square corners outside the
    // rounded button match the banner where the button sits.
    constexpr int kTop = 4;  // where the buttons sit in the banner
    QImage img(kCaptionButtonWidth, kCaptionButtonHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int y = 0; y < img.height(); ++y)
        p.fillRect(0, y, img.width(), 1, bannerColorAt(kTop + y));
    const QRectF r(0.5, 0.5, kCaptionButtonWidth - 1, kCaptionButtonHeight - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (down) {
        // Button 4 turns red when down; the others turn orange.
        const bool exit = k == 4;
        g.setColorAt(0, exit ? QColor(0xF0, 0x60, 0x50) : QColor(0xFF, 0xA8, 0x40));
        g.setColorAt(1, exit ? QColor(0xB8, 0x20, 0x10) : QColor(0xD8, 0x64, 0x00));
    } else {
        g.setColorAt(0, QColor(0x3E, 0x74, 0xC4));
        g.setColorAt(1, QColor(0x17, 0x42, 0x8A));
    }
    p.setBrush(g);
    p.setPen(QPen(QColor(0x9C, 0xC0, 0xF0), 1));
    p.drawRoundedRect(r, 4, 4);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // When down, the glyph shifts half a pixel down and right.
    const QPointF c = r.center() + (down ? QPointF(0.5, 0.5) : QPointF());
    // Button 1 is a "?", 2 is a box with a top line, 3 is a bottom line and 4 is a cross; any
    // other k gets no glyph.
    switch (k) {
    case 1: {
        QFont f = pictureFont(14);
        p.setFont(f);
        p.drawText(r.translated(down ? 0.5 : 0, down ? 0.5 : 0), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 2:
        p.drawRect(QRectF(c.x() - 5, c.y() - 4, 10, 8));
        p.drawLine(QPointF(c.x() - 5, c.y() - 2.5), QPointF(c.x() + 5, c.y() - 2.5));
        break;
    case 3:
        p.drawLine(QPointF(c.x() - 5, c.y() + 4), QPointF(c.x() + 5, c.y() + 4));
        break;
    case 4:
        p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
        p.drawLine(c + QPointF(-4.5, 4.5), c + QPointF(4.5, -4.5));
        break;
    }
    return img;
}

QList<SkinFile> skinFiles()
{
    QList<SkinFile> files;
    // Order: for each text n, the Normal, Hot and Active images, then each caption button down
    // before up.
    for (int n = 1; n <= kBarButtonCount; ++n)
        for (BarState s : {BarState::Normal, BarState::Hot, BarState::Active})
            files.append({barButtonFile(n, s), barButton(n, s)});
    for (int k = 1; k <= 4; ++k)
        for (bool down : {true, false})
            files.append({captionButtonFile(k, down), captionButton(k, down)});
    return files;
}

// target is the device rectangle and x is how far into the banner it starts, so a partial repaint
// draws the matching slice; everything is clipped to target.
void paintBanner(QPainter& p, const QRect& target, int x, int bannerWidth, bool withLogo)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(target);
    QLinearGradient g(0, target.top(), 0, target.top() + kBannerHeight);
    g.setColorAt(0, kNavyTop);
    g.setColorAt(1, kNavyBottom);
    p.fillRect(target, g);
    // Work in banner coordinates.
    p.translate(target.left() - x, target.top());
    // Waves use at least 400 px of width, so a narrow banner keeps their shape.
    const int w = qMax(bannerWidth, 400);
    // Light waves across the whole banner.
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        // Three bands with baselines 70, 88 and 106 and alpha 14, 20 and 26, each filled down to
        // the banner bottom.
        const double base = 70 + i * 18;
        wave.moveTo(0, base);
        wave.cubicTo(w * 0.25, base - 45 + i * 10, w * 0.55, base + 40 - i * 8, w, base - 20);
        wave.lineTo(w, kBannerHeight);
        wave.lineTo(0, kBannerHeight);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 14 + i * 6));
        p.drawPath(wave);
    }
    // A glow behind the logo.
    QRadialGradient glow(QPointF(90, 60), 120);
    // The glow is centred at (90, 60) in banner coordinates, so it scrolls with x.
    glow.setColorAt(0, QColor(0x6F, 0xA8, 0xF0, 90));
    glow.setColorAt(1, QColor(0x6F, 0xA8, 0xF0, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(90, 60), 120, 120);
    // A thin light rule along the bottom edge.
    p.fillRect(QRect(0, kBannerHeight - 3, w, 1), QColor(0x8F, 0xC0, 0xF5));
    // Under a 1 px light line at kBannerHeight-3, the last two rows are dark.
    p.fillRect(QRect(0, kBannerHeight - 2, w, 2), QColor(0x0A, 0x24, 0x55));

    if (withLogo) {
        // Emblem.
        const QRectF emblem(22, 34, 46, 46);
        // The emblem fades from light orange at the top left to dark orange at the bottom right.
        QLinearGradient eg(emblem.topLeft(), emblem.bottomRight());
        eg.setColorAt(0, QColor(0xFF, 0xB0, 0x40));
        eg.setColorAt(1, QColor(0xE0, 0x60, 0x00));
        p.setBrush(eg);
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        p.drawRoundedRect(emblem, 11, 11);
        p.setPen(Qt::white);
        p.setFont(pictureFont(30));
        p.drawText(emblem, Qt::AlignCenter, QStringLiteral("K"));
        // Product name.
        QFont name = pictureFont(30);
        name.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        p.setFont(name);
        // The dark copy is drawn 1 px down and right before the white one, as a shadow.
        p.setPen(QColor(0, 0, 0, 90));
        p.drawText(QRectF(79, 29, 160, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvora"));
        p.setPen(Qt::white);
        p.drawText(QRectF(78, 28, 160, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvora"));
        p.setFont(pictureFont(14, false));
        p.setPen(QColor(0xBF, 0xE3, 0xFF));
        p.drawText(QRectF(80, 66, 150, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("单机版"));
    }
    p.restore();
}

void paintBar(QPainter& p, const QRect& target)
{
    p.save();
    // The offset -target.left() starts the gradient at target.left(), so the bar colours line up
    // with barButton's offset kBarButtonX.
    p.fillRect(target, barGradient(-target.left(), target.height()));
    // A 1 px border is painted over the rightmost column of target.
    p.fillRect(QRect(target.right(), target.top(), 1, target.height()), QColor(0x8D, 0xB2, 0xE3));
    p.restore();
}

void paintPageArea(QPainter& p, const QRect& target)
{
    p.save();
    QLinearGradient g(target.topLeft(), target.bottomLeft());
    g.setColorAt(0, QColor(0xD6, 0xE5, 0xF8));
    g.setColorAt(1, QColor(0xC2, 0xD7, 0xF2));
    p.fillRect(target, g);
    p.restore();
}

void paintRightStrip(QPainter& p, const QRect& target)
{
    p.save();
    QLinearGradient g(target.topLeft(), target.topRight());
    g.setColorAt(0, QColor(0xC2, 0xD7, 0xF2));
    g.setColorAt(1, QColor(0xE6, 0xF0, 0xFC));
    p.fillRect(target, g);
    p.restore();
}

void paintFooterTop(QPainter& p, const QRect& target)
{
    p.save();
    QLinearGradient g(target.topLeft(), target.bottomLeft());
    g.setColorAt(0, QColor(0xC2, 0xD7, 0xF2));
    g.setColorAt(1, QColor(0x9C, 0xBC, 0xE6));
    p.fillRect(target, g);
    // A 1 px border line runs along the top edge.
    p.fillRect(QRect(target.left(), target.top(), target.width(), 1), QColor(0x8D, 0xB2, 0xE3));
    p.restore();
}

void paintFooterBottom(QPainter& p, const QRect& target)
{
    p.save();
    QLinearGradient g(target.topLeft(), target.bottomLeft());
    g.setColorAt(0, kNavyBottom);
    g.setColorAt(1, kNavyTop);
    p.fillRect(target, g);
    // A 2 px light line on top echoes the banner's bottom rule.
    p.fillRect(QRect(target.left(), target.top(), target.width(), 2), QColor(0x8F, 0xC0, 0xF5));
    p.restore();
}

QImage resizeGrip()
{
    // The grip is transparent apart from its dots.
    QImage img(31, 27, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col <= row; ++col) {
            // Row r holds r+1 dots spaced 6 px apart, 10 in all, forming a triangle against the
            // bottom right: row 0 is (27,23) and row 3 runs from (9,23) to (27,5).
            const QPointF c(27 - (row - col) * 6, 23 - col * 6);
            p.setBrush(QColor(0, 0, 0, 90));
            // Each dot has a dark copy 0.8 px down and right under it.
            p.drawEllipse(c + QPointF(0.8, 0.8), 1.7, 1.7);
            p.setBrush(QColor(0xD8, 0xE8, 0xFF));
            p.drawEllipse(c, 1.7, 1.7);
        }
    return img;
}

QImage launcherIcon(const QString& glyph, const QColor& color)
{
    QImage img(kLauncherSize, kLauncherSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The 46 px tile sits at (3,2), leaving room for its shadow, which is offset 1 px right and 2
    // px down.
    const QRectF tile(3, 2, 46, 46);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(tile.translated(1, 2), 10, 10);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    // The colour is lightened at the top and darkened at the bottom, with the border darker still.
    g.setColorAt(0, color.lighter(135));
    g.setColorAt(1, color.darker(115));
    p.setBrush(g);
    p.setPen(QPen(color.darker(140), 1));
    p.drawRoundedRect(tile, 10, 10);
    QLinearGradient gloss(tile.topLeft(), QPointF(tile.left(), tile.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    // The gloss covers the upper half of the tile, inset 2 px.
    p.drawRoundedRect(tile.adjusted(2, 2, -2, -tile.height() / 2), 8, 8);
    p.setFont(pictureFont(24));
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(tile.translated(1, 1), Qt::AlignCenter, glyph);
    p.setPen(Qt::white);
    p.drawText(tile, Qt::AlignCenter, glyph);
    return img;
}

QImage menuIcon(const QString& glyph, const QColor& color)
{
    // A 16 px rounded tile with the glyph centred in white, without the shadow or gloss that
    // launcherIcon adds.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF tile(0.5, 0.5, 15, 15);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, color.lighter(130));
    g.setColorAt(1, color.darker(110));
    p.setBrush(g);
    p.setPen(QPen(color.darker(140), 1));
    p.drawRoundedRect(tile, 3.5, 3.5);
    p.setFont(pictureFont(11));
    p.setPen(Qt::white);
    p.drawText(tile, Qt::AlignCenter, glyph);
    return img;
}

QImage settingGlyph()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xF8, 0xFF));
    // Eight 3.2×4 teeth every 45°, each reaching from radius 7.5 inward; the 5.2 disc covers their
    // inner ends and a navy 2.2 hub marks the centre.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        p.drawRect(QRectF(-1.6, -7.5, 3.2, 4));
        p.restore();
    }
    p.drawEllipse(c, 5.2, 5.2);
    p.setBrush(QColor(0x1E, 0x59, 0xAE));
    p.drawEllipse(c, 2.2, 2.2);
    return img;
}

QImage helpGlyph()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xF8, 0xFF));
    // A light disc of radius 7.2 carries a navy "?" centred on the 16 px square.
    p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
    p.setPen(QColor(0x1E, 0x59, 0xAE));
    p.setFont(pictureFont(12));
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return img;
}

} // namespace SkinArt
