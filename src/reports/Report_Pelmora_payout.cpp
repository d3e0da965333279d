/*
 * Lists payouts by subject and remark. The screen adds a subject combo box and an editable remark
 * combo box to its panel, and closing the subject popup refills the remark list through Remarks.
 * LoadReport reads both texts, builds Statement for each date piece through InDatePieces and shows
 * the rows with the period, subject and remark as parameters. SubjectCode maps the subject text to
 * the stored code, and the all entry turns a filter off.
 */
#include "Report_Pelmora_payout.h"
#include "Guard.h"

#include "AppError.h"
#include "Database.h"
#include "Public_data_model.h"
#include "ScreenOpener.h"
#include "SqlDialect.h"

#include <QLineEdit>

TReport_Pelmora_payout_Frm* Report_Pelmora_payout_Frm = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Pelmora_payout_Frm"),
                                                [] { return new TReport_Pelmora_payout_Frm; });

const QString kAll = QStringLiteral("全部");

// The text of a LIKE pattern that matches `text` literally (escape '!').
QString likeLiteral(const QString& text)
{
    // Each '!', '%' or '_' gets a '!' before it; for example 10%_off becomes 10!%!_off, which LIKE
    // with ESCAPE '!' matches as written.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('!');
        out += c;
    }
    return out;
}

} // namespace

void PayoutSubjectComboBox::showPopup()
{
    m_popupShown = true;
    QComboBox::showPopup();
}

void PayoutSubjectComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // A hidePopup without a prior showPopup, or a second one for the same popup, returns here
    // without emitting.
    if (!m_popupShown)
        return;
    m_popupShown = false;
    emit popupClosed();
}

TReport_Pelmora_payout_Frm::TReport_Pelmora_payout_Frm(QWidget* parent)
    : TStatisticsScreen(QStringLiteral("Report_Pelmora_payout_Frm"), QStringLiteral("支出统计"), parent)
{
    Report_Pelmora_payout_Frm = this;

    cxComboBox_payout_type = new PayoutSubjectComboBox(Panel1);
    cxComboBox_payout_type->setObjectName(QStringLiteral("cxComboBox_payout_type"));
    // The four subjects after the all entry must keep the order of SubjectCode's list, since their
    // position there is the stored code.
    cxComboBox_payout_type->addItems({kAll, QStringLiteral("运输费"), QStringLiteral("工资"), QStringLiteral("日杂费"),
                                      QStringLiteral("汇款")});
    cxComboBox_payout_type->setCurrentIndex(0);
    addPanelRow(QStringLiteral("支出类型:"), cxComboBox_payout_type);

    cxComboBox_Remark = new QComboBox(Panel1);
    cxComboBox_Remark->setObjectName(QStringLiteral("cxComboBox_Remark"));
    cxComboBox_Remark->setEditable(true);
    // NoInsert keeps typed remarks out of the list, while the typed text is still the filter that
    // LoadReport reads.
    cxComboBox_Remark->setInsertPolicy(QComboBox::NoInsert);
    cxComboBox_Remark->setEditText(kAll);
    addPanelRow(QStringLiteral("支出备注:"), cxComboBox_Remark);

    Guard::connect(cxComboBox_payout_type, &PayoutSubjectComboBox::popupClosed, this,
            &TReport_Pelmora_payout_Frm::cxComboBox_payout_typePropertiesCloseUp);
}

TReport_Pelmora_payout_Frm::~TReport_Pelmora_payout_Frm()
{
    if (Report_Pelmora_payout_Frm == this)
        Report_Pelmora_payout_Frm = nullptr;
}

QString TReport_Pelmora_payout_Frm::SubjectCode(const QString& subjectText)
{
    static const QStringList subjects{QStringLiteral("运输费"), QStringLiteral("工资"), QStringLiteral("日杂费"),
                                      QStringLiteral("汇款")};
    // The position in the list is the code: 运输费 gives "0" and 汇款 gives "3". The all entry or any
    // other text gives an empty code, which means no subject filter.
    const int i = int(subjects.indexOf(subjectText));
    return i < 0 ? QString() : QString::number(i);
}

