#pragma once
#include "ReportEngine.h"
#include "ReportPreview.h"

#include <QDeadlineTimer>
#include <QFrame>
#include <QVariantList>
#include <functional>
#include <memory>

// A read statement and the values of its '?' marks, in order.
struct StatementPiece {
    QString sql;
    QVariantList values;
};

class QAction;
class QButtonGroup;
class QLabel;
class QTimer;
class QToolBar;
class QToolButton;

// The preview frame of the report screens: toolbar (zoom, paging, open and
// save of prepared reports, print, exports) over the embedded preview. It
// owns the report engine into which a screen loads its template and the
// data that the report reads.
class TReport_Previwe_Frame : public QFrame {
    Q_OBJECT
public:
    explicit TReport_Previwe_Frame(QWidget* parent = nullptr);
    // Frees the report's pages and rows and gives the memory back.
    ~TReport_Previwe_Frame() override;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;   // 100%
    QToolButton* ToolButton2 = nullptr;   // 显示整页
    QToolButton* ToolButton3 = nullptr;   // 适应窗口大小
    QToolButton* ToolButton5 = nullptr;   // 最前一页
    QToolButton* ToolButton6 = nullptr;   // 前一页
    QToolButton* ToolButton7 = nullptr;   // 后一页
    QToolButton* ToolButton8 = nullptr;   // 最末一页
    QToolButton* ToolButton10 = nullptr;  // 打开报表文件
    QToolButton* ToolButton11 = nullptr;  // 保存报表
    QToolButton* ToolButton12 = nullptr;  // 打印
    QToolButton* ToolButton16 = nullptr;  // 输出为Excel文档
    QToolButton* ToolButton14 = nullptr;  // 输出为HTML文档
    QToolButton* ToolButton17 = nullptr;  // 输出为图片
    ReportPreview* RMPreview1 = nullptr;
    ReportEngine RMReport1;

    // The steps of a report screen's LoadReport after it has built its
    // statement: runs `sql` with `values` bound on the book connection, loads
    // the template `templateFile` from the program's Report folder and shows
    // the report. A database error, a missing or broken template or a field
    // that the statement does not deliver is shown to the user; the preview
    // then keeps what it showed. Returns whether the report is shown.
    bool LoadReport(const QString& sql, const QVariantList& values, const QString& templateFile,
                    const QVariantMap& params = {});
    // The same over the rows of `pieces` read one after another as one
    // statement's rows (each piece runs once the previous one is read).
    bool LoadReport(const QList<StatementPiece>& pieces, const QString& templateFile,
                    const QVariantMap& params = {});
    // LoadReport keeps only the statement's columns that the template reads
    // (the others keep their names and read as null): a long statistic's
    // rows take a fraction of the memory.
    bool keepsReadColumnsOnly = false;
    // LoadReport reads the rows on a connection and a thread of their own
    // while the layout goes on (on the book connection itself while a
    // transaction is open there, or when no connection can be opened).
    bool readsBeside = false;
    // Loads a template file (throws ReportError when it is missing or broken).
    void LoadFromFile(const QString& path);
    // Prepares the loaded template over `data` and shows it (throws ReportError).
    void ShowReport(const ReportDataSet& data, const QVariantMap& params = {});
    // Shows pages prepared elsewhere.
    void ShowPrepared(const PreparedReport& report);
    bool isShowingReport() const { return RMPreview1->hasReport(); }

    // A long report shows its first page as soon as it is laid out, while
    // the statement's rows still come, and goes on in parts between the
    // events, its progress in a line under the toolbar; the page count and
    // PAGES texts appear when it ends. 最末一页, 保存报表, 打印 and the
    // exports are offered once every page is known.
    bool isLayingOut() const { return m_run != nullptr; }
    // Whether rows of the statement are still being read.
    bool isReadingRows() const { return m_rows != nullptr; }
    // Finishes a running layout at once; false when it failed (shown).
    bool completeLayout();
    // Reads the rest of the statement's rows at once (the layout goes on in
    // parts): to be called before another statement runs on the book
    // connection while a report is shown. False when the read failed (shown).
    bool finishReading();
    // Time of one part of a long layout, in milliseconds, and the rows laid
    // out (or read) between two looks at the clock.
    int layoutSliceMs = 40;
    int layoutStepRows = 64;
    int readStepRows = 2048;
    // The first part ends this soon once the first page is laid out (a
    // report done by then shows whole at once).
    int firstSliceMs = 15;

    // The program's Report folder + `templateFile`.
    static QString TemplatePath(const QString& templateFile);
    // The name a prepared report is saved under: the extension replaced by ".rmp".
    static QString PreparedFileName(const QString& chosen);

    // Opens a finished Excel export (the desktop's program for .xlsx); tests
    // replace it.
    std::function<void(const QString& path)> openExportedWorkbook;

public slots:
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton10Click();
    void ToolButton11Click();
    void ToolButton12Click();
    void ToolButton14Click();
    void ToolButton16Click();
    void ToolButton17Click();

signals:
    // A report's layout has ended (also when it ran in one go).
    void layoutFinished();

private:
    void layoutPart();
    // Reads rows and lays them out until the time is used (or the report
    // is done); throws ReportError, DbError on a failed read.
    void advance(qint64 ns, bool untilFirstPage);
    void readRows(int rows, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Reads for the layout's next steps: rows read beside are waited for
    // (until `deadline`) only when the layout has none left.
    void readFor(int rows, QDeadlineTimer deadline);
    struct RowStream;
    // Lays the report out over the rows of `rows` (streamed) or over `data`;
    // throws AppError.
    void startReport(std::unique_ptr<RowStream> rows, const ReportDataSet& data, const QVariantMap& params);
    void finishLayout();
    void stopLayout();
    void showLayoutProgress();
    // 最末一页, saving, printing and exports: only once every page is known.
    void offerWholeReport(bool offer);
    void failLayout(const QString& text);
    std::unique_ptr<RowStream> m_rows;
    std::unique_ptr<ReportLayoutRun> m_run;
    QTimer* m_layoutTimer = nullptr;
    QLabel* m_layoutLabel = nullptr;
    enum ExportKind { Excel, Html, Jpeg };
    void exportReport(ExportKind kind, const QString& title, const QString& filter, const QString& defaultExt);
    void showError(const QString& text);
    QToolButton* addButton(const char* name, const QString& hint, int icon, bool checkable = false);
    QButtonGroup* m_zoomGroup = nullptr;
};
