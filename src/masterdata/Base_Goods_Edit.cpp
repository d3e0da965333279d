/*
 * Edits one goods row of the goods screen's table model in place: the constructor takes that model
 * and its current row from the open goods screen, and a RowBinder carries the plain text fields
 * while the unit, category, supplier and picture look-ups write through setField. Every write
 * first stamps the row through the goods screen's EditGoods and then calls showRow, so the widgets
 * always show what the model holds. Saving checks the input, prepares a new picture file, submits
 * the row, commits the file and then deletes cleared picture files. Every way of closing runs
 * through closeEvent and FormCloseQuery, which either discards, saves or keeps the card open.
 */
#include "Base_Goods_Edit.h"
#include "Guard.h"

#include "ActionList.h"
#include "AppError.h"
#include "Base_Goods.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "GoodsPicture.h"
#include "GoodsRecords.h"
#include "MasterdataUi.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "RowBinder.h"
#include "TextRules.h"
#include "ScreenOpener.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at that instance, so
// a later card is not unset by an earlier one being destroyed.
Tfrm_Goods_edit* frm_Goods_edit = nullptr;

namespace {

// Lets ScreenOpener create the card by its class name, as the goods screen's edit action does.
const ScreenOpener::Registration registration(QStringLiteral("Tfrm_Goods_edit"), [] { return new Tfrm_Goods_edit(); });

// Names and captions of the card's actions; the constructor pairs them with its handlers array by
// position, so both lists must keep the same order and length.
QList<ActionInfo> editActions()
{
    return {{QStringLiteral("Action_Save"), QStringLiteral("保存")},
            {QStringLiteral("Action_SaveAndExit"), QStringLiteral("保存并退出")},
            {QStringLiteral("Action_AddGoods"), QStringLiteral("增加下个商品")},
            {QStringLiteral("Action_Cancle"), QStringLiteral("取消")},
            {QStringLiteral("Action_SelectProvider"), QStringLiteral("选择供应商")},
            {QStringLiteral("Action_Exit"), QStringLiteral("退出")}};
}

// Filed under the goods screen's "修改商品".
const ActionCatalog::Entry catalogEntry({QStringLiteral("frm_Goods_edit"), &editActions,
                                         QStringLiteral("base_goods_frm"), QStringLiteral("Action_EditGoods")});

// Asked both by the exit action and by the close query; "no" discards the changes in both.
const QString kChanged = QStringLiteral("该商品内容已更改，是否要保存？");
const QString kNoPicture = QStringLiteral("该商品没有图片");
const QString kPictureFilter = QStringLiteral(
    "所有图片格式 (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");

// Gives every tool button on the title panel the same 64 by 28 size.
QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    return MasterdataUi::toolButton(parent, objectName, caption, QSize(64, 28));
}

// Auto-default is switched off because push buttons in a QDialog otherwise become the default
// button, and Enter in a line edit would click them.
QPushButton* smallButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

using MasterdataUi::guarded;

// Turns a stored time into display text. A QDateTime value is used directly; anything else is read
// as text, with the space at index 10 changed to 'T' so the ISO parser accepts "yyyy-MM-dd
// hh:mm:ss" text. Null gives an empty string, and text that still does not parse is shown
// unchanged.
QString dateTimeText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
    if (!dt.isValid()) {
        QString s = v.toString().trimmed();
        if (s.size() > 10 && s[10] == QLatin1Char(' '))
            s[10] = QLatin1Char('T');
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    }
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : v.toString();
}

// Signals are blocked so showing the row does not look like a user choice. A null key clears the
// box, and a key that matches no item also gives index -1 and an empty box.
void selectData(QComboBox* box, const QVariant& key)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(key.isNull() ? -1 : box->findData(key.toString().trimmed()));
}

} // namespace

