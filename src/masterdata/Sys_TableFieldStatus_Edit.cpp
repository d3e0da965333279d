/*
 * Lets the user name the value-list screen's current entry. The constructor binds its two edits,
 * through a RowBinder, to that entry's row in the screen's ADOTable_detail, so the screen must
 * exist with its entry current before this dialog is built. On closing, done either posts the
 * bound edits into that row or, after 取消, reverts a row still marked Inserted.
 */
#include "Sys_TableFieldStatus_Edit.h"
#include "Guard.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "RowBinder.h"
#include "ScreenOpener.h"
#include "Sys_TableFieldStatus.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSys_TableFieldStatus_Edit_Frm* Sys_TableFieldStatus_Edit_Frm = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("TSys_TableFieldStatus_Edit_Frm"),
                                              [] { return new TSys_TableFieldStatus_Edit_Frm(); });
}

TSys_TableFieldStatus_Edit_Frm::TSys_TableFieldStatus_Edit_Frm(QWidget* parent) : QDialog(parent)
{
    // Without the value-list screen there is no entry to bind, so construction fails with an
    // AppError before any widget is built.
    if (!Sys_TableFieldStatus_frm)
        throw AppError(QStringLiteral("参数表没有打开。"));
    Sys_TableFieldStatus_Edit_Frm = this;
    setObjectName(QStringLiteral("Sys_TableFieldStatus_Edit_Frm"));
    setWindowTitle(QStringLiteral("请输入参数名称"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 12);
    auto* form = new QFormLayout;
    cxDBTextEdit1 = new QLineEdit(this);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    cxDBTextEdit1->setEnabled(false);
    cxDBTextEdit2 = new QLineEdit(this);
    cxDBTextEdit2->setObjectName(QStringLiteral("cxDBTextEdit2"));
    cxDBTextEdit2->setMaxLength(20);  // StatusName holds 20 characters
    cxDBTextEdit2->setMinimumWidth(220);
    form->addRow(QStringLiteral("编号："), cxDBTextEdit1);
    form->addRow(QStringLiteral("名称："), cxDBTextEdit2);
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

    BatchTableModel* detail = Sys_TableFieldStatus_frm->ADOTable_detail;
    // The binder takes the screen's current entry row at construction; a row of -1 (no current
    // entry) leaves done with nothing to post or revert.
    m_binder = new RowBinder(detail, Sys_TableFieldStatus_frm->currentEntryRow(), this);
    m_binder->bind(cxDBTextEdit1, QStringLiteral("StatusValue"));
    m_binder->bind(cxDBTextEdit2, QStringLiteral("StatusName"));

    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] {
        // The flag, not the result code, decides what done does: reject() from Esc or the close
        // box leaves it false.
        m_cancelled = true;
        done(QDialog::Rejected);
    });
}

TSys_TableFieldStatus_Edit_Frm::~TSys_TableFieldStatus_Edit_Frm()
{
    if (Sys_TableFieldStatus_Edit_Frm == this)
        Sys_TableFieldStatus_Edit_Frm = nullptr;
}

void TSys_TableFieldStatus_Edit_Frm::done(int r)
{
    BatchTableModel* detail = m_binder->model();
    const int row = m_binder->row();
    // A row of -1, or one beyond the model's rows, is skipped and the dialog still closes.
    if (detail && row >= 0 && row < detail->rowCount()) {
        if (m_cancelled) {
            // Cancelling reverts only a row still marked Inserted; for any other row state nothing
            // is posted or reverted.
            if (detail->rowState(row) == BatchTableModel::RowState::Inserted)
                detail->revertRow(row);
        } else {
            m_binder->post();
        }
    }
    QDialog::done(r);
}
