/*
 * Prints address labels for customers. SelectCustomers loads the chosen customer rows, or all of
 * them, into m_rows. LabelTemplate lays out one label per row in two columns, with the address
 * item built from three fields at print time. Prepare feeds m_rows into a report engine, and the
 * preview dialog shows the result. PrintClientAddressLabels replaces the global instance, selects
 * and previews, and turns load errors into a message box.
 */
#include "Report_Corvendal_ClientAddr_ext.h"

#include "AppError.h"
#include "Database.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Report_Previwe.h"
#include "SqlDialect.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

TQuickReport_ClientAddr* QuickReport_ClientAddr = nullptr;

TQuickReport_ClientAddr::TQuickReport_ClientAddr(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("QuickReport_ClientAddr"));
}

// All codes go into one text-list value for a single placeholder.
QString TQuickReport_ClientAddr::CodeArray(const QStringList& codes) { return SqlDialect::textListValue(codes); }

void TQuickReport_ClientAddr::SelectCustomers(const QStringList& corpCodes, bool allCustomers)
{
    // Cleared first, so a failed select leaves no rows from an earlier one.
    m_rows = ReportDataSet();
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    QString sql = QStringLiteral("SELECT * FROM client");
    QVariantList values;
    // No codes and not all customers still runs the query, giving an empty set that keeps its
    // columns.
    if (corpCodes.isEmpty() && !allCustomers) {
        sql += QStringLiteral(" WHERE 1 = 0");  // the columns, no rows
    } else if (!allCustomers) {
        // The codes as one JSON array in one value: a statement with a
        // placeholder per code takes SQLite longer to parse than to run.
        sql += QStringLiteral(" WHERE corp_code IN (")
               + SqlDialect::textListRows(db) + QLatin1Char(')');
        values << CodeArray(corpCodes);
    }
    // Labels come out in ID order, whatever order the codes were given in.
    sql += QStringLiteral(" ORDER BY ID");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        Database::fail(q);
    // Values are bound by position; there is one for a code list and none otherwise.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        Database::fail(q);
    QString failure;
    ReportDataSet rows = ReportDataSet::fromQuery(q, &failure);
    // Rows cut short are not printed as the whole list.
    if (!failure.isEmpty())
        throw DbError(Database::errorMessage(failure));
    // m_rows is set only after the whole read has succeeded.
    m_rows = rows;
}

QString TQuickReport_ClientAddr::AddressText(const QVariant& address, const QVariant& country,
                                             const QVariant& foreignTelephone)
{
    // Null fields count as empty text.
    const QString a = address.isNull() ? QString() : address.toString();
    const QString c = country.isNull() ? QString() : country.toString();
    const QString t = foreignTelephone.isNull() ? QString() : foreignTelephone.toString();
    QString text;
    // The 5 is the two spaces before the country plus the three characters " \r\n". For "A", "CN",
    // "123" the result is "A  CN \r\n123".
    text.reserve(a.size() + c.size() + t.size() + 5);
    text.append(a);
    if (!c.isEmpty())
        text.append(u"  ").append(c);
    // The line break and the telephone are added even when the telephone is empty.
    text.append(u" \r\n").append(t);
    return text;
}

ReportTemplate TQuickReport_ClientAddr::LabelTemplate()
{
    ReportTemplate t;
    t.path = QStringLiteral("QuickReport_ClientAddr");
    t.title = ReportTitle();
    // The page is 210 by 297 with margins of 10 on each side, and labels run in two columns 2
    // apart.
    t.page.size = QSizeF(210, 297);
    t.page.margins = QMarginsF(10, 10, 10, 10);
    t.page.columns = 2;
    t.page.columnGap = 2;
    t.font = ReportFontSpec{QStringLiteral("Arial"), 10};

    const ReportFontSpec textFont{QStringLiteral("Microsoft Sans Serif"), 11};
    // Each item prints one field in the label font, top-left aligned and wrapped within its
    // rectangle.
    auto text = [&](const QString& field, QRectF rect) {
        ReportItem it;
        it.kind = ReportItem::Text;
        it.rect = rect;
        it.text = ReportText::parse(QLatin1Char('[') + field + QLatin1Char(']'));
        it.font = textFont;
        it.align = Qt::AlignLeft | Qt::AlignTop;
        it.wrap = true;
        return it;
    };
    t.detail.present = true;
    t.detail.height = 91.8;
    t.detail.items << text(QStringLiteral("recipients"), QRectF(0, -0.3, 94.7, 5.0));     // QRDBText1
    t.detail.items << text(QStringLiteral("corp_name"), QRectF(0, 4.0, 93.9, 5.0));       // QRDBText2
    ReportItem address = text(QStringLiteral("Corp_address"), QRectF(0, 8.5, 93.4, 34.1));  // QRDBText4
    // The bound Corp_address text is ignored; the printed text is rebuilt from the address,
    // country and foreign telephone of the row.
    address.onPrint = [](const QString& text, const ReportRow& row) {
        Q_UNUSED(text);
        return AddressText(row.value(QStringLiteral("Corp_address")), row.value(QStringLiteral("Linkman_country")),
                           row.value(QStringLiteral("Linkman_foreign_telephone")));
    };
    t.detail.items << address;
    return t;
}

PreparedReport TQuickReport_ClientAddr::Prepare() const
{
    // Each call builds a fresh engine from the template and the current m_rows.
    ReportEngine engine;
    engine.setTemplate(LabelTemplate());
    engine.setData(m_rows);
    return engine.prepare();
}

QDialog* TQuickReport_ClientAddr::CreatePreview(QWidget* parent) const
{
    // The caller owns the returned dialog; the frame and layout are its children.
    auto* dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("QuickReport_ClientAddr_Preview"));
    dlg->setWindowTitle(ReportTitle());
    auto* frame = new TReport_Previwe_Frame(dlg);
    auto* lay = new QVBoxLayout(dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(frame);
    frame->ShowPrepared(Prepare());
    QSize size(900, 760);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableSize());
    dlg->resize(size);
    return dlg;
}

void TQuickReport_ClientAddr::PreviewModal() const
{
    // The dialog is deleted once exec returns, together with its frame.
    QDialog* dlg = CreatePreview();
    dlg->exec();
    delete dlg;
}

void PrintClientAddressLabels(const QStringList& corpCodes)
{
    // Each print deletes the previous instance and starts from a new one.
    delete QuickReport_ClientAddr;
    QuickReport_ClientAddr = new TQuickReport_ClientAddr();
    try {
        QuickReport_ClientAddr->SelectCustomers(corpCodes);
    } catch (const AppError& e) {
        Prompter::instance().message(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), e.message(),
                                     QMessageBox::Ok);
        return;
    }
    QuickReport_ClientAddr->PreviewModal();
}