// The card can only edit a row of the goods screen's table, so it refuses to start unless that
// screen exists. The row is the grid's current line, taken once here and replaced only by the
// add-goods action.
Tfrm_Goods_edit::Tfrm_Goods_edit(QWidget* parent) : QDialog(parent), m_list(base_goods_frm)
{
    if (!m_list)
        throw AppError(QStringLiteral("商品编辑界面只能从商品列表中打开。"));
    frm_Goods_edit = this;
    setObjectName(QStringLiteral("frm_Goods_edit"));
    setWindowTitle(QStringLiteral("商品编辑界面"));
    m_model = m_list->ADOTable_Goods;
    m_row = m_list->currentGoodsRow();
    m_binder = new RowBinder(m_model, m_row, this);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));

    buildUi();

    // Matched to editActions by index i, so handlers[i] runs for infos[i].
    const struct {
        void (Tfrm_Goods_edit::*fn)();
    } handlers[] = {{&Tfrm_Goods_edit::Action_SaveExecute},        {&Tfrm_Goods_edit::Action_SaveAndExitExecute},
                    {&Tfrm_Goods_edit::Action_AddGoodsExecute},    {&Tfrm_Goods_edit::Action_CancleExecute},
                    {&Tfrm_Goods_edit::Action_SelectProviderExecute}, {&Tfrm_Goods_edit::Action_ExitExecute}};
    const QList<ActionInfo> infos = editActions();
    for (int i = 0; i < infos.size(); ++i) {
        auto fn = handlers[i].fn;
        ActionManager1->add(infos[i].name, infos[i].caption, [this, fn] { (this->*fn)(); });
    }
    // These buttons go through the action list by name, so a click runs exactly what the action
    // runs.
    const struct {
        QAbstractButton* button;
        const char* action;
    } wiring[] = {{SpeedButton_Save, "Action_Save"},
                  {SpeedButton_SaveAndExit, "Action_SaveAndExit"},
                  {SpeedButton_AddGoods, "Action_AddGoods"},
                  {cxButton2, "Action_SelectProvider"}};
    for (const auto& w : wiring) {
        const QString name = QLatin1String(w.action);
        Guard::connect(w.button, &QAbstractButton::clicked, this, [this, name] { ActionManager1->trigger(name); });
    }
    Guard::connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    Guard::connect(cxButton1, &QToolButton::clicked, this, [this] { guarded([this] { cxButton1Click(); }); });
    Guard::connect(cxButton4, &QPushButton::clicked, this, [this] { guarded([this] { cxButton4Click(); }); });
    Guard::connect(cxButton5, &QPushButton::clicked, this, [this] { guarded([this] { cxButton5Click(); }); });
    Guard::connect(cxButton3, &QPushButton::clicked, this, [this] { guarded([this] { cxButton3Click(); }); });
    Guard::connect(cxImage_GoodsPic, &GoodsPictureBox::clicked, this, [this] { guarded([this] { cxButton3Click(); }); });
    Guard::connect(cxButton6, &QPushButton::clicked, this, [this] { cxButton6Click(); });
    // activated fires only on a user choice, never on the selection showRow sets, so loading a row
    // never writes look-up values back.
    Guard::connect(cxDBLookupComboBox_Unit, &QComboBox::activated, this, [this](int i) {
        guarded([&] { chooseUnit(cxDBLookupComboBox_Unit->itemData(i).toString()); });
    });
    Guard::connect(dxDBLookupTreeView_GoodsType, &QComboBox::activated, this, [this](int i) {
        guarded([&] { chooseCategory(dxDBLookupTreeView_GoodsType->itemData(i).toInt()); });
    });
    Guard::connect(dxDBLookupTreeView_Customer, &QComboBox::activated, this, [this](int i) {
        guarded([&] { chooseProvider(dxDBLookupTreeView_Customer->itemData(i).toString()); });
    });
    // The total follows quantity and price as soon as either is left.
    for (QLineEdit* e : {cxDBTextEdit_DefaultPrice, cxDBTextEdit_DefaultQty})
        Guard::connect(e, &QLineEdit::editingFinished, this, [this] { guarded([this] { postEdits(); }); });
}

Tfrm_Goods_edit::~Tfrm_Goods_edit()
{
    if (frm_Goods_edit == this)
        frm_Goods_edit = nullptr;
}

// Assumes the group box's layout is the QGridLayout made by buildUi's group helper. Field col
// takes grid columns col*2 (label) and col*2+1 (editor); the label is the editor's buddy, so
// clicking or its mnemonic focuses the editor.
QLineEdit* Tfrm_Goods_edit::addLine(QGroupBox* g, int row, int col, const QString& caption, int span)
{
    auto* grid = static_cast<QGridLayout*>(g->layout());
    auto* label = new QLabel(caption, g);
    auto* e = new QLineEdit(g);
    label->setBuddy(e);
    grid->addWidget(label, row, col * 2);
    grid->addWidget(e, row, col * 2 + 1, 1, span);
    return e;
}

