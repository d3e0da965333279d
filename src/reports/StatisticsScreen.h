#pragma once
#include "DateRange.h"
#include "ReportScreen.h"

#include <functional>
#include <utility>

class OptionalDateEdit;
class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;

// A statistics screen: a left panel with the date range and the button
// "开始统计", a splitter, and the preview frame. Nothing is shown before
// the first run; each run replaces the report.
class TStatisticsScreen : public TReportScreen {
    Q_OBJECT
public:
    QWidget* Panel1 = nullptr;
    OptionalDateEdit* cxDateEdit_ShipDate_From = nullptr;
    OptionalDateEdit* cxDateEdit_ShipDate_To = nullptr;
    QPushButton* cxButton1 = nullptr;  // 开始统计
    QSplitter* Splitter1 = nullptr;

    // The days of the two boxes; an empty box leaves that end open.
    DateRange Range() const;
    // The range as the report's heading shows it.
    static QString PeriodText(const DateRange& range);

    // Builds the statement from the inputs, runs it and shows the report.
    virtual bool LoadReport() = 0;

    // A statement read in date pieces: the first covers this many days,
    // each next one `pieceGrowth` times the days of the one before. A
    // sorted piece's rows come once all are sorted; the next piece is
    // sorted while the one before is laid out. Each piece costs the engine
    // a statement (on PostgreSQL a hash of the quotations): a small first
    // piece for page 1, then a few growing ones.
    int firstPieceDays = 31;
    int pieceGrowth = 4;
    // False where SQLite reads the statement's rows in their order as it
    // goes (no sort): there it runs whole, as a piece costs more than it saves.
    bool piecesOnSqlite = true;
    // `range` cut into consecutive pieces from `first` to `last` (the days
    // the rows lie in; pieces begin at the range's start when it is later,
    // and end at its end when it is earlier): the first piece keeps the
    // range's start, open or not, the last its end, so that together they
    // are the range. One piece when no cut falls inside.
    static QList<DateRange> DatePieces(const DateRange& range, const QDate& first, const QDate& last,
                                       int firstDays, int growth);
    // `statement(range)` with its pieces: `statement` of each of the range's
    // date pieces, between the first and the last day of `dated` (table and
    // date column pairs, read from their indexes). Throws DbError.
    ReportStatement InDatePieces(const std::function<ReportStatement(const DateRange&)>& statement,
                                 const DateRange& range,
                                 const QList<std::pair<const char*, const char*>>& dated) const;

public slots:
    void cxButton1Click() { LoadReport(); }

protected:
    TStatisticsScreen(const QString& objectName, const QString& caption, QWidget* parent);
    // Adds a captioned control to the panel, above the button.
    void addPanelRow(const QString& caption, QWidget* control);

private:
    QVBoxLayout* m_panelLayout = nullptr;
    int m_insertAt = 0;
};
