/*
 * Builds the customer price sheet screen: one group box per PriceSheet group, holding money line
 * edits placed by cell name and a remark editor, plus a note box, all in a scroll area. On first
 * show the sheet opens, either the default sheet (DefaultMode 1) or the sheet of CorpCode, with
 * the default copied in when the customer has none. An AppError while opening disables the action
 * buttons and rejects the dialog. reload reads the row into m_row, and showRow fills the editors
 * while m_loading is set, then clears m_dirty. Edits set m_dirty, and save writes screenValues
 * back under m_row's key and reloads. Print and the close query both offer to save when m_dirty is
 * set and go on only once the save has cleared it.
 */
#include "Base_CustomerPrice.h"
#include "Guard.h"

#include "ActionList.h"
#include "AppError.h"
#include "EditLimits.h"
#include "MasterdataUi.h"
#include "Money.h"
#include "PriceSheet.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Set by each constructed sheet and cleared by its destructor only while it still points there.
TBase_CustomerPrice_Frm* Base_CustomerPrice_Frm = nullptr;

namespace {

const ScreenOpener::Registration registration(QStringLiteral("TBase_CustomerPrice_Frm"),
                                              [] { return new TBase_CustomerPrice_Frm(); });
const ActionCatalog::Entry catalog({QStringLiteral("Base_CustomerPrice_Frm"), &TBase_CustomerPrice_Frm::actionInfos,
                                    QStringLiteral("Form_Client_List"), QStringLiteral("Action_CustomerPrice")});

// All buttons on the panel share a 72×28 size.
QPushButton* button(QWidget* parent, const QString& objectName, const QString& caption)
{
    return MasterdataUi::pushButton(parent, objectName, caption, QSize(72, 28));
}

// Null or invalid values show as blank. A value that Money can read is shown with toString(2), and
// anything else is shown as its own text.
QString cellText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    bool ok = false;
    const Money m = Money::fromVariant(v, &ok);
    return ok ? m.toString(2) : v.toString();
}

} // namespace

QList<ActionInfo> TBase_CustomerPrice_Frm::actionInfos()
{
    return {{QStringLiteral("Action_save"), QStringLiteral("保存")},
            {QStringLiteral("Action_SetAsDefault"), QStringLiteral("设为默认值")},
            {QStringLiteral("Action_Empty"), QStringLiteral("清空")},
            {QStringLiteral("Action_Print"), QStringLiteral("打印")}};
}