// Must run after m_binder exists, since it ends by binding the text fields to the row the
// constructor chose.
void Tfrm_Goods_edit::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    root->setSpacing(4);

    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("商品编辑"), {18});
    QWidget* top = tp.panel;
    SpeedButton_Save = toolButton(top, QStringLiteral("SpeedButton_Save"), QStringLiteral("保存"));
    SpeedButton_SaveAndExit = toolButton(top, QStringLiteral("SpeedButton_SaveAndExit"), QStringLiteral("保存并关闭"));
    SpeedButton_AddGoods = toolButton(top, QStringLiteral("SpeedButton_AddGoods"), QStringLiteral("增加商品"));
    SpeedButton2 = toolButton(top, QStringLiteral("SpeedButton2"), QStringLiteral("关闭"));
    tp.addRight({SpeedButton_Save, SpeedButton_SaveAndExit, SpeedButton_AddGoods, SpeedButton2});
    root->addWidget(top);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("dxLayoutControl1"));
    MasterdataUi::applyStyle(body, QStringLiteral("dxLayoutWebLookAndFeel2"));
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(8, 0, 8, 0);
    columns->setSpacing(12);
    auto* leftCol = new QVBoxLayout;
    auto* rightCol = new QVBoxLayout;
    columns->addLayout(leftCol, 1);
    columns->addLayout(rightCol, 1);
    root->addWidget(body, 1);

    auto group = [&](QVBoxLayout* col, const QString& caption) {
        auto* g = new QGroupBox(caption, body);
        auto* grid = new QGridLayout(g);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(5);
        grid->setColumnStretch(1, 1);
        col->addWidget(g);
        return g;
    };

    QGroupBox* basic = group(leftCol, QStringLiteral("基本资料"));
    cxDBTextEdit_GoodsCode = addLine(basic, 0, 0, QStringLiteral("商品编码："));
    cxDBTextEdit_GoodsCode->setObjectName(QStringLiteral("cxDBTextEdit_GoodsCode"));
    cxDBTextEdit_GoodsCode->setMaxLength(20);
    cxDBTextEdit_CorpGoodsCode = addLine(basic, 1, 0, QStringLiteral("厂家商品编码"));
    cxDBTextEdit_CorpGoodsCode->setObjectName(QStringLiteral("cxDBTextEdit_CorpGoodsCode"));
    cxDBTextEdit_CorpGoodsCode->setMaxLength(50);
    cxDBTextEdit_GoodsName = addLine(basic, 2, 0, QStringLiteral("商品名称："));
    cxDBTextEdit_GoodsName->setObjectName(QStringLiteral("cxDBTextEdit_GoodsName"));
    cxDBTextEdit_GoodsName->setMaxLength(100);
    cxDBTextEdit_GoodsSize = addLine(basic, 3, 0, QStringLiteral("商品规格："));
    cxDBTextEdit_GoodsSize->setObjectName(QStringLiteral("cxDBTextEdit_GoodsSize"));
    cxDBTextEdit_GoodsSize->setMaxLength(100);
    {
        auto* grid = static_cast<QGridLayout*>(basic->layout());
        grid->addWidget(new QLabel(QStringLiteral("计量单位"), basic), 4, 0);
        auto* line = new QHBoxLayout;
        cxDBLookupComboBox_Unit = new QComboBox(basic);
        cxDBLookupComboBox_Unit->setObjectName(QStringLiteral("cxDBLookupComboBox_Unit"));
        cxButton1 = new QToolButton(basic);
        cxButton1->setObjectName(QStringLiteral("cxButton1"));
        cxButton1->setText(QStringLiteral("..."));
        cxButton1->setToolTip(QStringLiteral("选择计量单位"));
        line->addWidget(cxDBLookupComboBox_Unit, 1);
        line->addWidget(cxButton1);
        grid->addLayout(line, 4, 1);
    }

    QGroupBox* prices = group(leftCol, QStringLiteral("价格"));
    // Money fields allow an optional minus, up to 14 whole digits and up to 4 decimals: "123.4567"
    // can be typed, a fifth decimal cannot. Quantity allows up to 18 digits with no point.
    const auto* money = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,14}(\\.\\d{0,4})?")), this);
    const auto* whole = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,18}")), this);
    cxDBTextEdit_DefaultPrice = addLine(prices, 0, 0, QStringLiteral("默认单价："));
    cxDBTextEdit_DefaultPrice->setObjectName(QStringLiteral("cxDBTextEdit_DefaultPrice"));
    cxDBTextEdit_DefaultQty = addLine(prices, 1, 0, QStringLiteral("默认数量"));
    cxDBTextEdit_DefaultQty->setObjectName(QStringLiteral("cxDBTextEdit_DefaultQty"));
    cxDBTextEdit_DefaultTotalPrice = addLine(prices, 2, 0, QStringLiteral("默认总金额"));
    cxDBTextEdit_DefaultTotalPrice->setObjectName(QStringLiteral("cxDBTextEdit_DefaultTotalPrice"));
    {
        auto* grid = static_cast<QGridLayout*>(prices->layout());
        // The purchase price line starts hidden; cxButton6 shows and hides it, and it stays bound
        // to the row while hidden.
        dxLayoutControl1Item_PurchasePrice = new QWidget(prices);
        dxLayoutControl1Item_PurchasePrice->setObjectName(QStringLiteral("dxLayoutControl1Item_PurchasePrice"));
        auto* pl = new QHBoxLayout(dxLayoutControl1Item_PurchasePrice);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(new QLabel(QStringLiteral("入货价："), dxLayoutControl1Item_PurchasePrice));
        cxDBTextEdit_PurchasePrice = new QLineEdit(dxLayoutControl1Item_PurchasePrice);
        cxDBTextEdit_PurchasePrice->setObjectName(QStringLiteral("cxDBTextEdit_PurchasePrice"));
        pl->addWidget(cxDBTextEdit_PurchasePrice, 1);
        cxButton6 = smallButton(prices, QStringLiteral("cxButton6"), QStringLiteral("其他"));
        grid->addWidget(cxButton6, 3, 0);
        grid->addWidget(dxLayoutControl1Item_PurchasePrice, 3, 1);
        dxLayoutControl1Item_PurchasePrice->hide();
    }
    cxDBTextEdit_DefaultPrice->setValidator(money);
    cxDBTextEdit_DefaultTotalPrice->setValidator(money);
    cxDBTextEdit_PurchasePrice->setValidator(money);
    cxDBTextEdit_DefaultQty->setValidator(whole);

    QGroupBox* record = group(leftCol, QStringLiteral("操作记录"));
    cxDBTextEdit_KeyinPerson = addLine(record, 0, 0, QStringLiteral("操作员"));
    cxDBTextEdit_KeyinPerson->setObjectName(QStringLiteral("cxDBTextEdit_KeyinPerson"));
    cxDBTextEdit_UpdateTime = addLine(record, 1, 0, QStringLiteral("更新时间："));
    cxDBTextEdit_UpdateTime->setObjectName(QStringLiteral("cxDBTextEdit_UpdateTime"));
    cxDBTextEdit_KeyinTime = addLine(record, 2, 0, QStringLiteral("创建时间："));
    cxDBTextEdit_KeyinTime->setObjectName(QStringLiteral("cxDBTextEdit_KeyinTime"));
    // The record fields are read-only and not bound; showRow fills them from the row each time.
    for (QLineEdit* e : {cxDBTextEdit_KeyinPerson, cxDBTextEdit_UpdateTime, cxDBTextEdit_KeyinTime})
        e->setEnabled(false);
    leftCol->addStretch();

    QGroupBox* extra = group(rightCol, QStringLiteral("附加信息"));
    auto* eg = static_cast<QGridLayout*>(extra->layout());
    eg->addWidget(new QLabel(QStringLiteral("商品分类："), extra), 0, 0);
    dxDBLookupTreeView_GoodsType = new QComboBox(extra);
    dxDBLookupTreeView_GoodsType->setObjectName(QStringLiteral("dxDBLookupTreeView_GoodsType"));
    dxDBLookupTreeView_GoodsType->setMaxVisibleItems(10);
    eg->addWidget(dxDBLookupTreeView_GoodsType, 0, 1);
    eg->addWidget(new QLabel(QStringLiteral("供应商："), extra), 1, 0);
    {
        auto* line = new QHBoxLayout;
        dxDBLookupTreeView_Customer = new QComboBox(extra);
        dxDBLookupTreeView_Customer->setObjectName(QStringLiteral("dxDBLookupTreeView_Customer"));
        // The supplier box drops down a three-column table but shows column 1, the company name.
        // The company code is stored on that name cell, so findData on the model column matches
        // the stored Provide_corp code.
        auto* model = new QStandardItemModel(0, 3, dxDBLookupTreeView_Customer);
        model->setHorizontalHeaderLabels({QStringLiteral("公司编码"), QStringLiteral("公司名称"), QStringLiteral("姓名")});
        auto* view = new QTableView(dxDBLookupTreeView_Customer);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        view->setMinimumWidth(360);
        dxDBLookupTreeView_Customer->setModel(model);
        dxDBLookupTreeView_Customer->setView(view);
        dxDBLookupTreeView_Customer->setModelColumn(1);
        cxButton2 = new QToolButton(extra);
        cxButton2->setObjectName(QStringLiteral("cxButton2"));
        cxButton2->setText(QStringLiteral("..."));
        cxButton2->setToolTip(QStringLiteral("选择供应商"));
        line->addWidget(dxDBLookupTreeView_Customer, 1);
        line->addWidget(cxButton2);
        eg->addLayout(line, 1, 1);
    }
    auto* remarkLabel = new QLabel(QStringLiteral("备注："), extra);
    remarkLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    eg->addWidget(remarkLabel, 2, 0);
    cxDBMemo_Remark = new QPlainTextEdit(extra);
    cxDBMemo_Remark->setObjectName(QStringLiteral("cxDBMemo_Remark"));
    cxDBMemo_Remark->setTabChangesFocus(true);
    cxDBMemo_Remark->setFixedHeight(56);
    eg->addWidget(cxDBMemo_Remark, 2, 1);
    auto* picLabel = new QLabel(QStringLiteral("商品图片"), extra);
    picLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    eg->addWidget(picLabel, 3, 0);
    {
        auto* line = new QHBoxLayout;
        cxImage_GoodsPic = new GoodsPictureBox(extra);
        cxImage_GoodsPic->setObjectName(QStringLiteral("cxImage_GoodsPic"));
        cxImage_GoodsPic->setToolTip(QStringLiteral("点击放大图片"));
        cxImage_GoodsPic->setMinimumSize(200, 160);
        auto* buttons = new QVBoxLayout;
        cxButton4 = smallButton(extra, QStringLiteral("cxButton4"), QStringLiteral("选择图片"));
        cxButton5 = smallButton(extra, QStringLiteral("cxButton5"), QStringLiteral("清除图片"));
        cxButton3 = smallButton(extra, QStringLiteral("cxButton3"), QStringLiteral("放大图片"));
        for (QPushButton* b : {cxButton4, cxButton5, cxButton3})
            buttons->addWidget(b);
        buttons->addStretch();
        line->addWidget(cxImage_GoodsPic, 1);
        line->addLayout(buttons);
        eg->addLayout(line, 3, 1);
        eg->setRowStretch(3, 1);
    }
    rightCol->addWidget(extra, 1);

    // The total is bound before quantity and price: a post writes a typed
    // total first, and a changed quantity or price then computes it anew.
    m_binder->bind(cxDBTextEdit_GoodsCode, QStringLiteral("code"));
    m_binder->bind(cxDBTextEdit_CorpGoodsCode, QStringLiteral("Corp_Goods_Code"));
    m_binder->bind(cxDBTextEdit_GoodsName, QStringLiteral("Goods_name"));
    m_binder->bind(cxDBTextEdit_GoodsSize, QStringLiteral("Goods_size"));
    // Each bind with a caption supplies the field's display name, which the price and quantity
    // fields have and the text fields do not.
    m_binder->bind(cxDBTextEdit_DefaultTotalPrice, QStringLiteral("Default_TotalPrice"), QStringLiteral("默认总金额"));
    m_binder->bind(cxDBTextEdit_DefaultPrice, QStringLiteral("Default_price"), QStringLiteral("默认单价"));
    m_binder->bind(cxDBTextEdit_DefaultQty, QStringLiteral("Default_Qty"), QStringLiteral("默认数量"));
    m_binder->bind(cxDBTextEdit_PurchasePrice, QStringLiteral("purchase_price"), QStringLiteral("入货价"));
    m_binder->bind(cxDBMemo_Remark, QStringLiteral("remark"));

    resize(760, 470);
}

