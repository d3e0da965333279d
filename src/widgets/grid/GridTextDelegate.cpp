/*
 * Paints and edits the grid's plain cells. paint draws a single-line, left-to-right cell itself,
 * using the model's colours and alignment and the grid's CellStyle margin and highlight hint, and
 * hands every other case to QStyledItemDelegate. Typed columns get a frameless QLineEdit.
 * setEditorData records the text the editor started with, and refusal and setModelData parse only
 * text that differs from it, through ColumnValues::fromText. eventFilter and the view's commitData
 * ask refusal first, so text that fails to parse keeps its editor open.
 */
#include "GridTextDelegate.h"

#include "DataGrid.h"
#include "EditLimits.h"
#include "AppError.h"
#include "ValueEdits.h"

#include <QLineEdit>

#include <QPainter>
#include <QTextLayout>

namespace {

// One switch for every delegate's paint, set through setStylePainting.
bool g_stylePainting = false;

// One line of text laid out as the style lays out an item's text.
QTextLine layOut(QTextLayout& layout, const QTextOption& option, int width)
{
    // The glyphs shaped for the layout are kept for drawing (else drawing
    // shapes the text a second time).
    layout.setCacheEnabled(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A single line as wide as the text area. With ManualWrap it never breaks, so its natural
    // width shows whether the text overflows.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

bool isSingleLine(const QString& text)
{
    // Any line break, including QChar::LineSeparator and the code 0x9C, sends the cell to the
    // style's painting.
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c.unicode() == 0x9C)
            return false;
    return true;
}

} // namespace

GridTextDelegate::GridTextDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void GridTextDelegate::setStylePainting(bool on) { g_stylePainting = on; }

void GridTextDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    GridModel* model = m_grid->gridModel();
    // The style paints what is rare: the focused cell (its focus frame), an
    // open editor's cell, right-to-left text and text of several lines.
    constexpr auto rare = QStyle::State_HasFocus | QStyle::State_Editing;
    // Cells of another model, focused or edited cells, right-to-left text and wrapping columns go
    // to the style; only the common case is painted here.
    if (g_stylePainting || index.model() != model || (option.state & rare) || option.direction != Qt::LeftToRight
        || (option.features & QStyleOptionViewItem::WrapText)) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    const QString text = model->displayText(index.row(), index.column());
    // Several lines can only be known from the text, so this test comes after the text is read.
    if (!isSingleLine(text)) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    // GridView::paintEvent refreshes textMargin and highlightWholeCell before each paint, so they
    // follow the current style.
    const DataGrid::CellStyle& look = m_grid->cellStyle();
    QColor background, foreground;
    model->colours(index.row(), index.column(), &background, &foreground);

    const QWidget* widget = option.widget;
    // The colour group is chosen as the style chooses it: a disabled widget gives Disabled, and an
    // enabled one in an inactive window gives Inactive.
    QPalette::ColorGroup cg = (widget ? widget->isEnabled() : bool(option.state & QStyle::State_Enabled))
                                  ? QPalette::Normal
                                  : QPalette::Disabled;
    if (cg == QPalette::Normal && !(option.state & QStyle::State_Active))
        cg = QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;

    // The item's panel: its own colour, then the selection over it.
    if (selected && look.highlightWholeCell) {
        // When the style highlights the whole cell, the row colour is not painted under the
        // selection.
        p->fillRect(option.rect, option.palette.brush(cg, QPalette::Highlight));
    } else {
        if (background.isValid())
            p->fillRect(option.rect, background);
        if (selected)
            p->fillRect(option.rect, option.palette.brush(cg, QPalette::Highlight));
    }
    // An empty cell still gets its background and selection; only the drawing of text is skipped.
    if (text.isEmpty())
        return;

    // The text, elided at the right, in the row's or the selection's colour.
    QPalette::ColorGroup textGroup = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (textGroup == QPalette::Normal && !(option.state & QStyle::State_Active))
        textGroup = QPalette::Inactive;
    // The selection's text colour wins over the row style's text colour, which wins over the
    // palette's Text.
    if (selected)
        p->setPen(option.palette.color(textGroup, QPalette::HighlightedText));
    else if (foreground.isValid())
        p->setPen(foreground);
    else
        p->setPen(option.palette.color(option.palette.currentColorGroup(), QPalette::Text));

