#pragma once
#include "ReportTemplate.h"

#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// The rows a report is prepared from: a copy of the query's result.
class ReportDataSet {
public:
    ReportDataSet() = default;
    ReportDataSet(QStringList fields, QList<QVariantList> rows);
    // Reads every row of an executed query; numeric columns keep exact decimals.
    static ReportDataSet fromQuery(QSqlQuery& query);

    const QStringList& fields() const { return m_fields; }
    int rowCount() const { return int(m_rows.size()); }
    // -1 when there is no such field; names compare without regard to letter case.
    int fieldIndex(const QString& name) const;
    QVariant raw(int row, int column) const { return m_rows.at(row).value(column); }
    ReportValue value(int row, int column) const;

private:
    QStringList m_fields;
    QList<bool> m_numeric;
    QList<QVariantList> m_rows;
};

// One thing drawn on a prepared page, placed in millimetres.
struct PreparedItem {
    enum Kind : quint8 { Text, Line, Rect, Image };
    Kind kind = Text;
    QRectF rect;  // a line runs from topLeft to bottomRight
    QString text;
    ReportFontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    double padding = 0;
    quint8 frame = 0;
    double lineWidth = 0.2;
    QColor lineColor = Qt::black;
    QColor fill;
    QImage image;
    bool keepAspect = true;
    // The text is one number (exports write it as a number).
    bool hasNumber = false;
    double number = 0;
};

struct PreparedPage {
    QSizeF size{210, 297};  // mm
    QList<PreparedItem> items;
};

// A report laid out into pages: what the preview shows, the printer prints
// and the exports write. Saved as a prepared-report file (.rmp), a versioned
// format of this program.
class PreparedReport {
public:
    QString title;
    QList<PreparedPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    int pageCount() const { return int(pages.size()); }

    // Throws ReportError when the file cannot be written.
    void save(const QString& path) const;
    // Throws ReportError when the file cannot be read or is not a prepared
    // report of this program.
    static PreparedReport load(const QString& path);
};