// ---------------------------------------------------------------------------

void Tfrm_Goods_edit::showEvent(QShowEvent* e)
{
    // The look-ups and the row are loaded on the first show only; later shows keep what the user
    // has entered.
    QDialog::showEvent(e);
    if (!m_shown)
        guarded([this] { InitForm(); });
}

// The code is editable only in EditMode 2, the mode in which CheckInput checks the code for
// duplicates. The look-ups are loaded before showRow so its selectData calls find their items.
void Tfrm_Goods_edit::InitForm()
{
    m_shown = true;
    cxDBTextEdit_GoodsCode->setEnabled(EditMode == 2);
    loadLookups();
    showRow();
    ShowGoodsPicture();
}

// Rebuilds all three look-up lists from scratch; it is called again after the unit and supplier
// pickers so entries added there appear.
void Tfrm_Goods_edit::loadLookups()
{
    {
        const QSignalBlocker block(cxDBLookupComboBox_Unit);
        cxDBLookupComboBox_Unit->clear();
        // If the data module or its unit table is missing, the unit box stays empty and no unit
        // can be chosen from it.
        if (DataModule1 && DataModule1->ADOTable_Unit()) {
            BatchTableModel* units = DataModule1->ADOTable_Unit();
            for (int r = 0; r < units->rowCount(); ++r)
                cxDBLookupComboBox_Unit->addItem(units->value(r, QStringLiteral("Unit_name")).toString(),
                                                 units->value(r, QStringLiteral("unit_code")).toString());
        }
    }
    {
        const QSignalBlocker block(dxDBLookupTreeView_GoodsType);
        dxDBLookupTreeView_GoodsType->clear();
        // Each category is listed by its path text, with its id as item data for chooseCategory.
        for (const auto& [id, path] : GoodsRecords::categoryPaths())
            dxDBLookupTreeView_GoodsType->addItem(path, id);
    }
    {
        const QSignalBlocker block(dxDBLookupTreeView_Customer);
        auto* model = static_cast<QStandardItemModel*>(dxDBLookupTreeView_Customer->model());
        model->removeRows(0, model->rowCount());
        // Suppliers come straight from the database, ordered by code; column 0 is the code, column
        // 1 the company name, column 2 the contact name.
        QSqlQuery q = Database::exec(TDataModule1::ADOConnection_Main(),
                                     QStringLiteral("select Corp_code, provider_Corp_Name, provider_name from provider "
                                                    "order by Corp_code"));
        while (q.next()) {
            QList<QStandardItem*> cells;
            for (int c = 0; c < 3; ++c)
                cells << new QStandardItem(q.value(c).toString());
            // The code goes on the name cell because that is the model column the box searches and
            // returns.
            cells[1]->setData(q.value(0).toString(), Qt::UserRole);
            model->appendRow(cells);
        }
    }
}

