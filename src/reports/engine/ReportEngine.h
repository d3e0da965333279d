#pragma once
#include "PreparedReport.h"

#include <QSqlDatabase>
#include <QVariantMap>
#include <functional>
#include <memory>

class ReportLayoutRun;

// Lays a template out over a data set: title, page header, column header on
// every page, groups, detail rows (growing, in columns), summary and page
// footer. The result is a list of pages.
class ReportEngine {
public:
    void setTemplate(const ReportTemplate& t) { m_template = t; m_hasTemplate = true; }
    bool hasTemplate() const { return m_hasTemplate; }
    const ReportTemplate& reportTemplate() const { return m_template; }

    void setData(const ReportDataSet& data) { m_data = data; }
    const ReportDataSet& data() const { return m_data; }
    // Values the screen hands to the template (Param.Name).
    void setParams(const QVariantMap& params) { m_params = params; }
    // The firm's data (Sys_Corp.Column): read from this book when the
    // template refers to it.
    void setFirmDatabase(const QSqlDatabase& db) { m_firmDb = db; m_firmLoaded = false; }
    void setFirmValues(const QVariantMap& values) { m_firm = values; m_firmLoaded = true; }

    // Throws ReportError (naming the template) for a field that the data does
    // not supply, a missing parameter or firm column, or an error in an expression.
    PreparedReport prepare();
    // Reads the firm's data now when the template refers to it (before a
    // statement streams its rows on the same connection). Throws ReportError.
    void readFirm();
    // The same layout in parts (see ReportLayoutRun); the run keeps its own
    // copy of the template, the rows and the values. Throws as prepare().
    std::unique_ptr<ReportLayoutRun> start();

    // Told the rows laid out and the rows to do while a long layout runs.
    using Progress = std::function<void(int done, int total)>;
    void setProgress(const Progress& progress) { m_progress = progress; }

private:
    void loadFirm();
    ReportTemplate m_template;
    bool m_hasTemplate = false;
    ReportDataSet m_data;
    QVariantMap m_params;
    QSqlDatabase m_firmDb;
    QVariantMap m_firm;  // lower-case column -> value
    QStringList m_firmColumns;
    bool m_firmLoaded = false;
    Progress m_progress;
};

// A layout that runs in parts, so that the first pages can be shown while
// the rest is laid out. The pages and their count come out the same as
// from ReportEngine::prepare(). Texts that show PAGES show "?" until the
// last row is laid out, then the count.
class ReportLayoutRun {
public:
    ~ReportLayoutRun();
    // Lays out up to `rows` more rows (the summary and the page count after
    // the last); returns whether the report is complete. Throws ReportError.
    bool step(int rows);
    // Rows are still being appended to the data set: the layout stops at
    // the last row read and waits for more (or for false: the end).
    void setRowsComing(bool coming);
    // Whether the template needs every row before its first page (a total
    // above the rows, PAGES that shapes a band): then the rows are read
    // first.
    bool needsAllRows() const;
    bool isDone() const;
    int rowsDone() const;
    int rowCount() const;
    // The pages so far; while the run goes on its last page is still open.
    const PreparedReport& report() const;
    // Pages that no later row changes (but for PAGES texts).
    int pagesComplete() const;
    // The finished report (once isDone()).
    PreparedReport take();

private:
    friend class ReportEngine;
    struct State;
    ReportLayoutRun();
    std::unique_ptr<State> d;
};
