#pragma once
#include "ReportExpression.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

// A font as a template names it; families of the original layouts (宋体,
// MS Sans Serif, ...) are substituted when the font is made (ReportFonts).
struct ReportFontSpec {
    QString family = QStringLiteral("宋体");
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    bool operator==(const ReportFontSpec&) const = default;
};

// Border sides of a text or rectangle.
enum ReportFrameSide : quint8 { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// The values of one data row as a print handler sees them.
class ReportRow {
public:
    virtual ~ReportRow() = default;
    virtual QVariant value(const QString& field) const = 0;
};

struct ReportItem {
    enum Kind { Text, Line, Rect, Image };
    // How a text's height follows its content when the band can grow.
    enum Stretch { Fixed, Grow, ToBandBottom };

    Kind kind = Text;
    QRectF rect;  // mm, relative to the band; a line runs from topLeft to bottomRight
    // Text
    ReportText text;
    ReportFontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    double padding = 0;  // mm inside the frame
    Stretch stretch = Fixed;
    // Lines, frames and rectangles
    quint8 frame = 0;
    double lineWidth = 0.2;  // mm
    QColor lineColor = Qt::black;
    QColor fill;  // invalid: none
    // Image
    QImage image;
    bool keepAspect = true;
    // A print handler that may replace the text about to be printed.
    std::function<QString(const QString& text, const ReportRow& row)> onPrint;
};

struct ReportBand {
    bool present = false;
    double height = 0;  // mm
    bool canGrow = false;
    QList<ReportItem> items;
};

struct ReportGroup {
    QString keySource;
    ReportExprPtr key;
    ReportBand header;
    ReportBand footer;
};

struct ReportPageSpec {
    QSizeF size{210, 297};  // mm, portrait
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};
    int columns = 1;
    double columnGap = 0;

    QSizeF pageSize() const { return landscape ? size.transposed() : size; }
    double columnWidth() const;
};

// A report layout: the page, the bands and their items. Loaded from the
// versioned JSON files in the program's Report folder, or built in code.
class ReportTemplate {
public:
    static constexpr const char* kFormat = "kelvora-report";
    static constexpr int kVersion = 1;

    QString path;   // where it was loaded from (for messages)
    QString title;
    ReportPageSpec page;
    ReportFontSpec font{QStringLiteral("宋体"), 9};

    ReportBand titleBand;
    ReportBand pageHeader;
    ReportBand columnHeader;  // repeated on every page
    QList<ReportGroup> groups;  // outermost first
    ReportBand detail;
    ReportBand summary;
    ReportBand pageFooter;

    // Throws ReportError naming the file: missing, unreadable or broken.
    static ReportTemplate load(const QString& path);
    // `path` only names the source in messages and resolves image files.
    static ReportTemplate fromJson(const QByteArray& json, const QString& path);

    // Everything the expressions refer to.
    ReportRefs refs() const;
    // The fields of the expressions by number (lower-case names), numbered
    // by resolveFields() when the template is read.
    QStringList fieldSlots;
    void resolveFields();
};