// Reloads the bound editors and selects the unit, category and supplier stored in the row; every
// write ends here, so a choice the row rejected disappears from the widgets.
void Tfrm_Goods_edit::showRow()
{
    m_binder->setRow(m_row);
    selectData(cxDBLookupComboBox_Unit, m_model->value(m_row, QStringLiteral("Goods_unit")));
    selectData(dxDBLookupTreeView_GoodsType, m_model->value(m_row, QStringLiteral("Goods_class")));
    selectData(dxDBLookupTreeView_Customer, m_model->value(m_row, QStringLiteral("Provide_corp")));
    cxDBTextEdit_KeyinPerson->setText(m_model->value(m_row, QStringLiteral("Keyin_person")).toString());
    cxDBTextEdit_UpdateTime->setText(dateTimeText(m_model->value(m_row, QStringLiteral("Update_time"))));
    cxDBTextEdit_KeyinTime->setText(dateTimeText(m_model->value(m_row, QStringLiteral("Keyin_time"))));
}

void Tfrm_Goods_edit::ShowGoodsPicture() { GoodsPicture::ShowGoodsPicture(cxImage_GoodsPic, m_model, m_row); }

// Counts as changed when the row has model changes, the binder holds typed text not yet posted, a
// picture was picked or cleared, or picture files wait to be deleted.
bool Tfrm_Goods_edit::IsDataModified() const
{
    return m_model->rowState(m_row) != BatchTableModel::RowState::Unchanged || m_binder->isEditing() || m_newPicture
           || !m_clearedFiles.isEmpty();
}

