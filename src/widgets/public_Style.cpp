#include "public_Style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

TPublic_StyleControl* Public_StyleControl = nullptr;

namespace {

const QString kSong = QStringLiteral("宋体");

// Noto CJK stands in for the Windows fonts the screens were drawn with.
const QStringList kSongStandIns = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Noto Sans CJK TC")};
const QStringList kSansStandIns = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")};

// Every edit control: thin grey border, bold orange 12-pixel 宋体, a navy
// border under focus and pointer, blue-grey when disabled.
const char* const kEditStyle = R"(
QLineEdit, QComboBox, QAbstractSpinBox, QDateEdit, QDateTimeEdit, QTextEdit, QPlainTextEdit {
  border: 1px solid #D5D5D5;
  font-family: "宋体";
  font-size: 12px;
  font-weight: bold;
  color: #FF8000;
  background: white;
  selection-background-color: #316AC5;
  selection-color: white;
}
QComboBox { padding: 1px 4px; }
QLineEdit:hover, QComboBox:hover, QAbstractSpinBox:hover, QTextEdit:hover, QPlainTextEdit:hover,
QLineEdit:focus, QComboBox:focus, QAbstractSpinBox:focus, QTextEdit:focus, QPlainTextEdit:focus {
  border: 1px solid navy;
}
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled, QTextEdit:disabled, QPlainTextEdit:disabled {
  background: #E1E4FD;
  color: #8080C0;
}
QComboBox QAbstractItemView {
  font-family: "宋体";
  font-size: 12px;
  color: black;
  selection-background-color: #316AC5;
  selection-color: white;
}
QPushButton {
  border: 1px solid #7A96C8;
  border-radius: 3px;
  padding: 2px 8px;
  color: black;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #D2E1F6);
}
QPushButton:hover {
  border: 1px solid #FF9A2E;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFF7E0, stop:1 #FFD68A);
}
QPushButton:pressed { background: #FFC060; }
QPushButton:disabled { color: #8080C0; background: #E1E4FD; border-color: #B0B8D8; }
QToolTip { color: black; background: #FFFFE1; border: 1px solid #A0A0A0; }
)";

// Fusion, with long scroll bars painted in pieces. Fusion draws a bar's
// groove, slider and outlines with gradients and translucent lines, which the
// raster engine blends as spans: a span a row for a fill, a span a pixel for
// a line along the bar. A call of more than 95 spans is split over the shared
// thread pool and waited for, which costs far more than the bar itself
// (every grid and tree repaints one or two). Each piece along the bar is
// painted into a small image, so no call reaches that many spans, and copied
// in place. Fusion paints every pixel of the bar opaque first, so a tall bar
// comes out the same to the pixel; on a wide bar the corner pixels where the
// slider's outline turns may come out a shade lighter or darker (the engine
// joins the outline's lines differently when a piece cuts them).
class AppStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        const QRect r = slider ? slider->rect : QRect();
        const bool vertical = r.height() > r.width();
        // Pixels per piece along the bar: a tall piece's fills take a span a
        // row, a wide piece's outline two spans a column; both stay well below
        // the engine's threshold. A thick bar, or a scaled or rotated painter,
        // is left to Fusion.
        const int pieceLength = vertical ? 64 : 32;
        const int length = vertical ? r.height() : r.width();
        const int thickness = vertical ? r.width() : r.height();
        if (control != CC_ScrollBar || !slider || !painter || length <= pieceLength || thickness <= 0 || thickness > 64
            || painter->deviceTransform().type() > QTransform::TxTranslate) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The part of the bar from `along` to `along + size` on its axis.
        auto span = [&](int along, int size) {
            return vertical ? QRect(r.left(), r.top() + along, r.width(), size)
                            : QRect(r.left() + along, r.top(), size, r.height());
        };
        // Each piece draws only the parts that reach into it.
        QStyleOptionSlider part = *slider;
        QList<QPair<SubControl, QRect>> parts;
        for (SubControl sc : {SC_ScrollBarAddLine, SC_ScrollBarSubLine, SC_ScrollBarAddPage, SC_ScrollBarSubPage,
                              SC_ScrollBarFirst, SC_ScrollBarLast, SC_ScrollBarSlider})
            if (slider->subControls & sc)
                parts.append({sc, proxy()->subControlRect(control, slider, sc, widget)});
        QImage piece(span(0, pieceLength).size(), QImage::Format_ARGB32_Premultiplied);
        for (int at = 0; at < length; at += pieceLength) {
            const QRect area = span(at - 1, pieceLength + 2);
            part.subControls = slider->subControls & SC_ScrollBarGroove;
            for (const auto& [sc, rect] : std::as_const(parts))
                if (rect.intersects(area))
                    part.subControls |= sc;
            const QPoint origin = span(at, 1).topLeft();
            piece.fill(Qt::transparent);
            {
                QPainter p(&piece);
                p.setFont(painter->font());
                p.setPen(painter->pen());
                p.setBrush(painter->brush());
                p.setRenderHints(painter->renderHints());
                p.translate(-origin);
                QProxyStyle::drawComplexControl(control, &part, &p, widget);
            }
            const QRect target = span(at, std::min(pieceLength, length - at));
            painter->drawImage(target.topLeft(), piece, target.translated(-origin));
        }
    }
};

struct NamedStyle {
    QString qss;
    bool alternatingRows = false;
};

QString gridQss(const TPublic_StyleControl::GridColors& c, const QString& fontCss)
{
    return QStringLiteral(
               "QTableView, QTreeView { %1 color: %2; background: %3; alternate-background-color: %4;"
               " gridline-color: #C0C8D8; selection-background-color: %5; selection-color: %6; }"
               "QHeaderView { %1 }"
               "QHeaderView::section { %1 color: %2; background: %7; border: 0px; border-right: 1px solid #8CA8D0;"
               " border-bottom: 1px solid #8CA8D0; padding: 2px 4px; }"
               "QTableCornerButton::section { background: %7; border: 0px; }")
        .arg(fontCss, c.text.name(), c.background.name(), c.oddRow.name(), c.selection.name(),
             c.selectionText.name(), c.header.name());
}

const QHash<QString, NamedStyle>& namedStyles()
{
    static const QHash<QString, NamedStyle> styles = [] {
        QHash<QString, NamedStyle> s;
        s.insert(QStringLiteral("cxDefaultEditStyleController1"), {QString::fromUtf8(kEditStyle), false});
        s.insert(QStringLiteral("cxGridTableViewStyleSheet_ZQ"),
                 {gridQss(TPublic_StyleControl::gridColors(QStringLiteral("cxGridTableViewStyleSheet_ZQ")),
                          QStringLiteral("font-family: \"宋体\"; font-size: 12px;")),
                  true});
        {
            const auto c = TPublic_StyleControl::gridColors(QStringLiteral("GridTableViewStyleSheetDevExpress"));
            s.insert(QStringLiteral("GridTableViewStyleSheetDevExpress"),
                     {gridQss(c, QStringLiteral("font-family: \"MS Sans Serif\"; font-size: 8pt;"))
                          + QStringLiteral("QHeaderView::section { font-weight: bold; }"),
                      false});
        }
        s.insert(QStringLiteral("TreeListStyleSheet_ZQ"),
                 {QStringLiteral(
                      "QTreeView { font-family: \"宋体\"; font-size: 12px; background: navy; color: #DAEFEF;"
                      " selection-background-color: yellow; selection-color: black; }"
                      "QTreeView::item:hover { background: yellow; color: black; }"
                      "QTreeView::item:selected { background: yellow; color: black; }"
                      "QHeaderView::section { background: #316AC5; color: white; font-weight: bold;"
                      " border: 0px; padding: 2px 4px; }"),
                  false});
        s.insert(QStringLiteral("dxLayoutStandardLookAndFeel1"), {});
        s.insert(QStringLiteral("dxLayoutOfficeLookAndFeel2"), {});
        s.insert(QStringLiteral("dxLayoutWebLookAndFeel2"),
                 {QStringLiteral("QGroupBox { border: 0px; margin-top: 18px; padding: 3px 3px 0px 3px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 0px; padding: 0px 3px;"
                                 " color: #8080FF; font-weight: bold; }"),
                  false});
        s.insert(QStringLiteral("dxLayoutWebLookAndFeel_BoldFont"),
                 {QStringLiteral("QLabel { font-family: \"宋体\"; font-size: 15px; font-weight: bold; }"
                                 "QLabel:hover { color: #FF8000; }"),
                  false});
        s.insert(QStringLiteral("dxLayoutWebLookAndFeel_withBorder"),
                 {QStringLiteral("QGroupBox { border: 1px solid #8080FF; margin-top: 18px; padding: 3px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 4px; padding: 0px 3px;"
                                 " color: #8080FF; font-weight: bold; }"),
                  false});
        s.insert(QStringLiteral("dxLayoutStandardLookAndFeel_ver"), {});
        s.insert(QStringLiteral("dxLayoutWeb_ReadOnly"),
                 {QStringLiteral("QGroupBox { border: 0px; margin-top: 20px; padding: 0px 1px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 0px; right: 0px; padding: 2px 4px;"
                                 " color: yellow; background: #8080FF; font-family: \"宋体\"; font-size: 12px;"
                                 " font-weight: bold; }"
                                 "QLabel { font-family: \"宋体\"; font-size: 12px; font-weight: bold; }"),
                  false});
        s.insert(QStringLiteral("cxStyle11"), {QStringLiteral("background: #FED547; color: black;"), false});
        return s;
    }();
    return styles;
}

} // namespace