    // Example: with a focus-frame margin of 2, textMargin is 3, so a 100-pixel cell leaves 94
    // pixels for text.
    const QRect textRect = option.rect.adjusted(look.textMargin, 0, -look.textMargin, 0);
    const Qt::Alignment alignment = model->alignment(index.row(), index.column());
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, alignment));
    QTextLayout layout(text, option.font);
    const QTextLine line = layOut(layout, textOption, textRect.width());
    // Only the vertical position comes from the aligned box. The text option aligns the text
    // horizontally inside the line's full width, which is why drawing starts at textRect.x().
    const QRect layoutRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment,
                                                 layout.boundingRect().size().toSize(), textRect);
    const QPointF at(textRect.x(), layoutRect.top());
    // Taller than its row: the style's cut at the cell's edge.
    const bool clip = layoutRect.height() > option.rect.height();
    // Clipping is only set up when needed, so most cells skip the save and restore.
    if (clip) {
        p->save();
        p->setClipRect(option.rect);
    }
    // Example: text 120 pixels wide in a 94-pixel area is replaced by QFontMetrics' elided text,
    // in the view's elide mode, and laid out again with the same options.
    if (line.naturalTextWidth() > textRect.width()) {
        QTextLayout elided(QFontMetrics(option.font).elidedText(text, option.textElideMode, textRect.width()),
                           option.font);
        layOut(elided, textOption, textRect.width());
        elided.draw(p, at);
    } else {
        layout.draw(p, at);
    }
    if (clip)
        p->restore();
}

QWidget* GridTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // Columns with a value type get a frameless QLineEdit configured by ValueEdits, with numbers
    // right-aligned as they are shown.
    if (const ColumnValues::Type type = m_grid->columnValueType(index.column()); type.kind != ColumnValues::Type::Other) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (type.isNumber())
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ValueEdits::apply(edit, type);
        return edit;
    }
    // Other columns keep the standard editor, limited to the column's maximum length by
    // EditLimits; a null editor is returned as it is.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        EditLimits::apply(editor, m_grid->columnMaxLength(index.column()));
    return editor;
}

namespace {

// The text a number or date cell's editor started with.
constexpr const char* kShownText = "kelvoraShownText";

} // namespace

void GridTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || m_grid->columnValueType(index.column()).kind == ColumnValues::Type::Other) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The editor starts with the displayed, formatted text rather than the raw value, and keeps a
    // copy in a dynamic property for later comparison.
    const QString shown = index.data(Qt::DisplayRole).toString();
    edit->setProperty(kShownText, shown);
    edit->setText(shown);
}

QString GridTextDelegate::refusal(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const ColumnValues::Type type = m_grid->columnValueType(index.column());
    // Unchanged text is accepted without parsing, so a cell left untouched never raises a message.
    if (!edit || type.kind == ColumnValues::Type::Other || edit->text() == edit->property(kShownText).toString())
        return QString();
    try {
        // The text is parsed only to see whether fromText throws; the parsed value is discarded.
        ColumnValues::fromText(type, m_grid->column(index.column()).caption, edit->text());
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}

void GridTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const ColumnValues::Type type = m_grid->columnValueType(index.column());
    if (!edit || type.kind == ColumnValues::Type::Other) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Unchanged text writes nothing, so the stored value is not replaced by its formatted form.
    if (edit->text() == edit->property(kShownText).toString())
        return;
    // The view has refused text that cannot be stored before it gets here.
    try {
        model->setData(index, ColumnValues::fromText(type, m_grid->column(index.column()).caption, edit->text()));
    } catch (const AppError&) {
    }
}

bool GridTextDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        auto* editor = qobject_cast<QWidget*>(object);
        // The cell is found from the editor's centre, because editors sit over their cell in the
        // view's viewport.
        const QModelIndex index = editor ? m_grid->view()->indexAt(editor->geometry().center()) : QModelIndex();
        // Returning false without calling the base filter lets the editor receive the focus-out,
        // but skips the base handling that would commit and close it.
        if (index.isValid() && !refusal(editor, index).isEmpty())
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
