/*
 * Builds the widgets and message boxes that the master-data screens share, plus the close-question
 * dialog base they derive from. Each builder parents its widgets to the caller's widget and
 * returns a plain struct of pointers, so the screen wires the signals itself and adds its own
 * widgets to the returned layouts. filterByText narrows a grid in memory. searchNarrowing turns
 * the same search into an SQL condition only when the database would keep the same rows or a few
 * more. TCloseQueryDialog sends every way of closing through done(), where FormCloseQuery decides.
 */
#include "MasterdataUi.h"

#include "ActionList.h"
#include "BatchTableModel.h"
#include "CategoryTreeWidget.h"
#include "DataGrid.h"
#include "Guard.h"
#include "Prompter.h"
#include "public_Style.h"
#include "SqlDialect.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QPushButton>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace MasterdataUi {

void info(const QString& text)
{
    Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}

bool confirm(const QString& text)
{
    // No is the default button, so pressing Enter without choosing answers No and the function
    // returns false.
    return Prompter::instance().message(QMessageBox::Question, QStringLiteral("确认"), text,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void showError(const QString& text) { ActionList::showError(text); }

void applyStyle(QWidget* widget, const QString& name)
{
    TPublic_StyleControl::apply(widget, name);
}

QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption, QSize minimumSize)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumSize(minimumSize);
    return b;
}

QPushButton* pushButton(QWidget* parent, const QString& objectName, const QString& caption, QSize minimumSize)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setMinimumSize(minimumSize);
    b->setAutoDefault(false);
    return b;
}

void TitlePanel::addRight(const QList<QWidget*>& widgets) const
{
    // The stretch pushes the widgets that follow it to the right. Calling this twice adds a second
    // stretch, which shares the free space with the first.
    layout->addStretch();
    for (QWidget* w : widgets)
        layout->addWidget(w);
}

TitlePanel titlePanel(QWidget* parent, const QString& title, const TitlePanelLook& look)
{
    TitlePanel p;
    p.panel = new QWidget(parent);
    p.panel->setObjectName(QStringLiteral("Panel_Top"));
    p.panel->setAutoFillBackground(true);
    QPalette pal = p.panel->palette();
    pal.setColor(QPalette::Window, QColor(0xDFE8F6));
    p.panel->setPalette(pal);
    p.layout = new QHBoxLayout(p.panel);
    p.layout->setContentsMargins(look.margins);
    if (look.spacing >= 0)
        p.layout->setSpacing(look.spacing);
    p.title = new QLabel(title, p.panel);
    p.title->setObjectName(QStringLiteral("Label_Title"));
    QFont f = p.title->font();
    f.setPixelSize(look.titlePixelSize);
    f.setBold(true);
    p.title->setFont(f);
    p.title->setStyleSheet(QStringLiteral("color: #1F3A93;"));
    p.layout->addWidget(p.title);
    return p;
}

SearchBar searchBar(QWidget* parent)
{
    SearchBar s;
    s.bar = new QWidget(parent);
    s.layout = new QHBoxLayout(s.bar);
    s.layout->setContentsMargins(8, 4, 8, 4);
    s.layout->addWidget(new QLabel(QStringLiteral("查找内容："), s.bar));
    s.text = new QLineEdit(s.bar);
    s.text->setObjectName(QStringLiteral("cxTextEdit_Filter"));
    s.text->setMinimumWidth(220);
    s.find = new QPushButton(QStringLiteral("查找"), s.bar);
    s.find->setObjectName(QStringLiteral("cxButton2"));
    s.showAll = new QPushButton(QStringLiteral("显示全部"), s.bar);
    s.showAll->setObjectName(QStringLiteral("cxButton3"));
    for (QWidget* w : std::initializer_list<QWidget*>{s.text, s.find, s.showAll})
        s.layout->addWidget(w);
    return s;
}