TPublic_StyleControl::TPublic_StyleControl(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Public_StyleControl"));
    installFontSubstitutions();
}

TPublic_StyleControl::~TPublic_StyleControl()
{
    if (Public_StyleControl == this)
        Public_StyleControl = nullptr;
}

void TPublic_StyleControl::installFontSubstitutions()
{
    for (const QString& name : {kSong, QStringLiteral("SimSun"), QStringLiteral("新宋体")})
        QFont::insertSubstitutions(name, kSongStandIns);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), kSansStandIns);
}

void TPublic_StyleControl::installApplicationStyle(QApplication& app)
{
    installFontSubstitutions();
    // The Office-like flat look.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new AppStyle(fusion));
    QPalette pal = app.palette();
    pal.setColor(QPalette::Window, QColor(0xEE, 0xF3, 0xFA));
    pal.setColor(QPalette::Button, QColor(0xE3, 0xEC, 0xF8));
    pal.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    app.setPalette(pal);
    app.setFont(songFont(12));
    app.setStyleSheet(styleSheet(QStringLiteral("cxDefaultEditStyleController1")));
}

QFont TPublic_StyleControl::songFont(int pixelSize, bool bold)
{
    installFontSubstitutions();
    QFont f(kSong);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleHint(QFont::Serif);
    return f;
}