// Does nothing when no text is pending. EditGoods runs before post so a saved row is stamped with
// the user and time before the typed values are written.
void Tfrm_Goods_edit::postEdits()
{
    if (!m_binder->isEditing())
        return;
    m_list->EditGoods(m_row);
    m_binder->post();
    showRow();
}

// Pending typed text is posted first; without that, showRow would reload the editors from the
// model and lose it.
void Tfrm_Goods_edit::setField(const QString& field, const QVariant& value)
{
    postEdits();
    m_list->EditGoods(m_row);
    m_model->setValue(m_row, field, value);
    showRow();
}

// Posts first so every check sees the typed values. The code is required, must be new only in
// EditMode 2, and the other missing fields are named in one message: with no name and no unit it
// shows "请填写[商品名称,计量单位]", the last comma chopped.
bool Tfrm_Goods_edit::CheckInput()
{
    postEdits();
    // Invisible characters in the code and the name go.
    for (const char* field : {"code", "Goods_name"}) {
        const QVariant v = m_model->value(m_row, QLatin1String(field));
        const QString clean = TextRules::storedText(v.toString(), false);
        // Null values are left alone, so a missing code or name is not turned into an empty string
        // here.
        if (!v.isNull() && clean != v.toString())
            setField(QLatin1String(field), clean);
    }
    const QString code = m_model->value(m_row, QStringLiteral("code")).toString();
    if (code.trimmed().isEmpty()) {
        MasterdataUi::info(QStringLiteral("商品编码不能为空"));
        return false;
    }
    if (EditMode == 2 && GoodsRecords::codeExists(code)) {
        MasterdataUi::info(QStringLiteral("该商品编码已经存在，请用其他编码"));
        return false;
    }
    QString missing;
    if (m_model->value(m_row, QStringLiteral("Goods_name")).toString().trimmed().isEmpty())
        missing += QStringLiteral("商品名称,");
    if (m_model->value(m_row, QStringLiteral("Goods_unit")).toString().trimmed().isEmpty())
        missing += QStringLiteral("计量单位,");
    if (m_model->value(m_row, QStringLiteral("Goods_class")).isNull())
        missing += QStringLiteral("商品分类,");
    if (m_model->value(m_row, QStringLiteral("Provide_corp")).isNull())
        missing += QStringLiteral("供应商,");
    if (!missing.isEmpty()) {
        missing.chop(1);
        MasterdataUi::info(QStringLiteral("请填写[") + missing + QLatin1Char(']'));
        return false;
    }
    return true;
}

