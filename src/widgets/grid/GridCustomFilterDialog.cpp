/*
 * Builds a modal dialog that edits up to two conditions on one grid column and converts between
 * its editors and a GridFilter. Each operator combo stores an index into kOps as item data.
 * setFilter looks up a combo entry by the operator it maps to, and filter() maps the chosen entry
 * back to a GridCondition. The AND/OR radio buttons carry the filter's orGroup flag.
 */
#include "GridCustomFilterDialog.h"
#include "Guard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One operator choice: the caption shown in a combo and the GridOp it selects.
struct OpItem {
    const char* text;
    GridOp op;
};

// Entry 0 is a blank choice that only the second combo offers. filter() skips any combo whose item
// data is 0, so leaving it chosen adds no condition.
const OpItem kOps[] = {
    {"", GridOp::Equal},
    {"等于", GridOp::Equal},
    {"不等于", GridOp::NotEqual},
    {"小于", GridOp::Less},
    {"小于或等于", GridOp::LessEqual},
    {"大于", GridOp::Greater},
    {"大于或等于", GridOp::GreaterEqual},
    {"类似", GridOp::Like},
    {"不类似", GridOp::NotLike},
    {"为空", GridOp::IsNull},
    {"不为空", GridOp::IsNotNull},
};

} // namespace

GridCustomFilterDialog::GridCustomFilterDialog(const QString& columnCaption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GridCustomFilterDialog"));
    setWindowTitle(QStringLiteral("自定义过滤"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("显示满足以下条件的记录："), this));
    auto* caption = new QLabel(columnCaption, this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    lay->addWidget(caption);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        m_op[i] = new QComboBox(this);
        // The item data is the kOps index, not the combo row. The first combo starts at index 1,
        // so it has no blank entry and always yields a condition, and its rows are one less than
        // their indices.
        for (int k = (i == 0 ? 1 : 0); k < int(std::size(kOps)); ++k)
            m_op[i]->addItem(QString::fromUtf8(kOps[k].text), k);
        m_value[i] = new QLineEdit(this);
        m_value[i]->setMinimumWidth(180);
        // Grid row 1 is left free for the AND/OR buttons added below, so the two conditions sit in
        // rows 0 and 2.
        grid->addWidget(m_op[i], i == 0 ? 0 : 2, 0);
        grid->addWidget(m_value[i], i == 0 ? 0 : 2, 1);
    }
    auto* join = new QHBoxLayout;
    m_and = new QRadioButton(QStringLiteral("与"), this);
    m_or = new QRadioButton(QStringLiteral("或"), this);
    m_and->setChecked(true);
    join->addSpacing(20);
    join->addWidget(m_and);
    join->addWidget(m_or);
    join->addStretch();
    grid->addLayout(join, 1, 0, 1, 2);
    lay->addLayout(grid);
    lay->addWidget(new QLabel(QStringLiteral("用 _ 代表任意单个字符\n用 % 代表任意多个字符"), this));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    Guard::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    Guard::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

void GridCustomFilterDialog::setFilter(int column, const GridFilter& f)
{
    QList<GridCondition> conds;
    for (const auto& c : f.conditions)
        if (c.column == column)
            conds << c;
    // Only top-level conditions on this column are loaded, at most two. A condition inside a
    // sub-group, or a third one, is not shown.
    for (int i = 0; i < 2 && i < conds.size(); ++i) {
        for (int k = 0; k < m_op[i]->count(); ++k) {
            const int item = m_op[i]->itemData(k).toInt();
            // Item 0 is excluded because the blank entry also maps to Equal. An Equal condition
            // then selects the named entry instead of the blank.
            if (item > 0 && kOps[item].op == conds[i].op) {
                m_op[i]->setCurrentIndex(k);
                break;
            }
        }
        m_value[i]->setText(conds[i].value.toString());
    }
    (f.orGroup ? m_or : m_and)->setChecked(true);
}

GridFilter GridCustomFilterDialog::filter(int column) const
{
    GridFilter f;
    f.orGroup = m_or->isChecked();
    for (int i = 0; i < 2; ++i) {
        const int item = m_op[i]->currentData().toInt();
        if (item <= 0)
            continue;
        GridCondition c;
        c.column = column;
        c.op = kOps[item].op;
        if (c.op != GridOp::IsNull && c.op != GridOp::IsNotNull)
            c.value = m_value[i]->text();
        f.conditions << c;
    }
    // With fewer than two conditions the join has no effect, so orGroup is reset. For example, one
    // condition with OR checked still yields an AND filter.
    if (f.conditions.size() < 2)
        f.orGroup = false;
    return f;
}
