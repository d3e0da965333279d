/*
 * Lays out a report screen: a left panel with two optional date boxes and a start button, set in a
 * horizontal splitter beside the preview frame. It also provides the date helpers that subclasses
 * use to build their statements. Subclasses add their own captioned controls through addPanelRow,
 * which inserts them at the position the constructor records after the date rows. InDatePieces
 * reads the earliest and latest days of the given date columns, cuts the range with DatePieces,
 * and attaches one statement per piece to the statement for the whole range.
 */
#include "StatisticsScreen.h"
#include "DateRange.h"
#include "Guard.h"

#include "Database.h"
#include "OptionalDateEdit.h"
#include "Public_data_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSplitter>
#include <QVBoxLayout>

TStatisticsScreen::TStatisticsScreen(const QString& objectName, const QString& caption, QWidget* parent)
    : TReportScreen(objectName, caption, parent)
{
    Report_Previwe_Frame1->keepsReadColumnsOnly = true;
    Report_Previwe_Frame1->readsBeside = true;
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumWidth(170);
    m_panelLayout = new QVBoxLayout(Panel1);
    m_panelLayout->setContentsMargins(10, 12, 10, 12);
    m_panelLayout->setSpacing(6);

    auto* heading = new QLabel(QStringLiteral("统计时间段:"), Panel1);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_panelLayout->addWidget(heading);

    // Each row pairs a caption with an OptionalDateEdit, which becomes the caption's buddy and
    // takes the row's spare width through stretch 1. The edit is returned so that the member can
    // keep it.
    auto dateRow = [&](const QString& label, const char* name) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* l = new QLabel(label, Panel1);
        auto* edit = new OptionalDateEdit(Panel1);
        edit->setObjectName(QString::fromLatin1(name));
        l->setBuddy(edit);
        row->addWidget(l);
        row->addWidget(edit, 1);
        m_panelLayout->addLayout(row);
        return edit;
    };
    cxDateEdit_ShipDate_From = dateRow(QStringLiteral("从"), "cxDateEdit_ShipDate_From");
    cxDateEdit_ShipDate_To = dateRow(QStringLiteral("到"), "cxDateEdit_ShipDate_To");
    m_panelLayout->addSpacing(6);
    // This is the panel index just after the date rows and their spacing. addPanelRow inserts
    // there, so added rows sit between the dates and the button.
    m_insertAt = m_panelLayout->count();

    cxButton1 = new QPushButton(QStringLiteral("开始统计"), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setMinimumHeight(30);
    cxButton1->setAutoDefault(false);
    Guard::connect(cxButton1, &QPushButton::clicked, this, &TStatisticsScreen::cxButton1Click);
    m_panelLayout->addSpacing(6);
    m_panelLayout->addWidget(cxButton1);
    m_panelLayout->addStretch(1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Report_Previwe_Frame1);
    // Only the preview grows with the window, the panel cannot be collapsed, and 200 and 900 are
    // the starting widths.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setCollapsible(0, false);
    Splitter1->setSizes({200, 900});

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Splitter1);
}

void TStatisticsScreen::addPanelRow(const QString& caption, QWidget* control)
{
    auto* l = new QLabel(caption, Panel1);
    l->setBuddy(control);
    // Advancing m_insertAt by two per call puts each new caption and control below the ones added
    // before, with the caption above its control.
    m_panelLayout->insertWidget(m_insertAt++, l);
    m_panelLayout->insertWidget(m_insertAt++, control);
}

DateRange TStatisticsScreen::Range() const
{
    return DateRange(cxDateEdit_ShipDate_From->date(), cxDateEdit_ShipDate_To->date());
}

QString TStatisticsScreen::PeriodText(const DateRange& range)
{
    const QString f = range.from().toString(QStringLiteral("yyyy-MM-dd"));
    const QString t = range.to().toString(QStringLiteral("yyyy-MM-dd"));
    if (range.from().isValid() && range.to().isValid())
        return f + QStringLiteral(" 至 ") + t;
    if (range.from().isValid())
        return f + QStringLiteral(" 起");
    if (range.to().isValid())
        return QStringLiteral("截至 ") + t;
    return QStringLiteral("全部日期");
}

QList<DateRange> TStatisticsScreen::DatePieces(const DateRange& range, const QDate& first, const QDate& last,
                                               int firstDays, int growth)
{
    // Pieces start at the later of the data's first day and the range's start, and end at the
    // earlier of the data's last day and the range's end. An invalid date on either side lets the
    // other one decide.
    QDate start = first;
    if (range.from().isValid() && (!start.isValid() || range.from() > start))
        start = range.from();
    QDate end = last;
    if (range.to().isValid() && (!end.isValid() || range.to() < end))
        end = range.to();
    QList<DateRange> pieces;
    QDate from = range.from();
    if (start.isValid() && end.isValid()) {
        // With 31 first days and growth 4, cuts fall at start+31, start+155 (31+124) and start+651
        // (155+496), and each piece ends the day before the next cut. Growth below 2 is raised to
        // 2 and first days below 1 are raised to 1, so the loop always advances. It stops at the
        // first cut past the end or at an invalid date. Without both a start and an end, the range
        // comes back as one piece.
        qint64 days = qMax(1, firstDays);
        // Each cut is the first day of the next piece.
        for (QDate cut = start.addDays(days); cut.isValid() && cut <= end; days *= qMax(2, growth), cut = cut.addDays(days)) {
            // The first piece keeps range.from(), even when it is open, so the pieces together
            // still cover the whole range.
            pieces << DateRange(from, cut.addDays(-1));
            from = cut;
        }
    }
    pieces << DateRange(from, range.to());
    return pieces;
}

ReportStatement TStatisticsScreen::InDatePieces(const std::function<ReportStatement(const DateRange&)>& statement,
                                                const DateRange& range,
                                                const QList<std::pair<const char*, const char*>>& dated) const
{
    ReportStatement whole = statement(range);
    // On connections other than PostgreSQL, pieces are made only while piecesOnSqlite is true;
    // otherwise the whole statement is returned with no pieces.
    if (!piecesOnSqlite && !Database::isPostgres(TDataModule1::ADOConnection_Main()))
        return whole;
    // A single SELECT returns each pair's minimum and maximum as two adjacent columns, so two
    // pairs give four columns, which are read below in steps of two.
    QStringList ends;
    for (const auto& [table, column] : dated)
        ends << QStringLiteral("(SELECT MIN(%2) FROM %1), (SELECT MAX(%2) FROM %1)")
                    .arg(QLatin1String(table), QLatin1String(column));
    QSqlQuery q = Database::exec(TDataModule1::ADOConnection_Main(), QStringLiteral("SELECT ") + ends.join(", "));
    QDate first, last;
    if (q.next()) {
        // The earliest valid minimum and the latest valid maximum over all pairs become first and
        // last. Values that dayOf turns into invalid dates are skipped.
        for (int i = 0; i + 1 < q.record().count(); i += 2) {
            const QDate low = dayOf(q.value(i));
            const QDate high = dayOf(q.value(i + 1));
            if (low.isValid() && (!first.isValid() || low < first))
                first = low;
            if (high.isValid() && (!last.isValid() || high > last))
                last = high;
        }
    }
    const QList<DateRange> pieces = DatePieces(range, first, last, firstPieceDays, pieceGrowth);
    // A single piece would only repeat the whole statement, so pieces are attached only when there
    // are two or more.
    if (pieces.size() > 1)
        for (const DateRange& piece : pieces) {
            const ReportStatement st = statement(piece);
            whole.pieces << StatementPiece{st.sql, st.values};
        }
    return whole;
}