ReportStatement TReport_Pelmora_payout_Frm::Statement(const DateRange& range, const QString& subjectText,
                                                      const QString& remarkText)
{
    // CROSS JOIN keeps the payouts outermost on SQLite: a date range reads
    // them by their date index, not all payouts by subject.
    QString sql = QStringLiteral("SELECT a.*, b.StatusName AS statusname FROM payout a "
                                 "CROSS JOIN Sys_Status_Describe b "
                                 "WHERE b.StatusValue = a.subject AND b.ParamentName = '费用名目'");
    QVariantList values;
    // The date condition is added only when at least one end of the range is valid; otherwise
    // every date is read.
    if (range.from().isValid() || range.to().isValid()) {
        sql += QStringLiteral(" AND ") + range.condition(QStringLiteral("a.paytime"));
        values += range.values();
    }
    const QString code = SubjectCode(subjectText);
    if (!code.isEmpty()) {
        sql += QStringLiteral(" AND a.subject = ?");
        values << code;
    }
    // An empty remark selects payouts without a remark (null or empty), and the all entry adds no
    // filter. Other text matches anywhere in the remark, with both sides lowered by LOWER.
    if (remarkText.isEmpty()) {
        sql += QStringLiteral(" AND (a.remark IS NULL OR a.remark = '')");
    } else if (remarkText != kAll) {
        sql += QStringLiteral(" AND LOWER(a.remark) LIKE LOWER(?) ESCAPE '!'");
        values << QStringLiteral("%") + likeLiteral(remarkText) + QStringLiteral("%");
    }
    // Ordering by day, subject, remark and finally id makes the order complete, so equal rows keep
    // a fixed order.
    sql += QStringLiteral(" ORDER BY ") + SqlDialect::dateOf(QStringLiteral("a.paytime"))
           + QStringLiteral(", a.subject, COALESCE(a.remark, ''), a.id");
    return {sql, values};
}

QStringList TReport_Pelmora_payout_Frm::Remarks(const QString& subjectText)
{
    // Null remarks are folded into the empty string, so payouts without a remark add one empty
    // entry; choosing it leads Statement to its no-remark filter.
    QString sql = QStringLiteral("SELECT DISTINCT COALESCE(remark, '') FROM payout");
    QVariantList values;
    const QString code = SubjectCode(subjectText);
    if (!code.isEmpty()) {
        sql += QStringLiteral(" WHERE subject = ?");
        values << code;
    }
    QSqlQuery q = Database::exec(TDataModule1::ADOConnection_Main(), sql, values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    // The list is sorted here rather than in SQL; QStringList::sort compares case-sensitively by
    // default.
    out.sort();
    return out;
}

void TReport_Pelmora_payout_Frm::cxComboBox_payout_typePropertiesCloseUp()
{
    const QString subject = cxComboBox_payout_type->currentText();
    // A blank subject leaves the remark list as it is.
    if (subject.trimmed().isEmpty())
        return;
    cxComboBox_Remark->clear();
    // The all entry is added before reading, so it stays first and selected even when the read
    // throws.
    cxComboBox_Remark->addItem(kAll);
    cxComboBox_Remark->setEditText(kAll);
    try {
        // A report still reading its rows has them in first (one statement
        // at a time on the book connection).
        Report_Previwe_Frame1->finishReading();
        cxComboBox_Remark->addItems(Remarks(subject));
    } catch (const AppError& e) {
        showError(e.message());
    }
    cxComboBox_Remark->setCurrentIndex(0);
}

bool TReport_Pelmora_payout_Frm::LoadReport()
{
    const DateRange range = Range();
    const QString subject = cxComboBox_payout_type->currentText();
    const QString remark = cxComboBox_Remark->currentText();
    // The remark parameter shows the all entry as is, an empty remark as the no-remark text, and
    // any other remark unchanged.
    QString remarkShown = remark == kAll ? kAll : (remark.isEmpty() ? QStringLiteral("（无备注）") : remark);
    // A report still reading keeps its rows before the days are read.
    if (!Report_Previwe_Frame1->finishReading())
        return false;
    ReportStatement statement;
    try {
        // Read in date pieces: the rows are sorted by day first.
        statement = InDatePieces([&](const DateRange& r) { return Statement(r, subject, remark); }, range,
                                 {{"payout", "paytime"}});
    } catch (const DbError& e) {
        showError(e.message());
        return false;
    }
    return showStatement(statement, QString::fromLatin1(kTemplate),
                         {{QStringLiteral("Period"), PeriodText(range)},
                          {QStringLiteral("Subject"), subject},
                          {QStringLiteral("Remark"), remarkShown}});
}
