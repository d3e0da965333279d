/*
 * Dialog that sets a new password for the logged-in user. The password is typed twice into masked
 * fields, and a check box shows or hides both. OK compares the two, hashes the text with
 * PasswordHash and writes the hash to that user's Sys_user row. The dialog is accepted only when
 * the update reports at least one changed row. A mismatch clears both fields and keeps the dialog
 * open; other failures are thrown as AppError or DbError.
 */
#include "SYS_ChangePassword.h"

#include "ActionList.h"
#include "AppError.h"
#include "BoxAnchor.h"
#include "Database.h"
#include "Guard.h"
#include "PasswordEcho.h"
#include "PasswordHash.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "public_Style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

TSYS_ChangePassword_Frm* SYS_ChangePassword_Frm = nullptr;

namespace {
// Lets ScreenOpener build this dialog from its class name.
const ScreenOpener::Registration registration(QStringLiteral("TSYS_ChangePassword_Frm"),
                                              [] { return new TSYS_ChangePassword_Frm(); });

// Longest password accepted (the stored hash has a length of its own).
constexpr int kPasswordLength = 255;

void plainMessage(const QString& text)
{
    // The message has no icon and a single OK button, and is titled with the application's display
    // name.
    Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}
} // namespace

TSYS_ChangePassword_Frm::TSYS_ChangePassword_Frm(QWidget* parent) : QDialog(parent)
{
    SYS_ChangePassword_Frm = this;
    setObjectName(QStringLiteral("SYS_ChangePassword_Frm"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFont(TPublic_StyleControl::songFont(12));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 18, 20, 14);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        PasswordEcho::apply(e);
        e->setMaxLength(kPasswordLength);
        return e;
    };
    cxTextEdit_newpsw = edit("cxTextEdit_newpsw");
    cxTextEdit_comfirm = edit("cxTextEdit_comfirm");
    grid->addWidget(new QLabel(QStringLiteral("新密码"), this), 0, 0);
    grid->addWidget(cxTextEdit_newpsw, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("重输确认"), this), 1, 0);
    grid->addWidget(cxTextEdit_comfirm, 1, 1);
    cxCheckBox1 = new QCheckBox(QStringLiteral("显示密码"), this);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    grid->addWidget(cxCheckBox1, 2, 1);
    root->addLayout(grid);
    root->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("确定"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // OK is the default button and Cancel never becomes the default, so Enter in either field
    // confirms.
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("取消"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setAutoDefault(false);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    root->addLayout(buttons);

    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { reject(); });
    Guard::connect(cxCheckBox1, &QCheckBox::toggled, this, [this] { cxCheckBox1Click(); });

    setFixedSize(300, 170);
}

TSYS_ChangePassword_Frm::~TSYS_ChangePassword_Frm()
{
    // The global is cleared only while it still points here, so deleting an older dialog does not
    // clear the pointer to a newer one.
    if (SYS_ChangePassword_Frm == this)
        SYS_ChangePassword_Frm = nullptr;
}

void TSYS_ChangePassword_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // After the base show, the dialog is centred on the anchor widget's frame. With no visible
    // anchor, the default placement stands.
    QWidget* anchor = boxAnchor();
    if (anchor && anchor->isVisible()) {
        QRect r = rect();
        r.moveCenter(anchor->frameGeometry().center());
        move(r.topLeft());
    }
}

void TSYS_ChangePassword_Frm::cxCheckBox1Click()
{
    // Both fields always share one echo mode, taken from the check box.
    const QLineEdit::EchoMode mode = cxCheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    cxTextEdit_newpsw->setEchoMode(mode);
    cxTextEdit_comfirm->setEchoMode(mode);
}

void TSYS_ChangePassword_Frm::cxButton1Click()
{
    const QString password = cxTextEdit_newpsw->text();
    if (password != cxTextEdit_comfirm->text()) {
        plainMessage(QStringLiteral("两次输入的密码不相符，请重新输入"));
        cxTextEdit_newpsw->clear();
        cxTextEdit_comfirm->clear();
        cxTextEdit_newpsw->setFocus();
        return;
    }
    // Throws before any hashing or writing when there is no current user name.
    if (!CurrUser || CurrUser->user_name.isEmpty())
        throw AppError(QStringLiteral("找不到当前用户，密码没有修改"));
    const QString hash = PasswordHash::hash(password);
    int updated = 0;
    try {
        // Only rows of type 1 match, and LOWER on both sides makes the name comparison
        // case-insensitive. The CAST makes the bound name compare as text.
        QSqlQuery q = Database::exec(TDataModule1::ADOConnection_Main(),
                                     QStringLiteral("UPDATE Sys_user SET password=? WHERE type=1"
                                                    " AND LOWER(User_name)=LOWER(CAST(? AS TEXT))"),
                                     {hash, CurrUser->user_name});
        updated = q.numRowsAffected();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("密码修改失败：") + e.message());
    }
    // numRowsAffected gives -1 when the count is unknown and 0 when no row matched. Both are
    // treated as "user not found", and the dialog stays open.
    if (updated <= 0)
        throw AppError(QStringLiteral("找不到当前用户，密码没有修改"));
    accept();
}
