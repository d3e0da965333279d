// Renders a report layout against an account book, for reviewing layouts
// without the program:
//
//   kelvora_render (--folder DIR | --sqlite BOOK.db)
//                  (--template FILE --sql "SELECT ..." [--param NAME=VALUE ...] | --labels [CODE,CODE,...])
//                  [--pdf OUT.pdf] [--png PREFIX] [--dpi N]
//
// --folder uses the program folder's config.ini (either back end); --sqlite
// opens one SQLite book file. --png writes PREFIX-1.png, PREFIX-2.png, ...
// --labels renders the customer address labels of the given customer codes
// (all customers when none are given).
#include "AppError.h"
#include "AppTerminate.h"
#include "Database.h"
#include "ProgramFolder.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "Report_Corvendal_ClientAddr_ext.h"
#include "ReportFunctions.h"
#include "ReportEngine.h"
#include "ReportPainter.h"

#include <QApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <iostream>

namespace {

// Tells on standard error what a dialog would show.
class ConsolePrompter : public Prompter {
public:
    // Writes only the message text, ignoring icon and title, and answers Ok whatever buttons were
    // offered, so a yes/no question is always taken as Ok.
    QMessageBox::StandardButton message(QMessageBox::Icon, const QString&, const QString& text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        std::cerr << text.toStdString() << "\n";
        return QMessageBox::Ok;
    }
    // Every input, file and print dialog is declined: no text, empty paths and false, so callers
    // take their cancel path.
    std::optional<QString> inputText(const QString&, const QString&, const QString&, bool) override
    {
        return std::nullopt;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString existingDirectory(const QString&, const QString&) override { return {}; }
    bool printSetup(QPrinter&, int) override { return false; }
};

int usage()
{
    std::cerr << "usage: kelvora_render (--folder DIR | --sqlite BOOK.db)\n"
                 "                      (--template FILE --sql SQL [--param NAME=VALUE ...] | --labels [CODES])\n"
                 "                      [--pdf OUT.pdf] [--png PREFIX] [--dpi N]\n";
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // Only an unset QT_QPA_PLATFORM selects offscreen; a variable set to an empty value is left
    // alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Installed before any database or report code runs so their messages reach standard error; it
    // lives on main's stack for the whole run.
    ConsolePrompter prompter;
    Prompter::install(&prompter);
    RegisterReportFunctions();

    QString folder, sqlite, templ, sql, pdf, png, labels;
    bool labelMode = false;
    // Default resolution for --png pages; a non-numeric --dpi converts to 0 and is rejected by the
    // check below.
    double dpi = 150;
    QVariantMap params;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the next argument as this option's value and moves i past it; with none left it
        // throws, and the catch prints, for example, "--pdf needs a value" before the usage text.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw AppError(QStringLiteral("%1 needs a value").arg(a));
            return args[++i];
        };
        try {
            if (a == "--folder")
                folder = value();
            else if (a == "--sqlite")
                sqlite = value();
            else if (a == "--template")
                templ = value();
            else if (a == "--sql")
                sql = value();
            else if (a == "--pdf")
                pdf = value();
            else if (a == "--png")
                png = value();
            else if (a == "--dpi")
                dpi = value().toDouble();
            else if (a == "--param") {
                const QString p = value();
                // Splits at the first '=', so the value may itself contain '=': "a=b=c" gives name
                // a and value b=c; eq <= 0 rejects both a missing '=' and an empty name.
                const int eq = int(p.indexOf('='));
                if (eq <= 0)
                    return usage();
                params.insert(p.left(eq), p.mid(eq + 1));
            } else if (a == "--labels") {
                labelMode = true;
                // The code list is optional, so the next argument is taken only when it does not
                // start with "--".
                if (i + 1 < args.size() && !args[i + 1].startsWith("--"))
                    labels = args[++i];
            } else
                return usage();
        } catch (const AppError& e) {
            std::cerr << e.message().toStdString() << "\n";
            return usage();
        }
    }
    // Requires exactly one of --folder and --sqlite, exactly one of --labels and --template, --sql
    // for templates, at least one output and a positive dpi; --sql given with --labels is ignored.
    if (folder.isEmpty() == sqlite.isEmpty() || (labelMode == !templ.isEmpty()) || (!labelMode && sql.isEmpty())
        || (pdf.isEmpty() && png.isEmpty()) || dpi <= 0)
        return usage();

    QSqlDatabase db;
    if (!folder.isEmpty()) {
        // Made absolute with a trailing separator before the session and data module start, since
        // they read config.ini from this folder.
        ProgramFolder::setPath(QDir(folder).absolutePath() + '/');
        InitSession();
        DataModule1 = new TDataModule1();
        DataModule1->DataModuleCreate();
        // Startup can ask for termination instead of throwing; the tool then stops with status 1
        // and prints nothing more.
        if (AppTerminate::requested())
            return 1;
        db = TDataModule1::ADOConnection_Main();
    } else {
        try {
            // Opened under TDataModule1's main connection name; a failure to open is reported and
            // ends the run with status 1.
            db = Database::openSqlite(QString::fromLatin1(TDataModule1::kMainConnection), sqlite);
        } catch (const AppError& e) {
            std::cerr << e.message().toStdString() << "\n";
            return 1;
        }
    }

    try {
        PreparedReport report;
        if (labelMode) {
            TQuickReport_ClientAddr labelReport;
            QStringList codes;
            // SkipEmptyParts drops the empty piece in "A,,B" or a trailing comma; an empty list
            // with true selects every customer, so "," alone also means all.
            if (!labels.isEmpty())
                codes = labels.split(',', Qt::SkipEmptyParts);
            labelReport.SelectCustomers(codes, codes.isEmpty());
            report = labelReport.Prepare();
        } else {
            QSqlQuery q(db);
            // High precision keeps numeric columns from being turned into doubles, so amounts are
            // not rounded before the report formats them.
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!q.exec(sql))
                throw AppError(q.lastError().text());
            QString failure;
            // Reports trouble through failure instead of throwing, so a non-empty text is raised
            // as an AppError here.
            const ReportDataSet rows = ReportDataSet::fromQuery(q, &failure);
            if (!failure.isEmpty())
                throw AppError(failure);
            ReportEngine engine;
            engine.setTemplate(ReportTemplate::load(templ));
            engine.setData(rows);
            engine.setParams(params);
            engine.setFirmDatabase(db);
            report = engine.prepare();
        }
        if (!pdf.isEmpty())
            ReportPainter::writePdf(report, pdf);
        // File numbers start at 1: prefix out with three pages writes out-1.png to out-3.png;
        // nothing runs without --png, and a failed save stops the loop, leaving earlier pages
        // written.
        for (int i = 0; !png.isEmpty() && i < report.pageCount(); ++i) {
            const QString file = png + QStringLiteral("-%1.png").arg(i + 1);
            if (!ReportPainter::renderPage(report.page(i), dpi).save(file, "PNG"))
                throw AppError(QStringLiteral("cannot write %1").arg(file));
        }
        // Printed on standard output only after every requested file has been written.
        std::cout << report.pageCount() << " page(s)\n";
    } catch (const AppError& e) {
        std::cerr << e.message().toStdString() << "\n";
        return 1;
    }
    return 0;
}
