/*
 * Holds the shared parts of the report screens: a maximisable dialog that owns one preview frame
 * and sends a statement to it. TDocumentReportScreen adds a full-window layout and loads its
 * report from its own LoadReport on the first show. SqlPlaceholders builds the placeholder list
 * for statements with a variable number of values.
 */
#include "ReportScreen.h"

#include "Prompter.h"
#include "ReportFunctions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TReportScreen::TReportScreen(const QString& objectName, const QString& caption, QWidget* parent) : QDialog(parent)
{
    // Registered before any screen loads a template, so the templates' expressions can call
    // CHINESEMONEY and CHINESEDATE.
    RegisterReportFunctions();
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Report_Previwe_Frame1 = new TReport_Previwe_Frame(this);
    // This size, capped at the screen's free area, is the size the window restores to from
    // maximised.
    QSize size(1100, 780);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableSize());
    resize(size);
    setWindowState(Qt::WindowMaximized);
}

bool TReportScreen::showStatement(const ReportStatement& statement, const QString& templateFile,
                                  const QVariantMap& params)
{
    // A statement with pieces is always loaded from its pieces, and its sql and values are then
    // not used.
    if (!statement.pieces.isEmpty())
        return Report_Previwe_Frame1->LoadReport(statement.pieces, templateFile, params);
    return Report_Previwe_Frame1->LoadReport(statement.sql, statement.values, templateFile, params);
}

void TReportScreen::showError(const QString& text)
{
    Prompter::instance().message(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}

TDocumentReportScreen::TDocumentReportScreen(const QString& objectName, const QString& caption, QWidget* parent)
    : TReportScreen(objectName, caption, parent)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Report_Previwe_Frame1);
}

// Loads only on the first show the program itself triggers. m_loaded is set before LoadReport, so
// a show that happens during loading or later does not load again.
void TDocumentReportScreen::showEvent(QShowEvent* event)
{
    TReportScreen::showEvent(event);
    if (m_loaded || event->spontaneous())
        return;
    m_loaded = true;
    LoadReport();
}

// For n of zero or less the text is empty; for 3 it is "?, ?, ?".
QString SqlPlaceholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}