// Returns false both when nothing changed and when the input is rejected, so callers test
// IsDataModified themselves to tell the two apart. A picture that cannot become JPEG stops the
// save before the row is written.
bool Tfrm_Goods_edit::save()
{
    if (!IsDataModified() || !CheckInput())
        return false;
    const QString name = m_model->value(m_row, QStringLiteral("PicturePath")).toString();
    const PictureStore store;
    std::unique_ptr<PictureStore::Replacement> replacement;
    // Only a newly picked picture is written: after a clear the path is null, so nothing is
    // prepared even though m_newPicture is set.
    if (m_newPicture && !name.isEmpty() && !cxImage_GoodsPic->picture().isNull()) {
        const QByteArray data = cxImage_GoodsPic->picture().jpegData();
        if (data.isEmpty())
            throw AppError(QStringLiteral("图片不能转换为 JPEG 格式，商品没有保存。"));
        replacement = store.prepare(name, data);
    }
    // A failed post drops the prepared file: the old one stays.
    m_model->submitRow(m_row);
    // The saved row is now an existing record, so the code is locked and later saves skip the
    // duplicate check.
    EditMode = 3;
    cxDBTextEdit_GoodsCode->setEnabled(false);
    m_newPicture = false;
    // The cleared list is taken and emptied before the files are removed, so a removal failure
    // thrown below still leaves the card unmodified.
    const QStringList cleared = m_clearedFiles;
    m_clearedFiles.clear();
    showRow();
    // The new file replaces the old one only after the row was submitted.
    if (replacement)
        replacement->commit();
    // Returns the names of the cleared files that could not be deleted.
    const QStringList failed = GoodsRecords::removeUnusedPictures(store, cleared);
    if (!failed.isEmpty())
        throw AppError(QStringLiteral("商品已保存，但以下图片文件不能删除：\n") + failed.join(QLatin1Char('\n')));
    return true;
}

// ---------------------------------------------------------------------------
// Actions

void Tfrm_Goods_edit::Action_SaveExecute() { save(); }

// An unchanged card closes without saving; a changed one closes only when the save succeeded.
// Accepted is passed on by closeEvent.
void Tfrm_Goods_edit::Action_SaveAndExitExecute()
{
    if (IsDataModified() && !save())
        return;
    m_closeResult = QDialog::Accepted;
    close();
}

// The current card is saved first; the goods screen then appends the new row and the card switches
// to it with a clean picture state.
void Tfrm_Goods_edit::Action_AddGoodsExecute()
{
    if (IsDataModified() && !save())
        return;
    m_row = m_list->AppendNewGoods();
    m_newPicture = false;
    m_clearedFiles.clear();
    showRow();
    ShowGoodsPicture();
}

// Restores the row from the model and forgets the picked or cleared picture, so the preview shows
// the stored picture again.
void Tfrm_Goods_edit::Action_CancleExecute()
{
    if (!IsDataModified())
        return;
    m_model->revertRow(m_row);
    m_newPicture = false;
    m_clearedFiles.clear();
    showRow();
    ShowGoodsPicture();
}

// Opens the supplier list in select mode. The look-ups are reloaded whatever the result, and a
// returned code is written like a choice from the box.
void Tfrm_Goods_edit::Action_SelectProviderExecute()
{
    const ScreenOpener::Result r = ScreenOpener::instance().open(
        QStringLiteral("TForm_Provider_List"), {{QStringLiteral("SelectMode"), 1}}, {QStringLiteral("ReturnValue")});
    // Suppliers added meanwhile appear in the look-up.
    loadLookups();
    showRow();
    if (r.ok())
        chooseProvider(r.values.value(QStringLiteral("ReturnValue")).toString());
}

// On a "no" the changes are discarded and the card stays open; on a "yes" it closes only if the
// save succeeded.
void Tfrm_Goods_edit::Action_ExitExecute()
{
    if (!IsDataModified()) {
        close();
        return;
    }
    if (!MasterdataUi::confirm(kChanged)) {
        Action_CancleExecute();
        return;
    }
    if (save())
        close();
}

// ---------------------------------------------------------------------------
// Look-ups and pickers

void Tfrm_Goods_edit::chooseCategory(int id)
{
    // Only leaf categories may be chosen; on refusal showRow puts back the category the row
    // already has.
    if (GoodsRecords::childCount(id) > 0) {
        MasterdataUi::info(QStringLiteral("只能选择最末一级的商品类别,请重新选择"));
        showRow();
        return;
    }
    setField(QStringLiteral("Goods_class"), id);
}

// The unit code from the box or the unit picker is written into the row through setField.
void Tfrm_Goods_edit::chooseUnit(const QString& unitCode) { setField(QStringLiteral("Goods_unit"), unitCode); }

void Tfrm_Goods_edit::chooseProvider(const QString& corpCode) { setField(QStringLiteral("Provide_corp"), corpCode); }

// Same flow as the supplier picker: open the unit list in select mode, reload the look-ups, then
// write any returned code.
void Tfrm_Goods_edit::cxButton1Click()
{
    const ScreenOpener::Result r = ScreenOpener::instance().open(
        QStringLiteral("Tbase_unit_frm"), {{QStringLiteral("SelectMode"), 1}}, {QStringLiteral("ReturnValue")});
    loadLookups();
    showRow();
    if (r.ok())
        chooseUnit(r.values.value(QStringLiteral("ReturnValue")).toString());
}