TBase_CustomerPrice_Frm::TBase_CustomerPrice_Frm(QWidget* parent) : TCloseQueryDialog(parent)
{
    Base_CustomerPrice_Frm = this;
    setObjectName(QStringLiteral("Base_CustomerPrice_Frm"));
    setWindowTitle(QStringLiteral("客户报价单"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
    // The actions are added before their handlers are attached by name.
    ActionManager1->add(actionInfos());
    ActionManager1->setHandler(QStringLiteral("Action_save"), [this] { Action_saveExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_SetAsDefault"), [this] { Action_SetAsDefaultExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Empty"), [this] { Action_EmptyExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Print"), [this] { Action_PrintExecute(); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title and buttons.
    const MasterdataUi::TitlePanel tp =
        MasterdataUi::titlePanel(this, QStringLiteral("客户报价表"), {22, QMargins(12, 6, 10, 6), 6});
    QWidget* top = tp.panel;
    Label_Title = tp.title;
    // OpenPriceTable fills this with either the default sheet title or the customer code and name.
    Label_Sheet = new QLabel(top);
    Label_Sheet->setObjectName(QStringLiteral("Label_Sheet"));
    Label_Sheet->setStyleSheet(QStringLiteral("color: #333333;"));
    tp.layout->addSpacing(12);
    tp.layout->addWidget(Label_Sheet);
    cxButton3 = button(top, QStringLiteral("cxButton3"), QStringLiteral("保存"));
    cxButton1 = button(top, QStringLiteral("cxButton1"), QStringLiteral("获取默认值"));
    cxButton2 = button(top, QStringLiteral("cxButton2"), QStringLiteral("清空"));
    cxButton5 = button(top, QStringLiteral("cxButton5"), QStringLiteral("打印"));
    cxButton4 = button(top, QStringLiteral("cxButton4"), QStringLiteral("关闭"));
    tp.addRight({cxButton3, cxButton1, cxButton2, cxButton5, cxButton4});
    root->addWidget(top);

    // The sheet: one box per group, its cells in rows (1xx, 2xx) and its remark.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* sheet = new QWidget(scroll);
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(12, 10, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // One validator serves every cell: an optional sign, up to 16 integer digits and up to two
    // decimals. So "-12.34", "12." and an empty box pass, while "1.234" and "1e3" are refused.
    auto* validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[-+]?[0-9]{0,16}([.][0-9]{0,2})?$")), this);

    // Remark editors are keyed by lowercased column, like the cells, so lookups ignore case.
    // textChanged also fires on setPlainText, so m_loading keeps showRow from marking the sheet as
    // edited.
    auto remarkEditor = [this](QWidget* parent, const QString& column) {
        auto* e = new QPlainTextEdit(parent);
        e->setObjectName(QStringLiteral("Memo_") + column);
        e->setTabChangesFocus(true);
        e->setFixedHeight(52);
        EditLimits::applyColumn(e, PriceSheet::kCustomerTable, column);
        Guard::connect(e, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_loading)
                markEdited();
        });
        m_remarks.insert(column.toLower(), e);
        return e;
    };

    // Groups are laid out two to a row: group gi goes to row gi/2, column gi%2.
    const QList<PriceSheet::Group>& groups = PriceSheet::groups();
    for (int gi = 0; gi < groups.size(); ++gi) {
        const PriceSheet::Group& g = groups[gi];
        auto* box = new QGroupBox(g.name + QStringLiteral("　") + g.title, sheet);
        box->setObjectName(QStringLiteral("GroupBox_") + g.name);
        auto* bl = new QGridLayout(box);
        bl->setContentsMargins(10, 8, 10, 8);
        bl->setHorizontalSpacing(6);
        bl->setVerticalSpacing(6);
        int perRow = 0, lines = 0;
        for (const QString& c : g.cells) {
            perRow = std::max(perRow, c.mid(2).toInt());
            lines = std::max(lines, c.mid(1, 1).toInt());
        }
        // Column captions on top, line captions on the left, as on the print.
        for (int i = 0; i < g.columnTitles.size(); ++i) {
            auto* head = new QLabel(g.columnTitles[i], box);
            head->setAlignment(Qt::AlignCenter);
            bl->addWidget(head, 0, i + 1);
        }
        for (int i = 0; i < g.lineTitles.size(); ++i) {
            auto* label = new QLabel(g.lineTitles[i] + QStringLiteral("："), box);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            bl->addWidget(label, i + 1, 0);
        }
        for (const QString& c : g.cells) {
            // The second character gives the line and the rest gives the position; X203 goes to
            // grid row 2, column 3.
            const int line = c.mid(1, 1).toInt();  // 1xx in the first line, 2xx in the second
            const int pos = c.mid(2).toInt();
            auto* e = new QLineEdit(box);
            e->setObjectName(QStringLiteral("Edit_") + c);
            e->setAlignment(Qt::AlignRight);
            e->setValidator(validator);
            e->setFixedWidth(84);
            e->setToolTip(c);
            // textEdited fires only on typing, not on setText, so filling the sheet never marks it
            // as edited through this path.
            Guard::connect(e, &QLineEdit::textEdited, this, [this] { markEdited(); });
            // On leaving the box, readable non-empty text is rewritten with two decimals and blank
            // stays blank; setText here does not mark the sheet as edited.
            Guard::connect(e, &QLineEdit::editingFinished, this, [e] {
                bool ok = false;
                const Money m = Money::fromString(e->text(), &ok);
                if (ok && !e->text().trimmed().isEmpty())
                    e->setText(m.toString(2));
            });
            m_cells.insert(c.toLower(), e);
            bl->addWidget(e, line, pos);
        }
        auto* rl = new QLabel(QStringLiteral("备注："), box);
        rl->setAlignment(Qt::AlignRight | Qt::AlignTop);
        bl->addWidget(rl, lines + 1, 0);
        bl->addWidget(remarkEditor(box, g.remark), lines + 1, 1, 1, perRow);
        // The stretch column after the last cell and the stretch row below the remark keep the
        // cells packed at the top left.
        bl->setColumnStretch(perRow + 1, 1);
        bl->setRowStretch(lines + 2, 1);
        grid->addWidget(box, gi / 2, gi % 2);
    }
    auto* noteBox = new QGroupBox(QStringLiteral("说明："), sheet);
    noteBox->setObjectName(QStringLiteral("GroupBox_All"));
    auto* nl = new QVBoxLayout(noteBox);
    nl->setContentsMargins(10, 8, 10, 8);
    QPlainTextEdit* note = remarkEditor(noteBox, QStringLiteral("All_Remark"));
    note->setFixedHeight(86);
    nl->addWidget(note);
    nl->addStretch();
    // The note box takes the next free slot after the groups; with 5 groups that is row 2, column
    // 1.
    grid->addWidget(noteBox, int(groups.size()) / 2, int(groups.size()) % 2);
    grid->setRowStretch(int(groups.size()) / 2 + 1, 1);
    scroll->setWidget(sheet);
    root->addWidget(scroll, 1);

    // Every button except close runs its action by name through ActionManager1.
    auto run = [this](const char* action) { ActionManager1->trigger(QLatin1String(action)); };
    Guard::connect(cxButton3, &QPushButton::clicked, this, [run] { run("Action_save"); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [run] { run("Action_SetAsDefault"); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [run] { run("Action_Empty"); });
    Guard::connect(cxButton5, &QPushButton::clicked, this, [run] { run("Action_Print"); });
    Guard::connect(cxButton4, &QPushButton::clicked, this, [this] { close(); });
    resize(1000, 580);
}

TBase_CustomerPrice_Frm::~TBase_CustomerPrice_Frm()
{
    if (Base_CustomerPrice_Frm == this)
        Base_CustomerPrice_Frm = nullptr;
}

void TBase_CustomerPrice_Frm::cxButton6Click()
{
    // Passes this screen's action list to RegisterFormActions under "action_customerprice" with
    // 272.
    RegisterFormActions(*ActionManager1, this, QStringLiteral("action_customerprice"), 272);
}

QWidget* TBase_CustomerPrice_Frm::editorOf(const QString& column) const
{
    // Cells are looked up first, then remarks, both by lowercased column; an unknown column gives
    // nullptr.
    const QString key = column.toLower();
    if (QLineEdit* e = m_cells.value(key))
        return e;
    return m_remarks.value(key);
}

void TBase_CustomerPrice_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_opened is set only after a successful open, so this block runs once per screen.
    if (m_opened)
        return;
    try {
        OpenPriceTable();
    } catch (const AppError& err) {
        ActionList::showError(err.message());
        // No sheet: nothing to work on.
        for (QPushButton* b : {cxButton3, cxButton1, cxButton2, cxButton5})
            b->setEnabled(false);
        // The rejection is queued so that it runs after showEvent returns rather than inside it.
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
    }
}

void TBase_CustomerPrice_Frm::OpenPriceTable()
{
    // The default sheet has no default to fetch, so both the button and the action are hidden for
    // it.
    const bool defaultSheet = DefaultMode == 1;
    cxButton1->setVisible(!defaultSheet);
    ActionManager1->action(QStringLiteral("Action_SetAsDefault"))->setVisible(!defaultSheet);
    if (!defaultSheet && CorpCode.isEmpty())
        throw AppError(QStringLiteral("请指定一个客户!"));
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // A customer with no stored row gets the default copied in first, so reload finds a row to
    // show and to save over.
    if (!defaultSheet && PriceSheet::read(db, false, CorpCode).isEmpty())
        PriceSheet::copyDefaultIfMissing(db, CorpCode);
    if (defaultSheet) {
        Label_Sheet->setText(QStringLiteral("默认单价表"));
    } else {
        // The customer's Linkman_name is read from Client by Corp_code; when it is empty the label
        // shows the code alone.
        const QString name = GetFieldValueByKey(QStringLiteral("Client"), QStringLiteral("Corp_code"), CorpCode,
                                                QStringLiteral("Linkman_name"))
                                 .toString();
        Label_Sheet->setText(QStringLiteral("客户：") + CorpCode + (name.isEmpty() ? QString() : QStringLiteral("  ") + name));
    }
    m_opened = true;
    reload();
}

void TBase_CustomerPrice_Frm::reload()
{
    const QList<QVariantMap> rows =
        PriceSheet::read(TDataModule1::ADOConnection_Main(), DefaultMode == 1, CorpCode);
    // Only the first row is used. With no row, every editor is blank and save gets an invalid key.
    m_row = rows.isEmpty() ? QVariantMap() : rows.first();
    showRow();
}

void TBase_CustomerPrice_Frm::showRow()
{
    m_loading = true;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        // Row keys keep their database case while editor keys are lowercased, so they are matched
        // ignoring case; if several keys match, the last one wins.
        QVariant v;
        for (auto r = m_row.cbegin(); r != m_row.cend(); ++r)
            if (r.key().compare(it.key(), Qt::CaseInsensitive) == 0)
                v = r.value();
        it.value()->setText(cellText(v));
    }
    for (auto it = m_remarks.cbegin(); it != m_remarks.cend(); ++it) {
        QVariant v;
        for (auto r = m_row.cbegin(); r != m_row.cend(); ++r)
            if (r.key().compare(it.key(), Qt::CaseInsensitive) == 0)
                v = r.value();
        it.value()->setPlainText(v.isNull() ? QString() : v.toString());
    }
    m_loading = false;
    // Right after loading, the screen matches the stored sheet.
    m_dirty = false;
}

void TBase_CustomerPrice_Frm::markEdited() { m_dirty = true; }

// Walks PriceSheet::columns and takes only the columns that have an editor. Cell text is trimmed
// and remark text is kept as typed, and an empty value becomes a null QVariant, so blanks are
// saved as nulls under the column's own spelling.
QVariantMap TBase_CustomerPrice_Frm::screenValues() const
{
    QVariantMap values;
    for (const QString& c : PriceSheet::columns()) {
        const QString key = c.toLower();
        QString text;
        if (QLineEdit* e = m_cells.value(key))
            text = e->text().trimmed();
        else if (QPlainTextEdit* e = m_remarks.value(key))
            text = e->toPlainText();
        else
            continue;
        values.insert(c, text.isEmpty() ? QVariant() : QVariant(text));
    }
    return values;
}

void TBase_CustomerPrice_Frm::Action_saveExecute()
{
    if (!m_opened)
        return;
    // m_row's key tells save which stored row to write. The following reload clears m_dirty, which
    // Print and FormCloseQuery use to tell whether the save went through.
    PriceSheet::save(TDataModule1::ADOConnection_Main(), DefaultMode == 1, CorpCode, screenValues(),
                     m_row.value(PriceSheet::kRowKey));
    reload();
    // Reached only if neither save nor reload threw.
    MasterdataUi::info(QStringLiteral("保存成功"));
}

void TBase_CustomerPrice_Frm::Action_SetAsDefaultExecute()
{
    if (!m_opened || DefaultMode == 1)
        return;
    if (!MasterdataUi::confirm(QStringLiteral("该操作会获取单价表默认值，客户当前的单价表会覆盖，是否要继续操作？")))
        return;
    // The customer's stored sheet is replaced by the default, and reload shows it, so any unsaved
    // edits are lost.
    PriceSheet::replaceWithDefault(TDataModule1::ADOConnection_Main(), CorpCode);
    reload();
}

void TBase_CustomerPrice_Frm::Action_EmptyExecute()
{
    if (!m_opened)
        return;
    // clear() fires textChanged on the remarks, so m_loading holds off markEdited and m_dirty is
    // set once afterwards. Nothing stored changes until a save.
    m_loading = true;
    for (QLineEdit* e : std::as_const(m_cells))
        e->clear();
    for (QPlainTextEdit* e : std::as_const(m_remarks))
        e->clear();
    m_loading = false;
    m_dirty = true;
}

void TBase_CustomerPrice_Frm::Action_PrintExecute()
{
    if (!m_opened)
        return;
    if (m_dirty) {
        if (!MasterdataUi::confirm(QStringLiteral("该单价表已修改，保存前要先保存。是否要保存？")))
            return;
        // A refused or failed save stops the print with its message.
        ActionManager1->execute(QStringLiteral("Action_save"));
        if (m_dirty)
            return;
    }
    // The default sheet prints with an empty code list, and a customer sheet prints with just its
    // own code.
    const QStringList codes = DefaultMode == 1 ? QStringList() : QStringList{CorpCode};
    ScreenOpener::instance().open(QStringLiteral("TReport_Pelmora_CustomerPrice_Frm"),
                                  {{QStringLiteral("CorpCodes"), codes}});
}

bool TBase_CustomerPrice_Frm::FormCloseQuery()
{
    // With no open sheet or no edits, the screen closes without asking.
    if (!m_opened || !m_dirty)
        return true;
    if (MasterdataUi::confirm(QStringLiteral("该单价表已修改，是否要保存？"))) {
        // After the trigger, m_dirty is clear only if save reached reload.
        ActionManager1->trigger(QStringLiteral("Action_save"));
        // A save that was refused or failed keeps the screen and its edits.
        return !m_dirty;
    }
    showRow();  // the edits are dropped; the stored sheet stays as it was
    return true;
}