CategoryPanel categoryPanel(QWidget* parent, const QString& addName, const QString& editName,
                            const QString& removeName, const QString& treeName)
{
    CategoryPanel c;
    c.panel = new QWidget(parent);
    c.layout = new QVBoxLayout(c.panel);
    c.layout->setContentsMargins(4, 0, 0, 4);
    c.layout->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    c.add = toolButton(c.panel, addName, QStringLiteral("增加"));
    c.add->setToolTip(QStringLiteral("在选中的类别下增加子类"));
    c.edit = toolButton(c.panel, editName, QStringLiteral("编辑"));
    c.edit->setToolTip(QStringLiteral("编辑选中的类别"));
    c.remove = toolButton(c.panel, removeName, QStringLiteral("删除"));
    c.remove->setToolTip(QStringLiteral("删除类别"));
    for (QToolButton* b : {c.add, c.edit, c.remove}) {
        b->setMinimumWidth(44);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    c.layout->addLayout(buttons);
    c.tree = new CategoryTreeWidget(c.panel);
    c.tree->setObjectName(treeName);
    applyStyle(c.tree, QStringLiteral("TreeListStyleSheet_ZQ"));
    c.layout->addWidget(c.tree, 1);
    return c;
}

void filterByText(DataGrid* grid, const QStringList& fields, const QString& text)
{
    // Whitespace-only text counts as empty. Any other text goes into the pattern untrimmed, so "
    // ab" matches only values that contain the leading space.
    if (text.trimmed().isEmpty()) {
        grid->clearFilter();
        return;
    }
    GridFilter f;
    // The conditions are OR-ed, so a row stays when any column matches. For example, fields
    // {"Name","Code"} with text "ab" give two Like conditions on "%ab%".
    f.orGroup = true;
    for (const QString& field : fields) {
        const int c = grid->columnIndex(field);
        if (c >= 0)
            f.conditions << GridCondition{c, GridOp::Like, QLatin1Char('%') + text + QLatin1Char('%'), {}, {}};
    }
    grid->setFilter(f);
}

namespace {

// Qt's case-insensitive search compares the case foldings of characters: a
// character that folds to itself, and that no other character folds to,
// matches only itself.
bool foldsOnlyToItself(char32_t c)
{
    // Only the first two planes hold characters with case.
    static const QSet<char32_t> targets = [] {
        QSet<char32_t> s;
        // The set of fold targets is built once, on the first call, by scanning every code point
        // below 0x20000. Surrogate code units are left out because they are not characters.
        for (char32_t x = 0; x < 0x20000; ++x) {
            const char32_t f = QChar::toCaseFolded(x);
            if (f != x && !QChar::isSurrogate(x))
                s.insert(f);
        }
        return s;
    }();
    // A character without case, such as a CJK ideograph, folds to itself and is no target, so it
    // passes. An uppercase letter folds to another character and fails.
    return QChar::toCaseFolded(c) == c && !targets.contains(c);
}

} // namespace

SqlNarrowing searchNarrowing(const DataGrid* grid, const QStringList& fields, const QString& text)
{
    // % and _ would act as wildcards in the SQL pattern, so they cannot be bound as plain text. A
    // NUL or broken UTF-16 is refused as well. The empty result means no narrowing, so all rows
    // are read.
    if (text.trimmed().isEmpty() || text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'))
        || text.contains(QChar(0)) || !text.isValidUtf16())
        return {};
    // ASCII letters match in either case (and the few characters that fold
    // onto them); every other character must match only itself.
    for (const char32_t c : QStringView(text).toUcs4())
        if (c >= 0x80 && !foldsOnlyToItself(c))
            return {};
    // Only A to Z are lowered, so "AbC" becomes "abc". No other character needs changing because
    // each one already passed the check above.
    QString needle = text;
    for (QChar& c : needle)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 0x20);
    // The database and field names come from the grid's source model. Any model that is not a
    // writable BatchTableModel gives no narrowing.
    auto* table = qobject_cast<BatchTableModel*>(grid->sourceModel());
    if (!table || table->isReadOnly())
        return {};
    const QSqlDatabase db = table->database();
    SqlNarrowing n;
    QStringList conditions;
    for (const QString& field : fields) {
        const int c = grid->columnIndex(field);
        if (c < 0)
            continue;
        const GridColumn& col = grid->column(c);
        // One field that SQL cannot judge like the grid voids the whole result: look-up text,
        // formatted display, a column with no table source, or a non-string type. An OR over fewer
        // fields would lose rows that the grid shows.
        if (col.lookup || !col.format.isEmpty() || col.sourceColumn < 0
            || table->record().field(col.sourceColumn).metaType().id() != QMetaType::QString)
            return {};
        const QString name = db.driver()->escapeIdentifier(table->fieldName(col.sourceColumn), QSqlDriver::FieldName);
        conditions << SqlDialect::containsIgnoringCase(db, name, needle);
        // The needle is added once per condition, in condition order. For example, two usable
        // fields and text "Ab" give two conditions joined by OR and the values {"ab","ab"}.
        n.values << needle;
    }
    // Empty when none of the fields exist in the grid.
    if (conditions.isEmpty())
        return {};
    n.where = conditions.join(QStringLiteral(" OR "));
    return n;
}

QLabel* addStatusLine(QWidget* parent, QBoxLayout* layout, const QString& text)
{
    auto* status = new QStatusBar(parent);
    status->setSizeGripEnabled(false);
    auto* label = new QLabel(text, status);
    label->setObjectName(QStringLiteral("dxStatusBar1"));
    status->addWidget(label, 1);
    layout->addWidget(status);
    return label;
}

} // namespace MasterdataUi

void TCloseQueryDialog::done(int r)
{
    // m_closing lets a nested call pass straight through. If FormCloseQuery itself calls done() or
    // close(), the inner call closes without asking again and does not recurse.
    if (!m_closing) {
        m_closing = true;
        const bool close = FormCloseQuery();
        m_closing = false;
        if (!close)
            return;
    }
    QDialog::done(r);
}

void TCloseQueryDialog::closeEvent(QCloseEvent* e)
{
    // Ignoring the event leaves hiding to done(), so the close box gets the same question as the
    // buttons. When the answer is false, nothing else happens.
    e->ignore();
    done(QDialog::Rejected);
}

bool TCloseQueryDialog::openOrLeave(const std::function<bool()>& open)
{
    bool ok = false;
    // Only std::exception is caught and reported, and it counts as a failure. Other exceptions
    // leave this method.
    try {
        ok = open();
    } catch (const std::exception&) {
        Guard::report(std::current_exception());
    }
    if (!ok)
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
    return ok;
}