QString TPublic_StyleControl::styleSheet(const QString& name)
{
    return namedStyles().value(name).qss;
}

QStringList TPublic_StyleControl::styleNames()
{
    QStringList names = namedStyles().keys();
    names.sort();
    return names;
}

void TPublic_StyleControl::apply(QWidget* widget, const QString& name)
{
    if (!widget)
        return;
    const auto it = namedStyles().constFind(name);
    if (it == namedStyles().constEnd())
        return;
    QString qss = widget->styleSheet();
    if (!qss.isEmpty())
        qss += QLatin1Char('\n');
    widget->setStyleSheet(qss + it->qss);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        view->setAlternatingRowColors(it->alternatingRows);
}

bool TPublic_StyleControl::alternatingRows(const QString& name) { return namedStyles().value(name).alternatingRows; }

TPublic_StyleControl::GridColors TPublic_StyleControl::gridColors(const QString& name)
{
    GridColors c;
    if (name == QLatin1String("GridTableViewStyleSheetDevExpress")) {
        c.background = QColor(0xD9, 0xEA, 0xF7);
        c.content = QColor(0xD9, 0xEA, 0xF7);
        c.oddRow = QColor(0xD9, 0xEA, 0xF7);
        c.header = QColor(0xDF, 0xF7, 0xE0);
        c.footer = QColor(0xFF, 0xFF, 0xE1);
        c.group = QColor(0xF1, 0xEF, 0xE2);
        c.groupBox = QColor(0xFE, 0xD5, 0x47);
        c.selection = QColor(0x31, 0x6A, 0xC5);
        c.selectionText = Qt::white;
        c.text = Qt::black;
        c.font = QFont(QStringLiteral("MS Sans Serif"));
        c.font.setPointSize(8);
        return c;
    }
    // cxGridTableViewStyleSheet_ZQ, the default.
    c.background = Qt::white;
    c.content = QColor(0xF2, 0xF9, 0xF9);
    c.oddRow = QColor(0xEC, 0xFE, 0xFF);
    c.header = QColor(0xA4, 0xC4, 0xEB);
    c.footer = QColor(0xFF, 0xFF, 0xE1);
    c.group = QColor(0xF1, 0xEF, 0xE2);
    c.groupBox = QColor(0xFE, 0xD5, 0x47);
    c.selection = Qt::yellow;
    c.selectionText = Qt::black;
    c.text = Qt::black;
    c.font = songFont(12);
    return c;
}
