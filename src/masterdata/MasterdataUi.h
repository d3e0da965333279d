#pragma once
#include "AppError.h"
#include "Guard.h"

#include <QDialog>

#include <functional>
#include <QList>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QVariantList>

class CategoryTreeWidget;
class DataGrid;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Small user-interface helpers of the master-data screens.
namespace MasterdataUi {

// A plain message box with an OK button.
void info(const QString& text);
// A confirmation with Yes and No; true for Yes.
bool confirm(const QString& text);

// The error message box of a failed command.
void showError(const QString& text);

// Runs `fn` under the guard (Guard::run): an error it throws is shown.
template <typename Fn>
void guarded(Fn&& fn)
{
    Guard::run(std::forward<Fn>(fn));
}

// A named shared style (grid, tree list, layout look).
void applyStyle(QWidget* widget, const QString& name);

// A flat, text-only tool button.
QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption,
                        QSize minimumSize = QSize(56, 28));
// A push button that never acts as the dialog's default button.
QPushButton* pushButton(QWidget* parent, const QString& objectName, const QString& caption, QSize minimumSize);

// The title panel across the top of a screen ("Panel_Top"): the bold title
// ("Label_Title") on the left; the screen adds what follows it to `layout`,
// its buttons usually through addRight().
struct TitlePanel {
    QWidget* panel = nullptr;
    QLabel* title = nullptr;
    QHBoxLayout* layout = nullptr;

    // A stretch, then the widgets, on the right of the panel.
    void addRight(const QList<QWidget*>& widgets) const;
};
struct TitlePanelLook {
    int titlePixelSize = 20;
    QMargins margins = QMargins(10, 4, 6, 4);
    int spacing = -1;  // -1: the style's spacing
};
TitlePanel titlePanel(QWidget* parent, const QString& title, const TitlePanelLook& look = {});

// The search row of a list screen: "查找内容：", the text (cxTextEdit_Filter),
// "查找" (cxButton2) and "显示全部" (cxButton3); the screen ends the row.
struct SearchBar {
    QWidget* bar = nullptr;
    QHBoxLayout* layout = nullptr;
    QLineEdit* text = nullptr;
    QPushButton* find = nullptr;
    QPushButton* showAll = nullptr;
};
SearchBar searchBar(QWidget* parent);

// The category side of a list screen: the buttons "增加", "编辑" and "删除"
// above the category tree.
struct CategoryPanel {
    QWidget* panel = nullptr;
    QVBoxLayout* layout = nullptr;
    QToolButton* add = nullptr;
    QToolButton* edit = nullptr;
    QToolButton* remove = nullptr;
    CategoryTreeWidget* tree = nullptr;
};
CategoryPanel categoryPanel(QWidget* parent, const QString& addName, const QString& editName,
                            const QString& removeName, const QString& treeName);

// Filters the grid to rows where any of the fields contains `text` (fields
// the grid lacks are passed over); an empty text clears the filter.
void filterByText(DataGrid* grid, const QStringList& fields, const QString& text);

// A condition for SQL (values bound) that holds for every row that
// filterByText(grid, fields, text) shows, and perhaps for a few more. Empty
// when SQL cannot tell the grid's match: a field with a look-up or a format
// or no text column of the grid's table, % or _ in the text, a letter with
// cases outside ASCII. Then all rows are to be read.
struct SqlNarrowing {
    QString where;
    QVariantList values;
};
SqlNarrowing searchNarrowing(const DataGrid* grid, const QStringList& fields, const QString& text);

// The status line at the foot of a screen, added to `layout`.
QLabel* addStatusLine(QWidget* parent, QBoxLayout* layout, const QString& text);

} // namespace MasterdataUi

// A dialog that runs its close question before every way of closing
// (buttons, Escape, the window's close box); false keeps it open.
class TCloseQueryDialog : public QDialog {
public:
    using QDialog::QDialog;
    virtual bool FormCloseQuery() = 0;
    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Runs `open` (errors reported); when it fails the screen goes on the
    // next turn of the event loop. Returns whether it opened.
    bool openOrLeave(const std::function<bool()>& open);

private:
    bool m_closing = false;
};