void Tfrm_Goods_edit::cxButton6Click()
{
    // Only toggles visibility; the purchase price stays bound and saved either way.
    dxLayoutControl1Item_PurchasePrice->setVisible(!dxLayoutControl1Item_PurchasePrice->isVisible());
}

// ---------------------------------------------------------------------------
// Picture

void Tfrm_Goods_edit::cxButton4Click()
{
    // The file name comes from the code in the edit box, not from the row, and PictureStore
    // returns an empty name for a code that cannot serve as a file name.
    const QString code = cxDBTextEdit_GoodsCode->text().trimmed();
    if (code.isEmpty()) {
        MasterdataUi::info(QStringLiteral("选择图片前请填写商品编码"));
        return;
    }
    const QString name = PictureStore::nameForCode(code);
    if (name.isEmpty()) {
        MasterdataUi::info(QStringLiteral(
            "商品编码中含有不能用于文件名的字符（/ \\ : .. 或控制字符），请修改商品编码后再选择图片"));
        return;
    }
    const QString file = Prompter::instance().openFileName(QStringLiteral("选择图片"), QString(), kPictureFilter);
    if (file.isEmpty())
        return;
    QString error;
    // Loaded at preview size; a null picture means loading failed, and the loader's error text is
    // thrown.
    const Picture picture = Picture::fromFile(file, &error, GoodsPicture::kPreviewSize);
    if (picture.isNull())
        throw AppError(error);
    // Only the name is stored now; the file itself is written by save from the picture in the box.
    setField(QStringLiteral("PicturePath"), name);
    cxImage_GoodsPic->setPicture(picture);
    m_newPicture = true;
}

void Tfrm_Goods_edit::cxButton5Click()
{
    // Clearing sets the path to null and queues the old file name once; the file is deleted only
    // after a successful save, and cancel drops the queue.
    const QString name = m_model->value(m_row, QStringLiteral("PicturePath")).toString();
    if (name.isEmpty()) {
        MasterdataUi::info(kNoPicture);
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确定要清除该图片吗？")))
        return;
    setField(QStringLiteral("PicturePath"), QVariant());
    // The file goes when the record is saved.
    if (!m_clearedFiles.contains(name))
        m_clearedFiles << name;
    cxImage_GoodsPic->showCaption(GoodsPicture::kNoPicture, GoodsPicture::kGrey);
    cxImage_GoodsPic->loadFailed = false;
    m_newPicture = true;
}

void Tfrm_Goods_edit::cxButton3Click()
{
    // The viewer opens only when the row names a picture and the preview loaded it.
    const QString name = m_model->value(m_row, QStringLiteral("PicturePath")).toString();
    if (name.isEmpty() || cxImage_GoodsPic->loadFailed) {
        MasterdataUi::info(kNoPicture);
        return;
    }
    ScreenOpener::instance().open(QStringLiteral("TSys_ViewPicture_Frm"), GoodsPicture::viewerFields(m_model, m_row));
}

// ---------------------------------------------------------------------------
// Closing

bool Tfrm_Goods_edit::FormCloseQuery()
{
    // Returns whether the close may go on. A "no" discards the changes and lets the card close.
    if (!IsDataModified())
        return true;
    if (!MasterdataUi::confirm(kChanged)) {
        ActionManager1->trigger(QStringLiteral("Action_Cancle"));
        return true;
    }
    // The input is checked here so a rejected card stays open and an error is shown instead of
    // being passed on from the close event.
    try {
        if (!CheckInput())
            return false;
    } catch (const AppError& e) {
        ActionList::showError(e.message());
        return false;
    }
    ActionManager1->trigger(QStringLiteral("Action_Save"));
    // The close goes on only if the save left nothing modified.
    return !IsDataModified();
}

void Tfrm_Goods_edit::SpeedButton2Click()
{
    // Marks this close as Accepted for closeEvent; it still runs the close query.
    m_closeResult = QDialog::Accepted;
    close();
}

void Tfrm_Goods_edit::closeEvent(QCloseEvent* e)
{
    // The result is read and reset before the query, so only the close that set Accepted returns
    // it; the close box, Escape or a stopped close leave Rejected for the next one.
    const int result = m_closeResult;
    m_closeResult = QDialog::Rejected;
    if (FormCloseQuery()) {
        e->accept();
        // Calls QDialog::done directly with the result read above, since the close has already
        // been accepted.
        QDialog::done(result);
    } else {
        e->ignore();
    }
}

void Tfrm_Goods_edit::reject()
{
    // Escape and the close box ask like "关闭".
    close();
}
