/*
 * Builds a small dialog with two text fields and a unit combo box whose item text is a unit name
 * and whose item data is the unit code, filled once at construction from the data module's unit
 * table. Values go in and out only through the setter and getter pairs, which the Q_PROPERTY
 * entries expose by name, and OK and Cancel just accept or reject. The global
 * Form_Goods_class_Edit points at the most recently constructed instance until that instance is
 * destroyed.
 */
#include "Base_Goods_class_Edit.h"
#include "Guard.h"

#include "BatchTableModel.h"
#include "EditLimits.h"
#include "MasterdataUi.h"
#include "Public_data_model.h"
#include "ScreenOpener.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Set by each constructor and cleared by the destructor only while it still points at the instance
// being destroyed.
TForm_Goods_class_Edit* Form_Goods_class_Edit = nullptr;

namespace {
// Registers a factory under the class name so ScreenOpener can create this dialog by name.
const ScreenOpener::Registration registration(QStringLiteral("TForm_Goods_class_Edit"),
                                              [] { return new TForm_Goods_class_Edit(); });
}

TForm_Goods_class_Edit::TForm_Goods_class_Edit(QWidget* parent) : QDialog(parent)
{
    Form_Goods_class_Edit = this;
    setObjectName(QStringLiteral("Form_Goods_class_Edit"));
    setWindowTitle(QStringLiteral("商品大类"));

    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxDBTextEdit1 = new QLineEdit(this);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    // The input's limits follow the goods_group table's Class_name column, the same table that
    // CategoryTree uses for goods categories.
    EditLimits::applyColumn(cxDBTextEdit1, QStringLiteral("goods_group"), QStringLiteral("Class_name"));
    cxDBTextEdit2 = new QLineEdit(this);
    cxDBTextEdit2->setObjectName(QStringLiteral("cxDBTextEdit2"));
    EditLimits::applyColumn(cxDBTextEdit2, QStringLiteral("goods_group"), QStringLiteral("Class_Size"));
    cxDBLookupComboBox1 = new QComboBox(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    // An item with empty text and empty data comes first, so a category without a unit selects
    // index 0 and classUnit() returns an empty string.
    cxDBLookupComboBox1->addItem(QString(), QString());
    // Without a data module or unit table the box holds only the empty item, and any code later
    // set is added as its own item by setClassUnit.
    if (DataModule1 && DataModule1->ADOTable_Unit()) {
        BatchTableModel* units = DataModule1->ADOTable_Unit();
        for (int r = 0; r < units->rowCount(); ++r)
            cxDBLookupComboBox1->addItem(units->value(r, QStringLiteral("Unit_name")).toString(),
                                         units->value(r, QStringLiteral("unit_code")).toString());
    }
    form->addRow(QStringLiteral("商品大类名称"), cxDBTextEdit1);
    form->addRow(QStringLiteral("规格"), cxDBTextEdit2);
    form->addRow(QStringLiteral("计量单位"), cxDBLookupComboBox1);
    root->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("确定"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("取消"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    root->addLayout(buttons);
    Guard::connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    Guard::connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
}

TForm_Goods_class_Edit::~TForm_Goods_class_Edit()
{
    if (Form_Goods_class_Edit == this)
        Form_Goods_class_Edit = nullptr;
}

QString TForm_Goods_class_Edit::className() const { return cxDBTextEdit1->text(); }
void TForm_Goods_class_Edit::setClassName(const QString& v) { cxDBTextEdit1->setText(v); }
QString TForm_Goods_class_Edit::classSize() const { return cxDBTextEdit2->text(); }
void TForm_Goods_class_Edit::setClassSize(const QString& v) { cxDBTextEdit2->setText(v); }
// Returns the item data, the unit code, not the shown unit name.
QString TForm_Goods_class_Edit::classUnit() const { return cxDBLookupComboBox1->currentData().toString(); }

void TForm_Goods_class_Edit::setClassUnit(const QString& v)
{
    // The search uses the trimmed code, so " 05 " finds the item whose data is "05"; a code not in
    // the box, say "99", is appended with "99" as both text and data and selected.
    int i = cxDBLookupComboBox1->findData(v.trimmed());
    if (i < 0 && !v.isEmpty()) {
        // A code that the unit table no longer holds is kept as it is.
        cxDBLookupComboBox1->addItem(v, v);
        i = cxDBLookupComboBox1->count() - 1;
    }
    // std::max keeps a not-found index from going below 0, which selects the empty first item.
    cxDBLookupComboBox1->setCurrentIndex(std::max(0, i));
}
