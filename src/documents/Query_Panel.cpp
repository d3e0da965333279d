#include "Query_Panel.h"

#include "Guard.h"
#include "MasterdataUi.h"
#include "OptionalDateEdit.h"
#include "ScreenOpener.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TQuery_Panel_Frm* Query_Panel_Frm = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("TQuery_Panel_Frm"),
                                              [] { return new TQuery_Panel_Frm(); });

QString titleOf(int kind)
{
    switch (kind) {
    case 2: return QStringLiteral("工作单查询");
    case 3: return QStringLiteral("出仓单查询");
    case 4: return QStringLiteral("出货单单查询");
    case 5: return QStringLiteral("订货单查询");
    default: return QString();
    }
}
} // namespace

TQuery_Panel_Frm::TQuery_Panel_Frm(QWidget* parent) : QDialog(parent)
{
    Query_Panel_Frm = this;
    setObjectName(QStringLiteral("Query_Panel_Frm"));
    setWindowTitle(QStringLiteral("单据查询"));
    setMinimumSize(430, 440);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("dxLayoutControl1"));
    MasterdataUi::applyStyle(panel, QStringLiteral("dxLayoutStandardLookAndFeel_ver"));
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(24, 16, 24, 16);
    pl->setSpacing(10);

    Label_Title = new QLabel(QStringLiteral("单据查询"), panel);
    Label_Title->setObjectName(QStringLiteral("Label_Title"));
    QFont tf = Label_Title->font();
    tf.setBold(true);
    tf.setPixelSize(20);
    Label_Title->setFont(tf);
    Label_Title->setAlignment(Qt::AlignCenter);
    pl->addWidget(Label_Title);
    pl->addSpacing(8);

    auto* form = new QGridLayout();
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    int row = 0;
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto textRow = [&](const char* name, const QString& caption, int maxLength) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        form->addWidget(label(caption), row, 0);
        form->addWidget(e, row, 1, 1, 3);
        ++row;
        return e;
    };
    auto dateEdit = [&](QWidget* parent, const char* name) {
        auto* e = new OptionalDateEdit(parent);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    cxTextEdit_jiudian = textRow("cxTextEdit_jiudian", QStringLiteral("酒店名称"), 100);
    cxTextEdit_GainCustomer = textRow("cxTextEdit_GainCustomer", QStringLiteral("客户名称："), 50);
    cxTextEdit_HeadCode = textRow("cxTextEdit_HeadCode", QStringLiteral("国内电话："), 50);

    // A date range as one group: caption, from, "至", to.
    auto rangeGroup = [&](const char* name, const QString& caption, OptionalDateEdit*& from,
                          OptionalDateEdit*& to, const char* fromName, const char* toName) {
        auto* group = new QWidget(panel);
        group->setObjectName(QLatin1String(name));
        auto* gl = new QHBoxLayout(group);
        gl->setContentsMargins(0, 0, 0, 0);
        gl->setSpacing(8);
        from = dateEdit(group, fromName);
        to = dateEdit(group, toName);
        auto* cap = new QLabel(caption, group);
        cap->setMinimumWidth(70);
        cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gl->addWidget(cap);
        gl->addWidget(from, 1);
        gl->addWidget(new QLabel(QStringLiteral("至"), group));
        gl->addWidget(to, 1);
        form->addWidget(group, row++, 0, 1, 4);
        return group;
    };
    dxLayoutControl1Group_OrderDate =
        rangeGroup("dxLayoutControl1Group_OrderDate", QStringLiteral("订货日期："), cxDateEdit_OrderDate_From,
                   cxDateEdit_OrderDate_To, "cxDateEdit_OrderDate_From", "cxDateEdit_OrderDate_To");
    dxLayoutControl1Group_ShipDate =
        rangeGroup("dxLayoutControl1Group_ShipDate", QStringLiteral("交货日期："), cxDateEdit_ShipDate_From,
                   cxDateEdit_ShipDate_To, "cxDateEdit_ShipDate_From", "cxDateEdit_ShipDate_To");
    cxDateEdit_KeyInDate_From = dateEdit(panel, "cxDateEdit_KeyInDate_From");
    cxDateEdit_KeyInDate_To = dateEdit(panel, "cxDateEdit_KeyInDate_To");
    form->addWidget(label(QStringLiteral("制单日期：")), row, 0);
    form->addWidget(cxDateEdit_KeyInDate_From, row, 1);
    form->addWidget(new QLabel(QStringLiteral("至"), panel), row, 2);
    form->addWidget(cxDateEdit_KeyInDate_To, row, 3);
    ++row;
    pl->addLayout(form);
    pl->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cxButton1 = MasterdataUi::pushButton(panel, QStringLiteral("cxButton1"), QStringLiteral("查询"), QSize(80, 28));
    cxButton2 = MasterdataUi::pushButton(panel, QStringLiteral("cxButton2"), QStringLiteral("取消"), QSize(80, 28));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addStretch(1);
    pl->addLayout(buttons);
    root->addWidget(panel);

    Guard::connect(cxButton1, &QPushButton::clicked, this, &TQuery_Panel_Frm::cxButton1Click);
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { close(); });
    // Enter in any field runs 查询.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);

    resize(430, 440);
}

TQuery_Panel_Frm::~TQuery_Panel_Frm()
{
    if (Query_Panel_Frm == this)
        Query_Panel_Frm = nullptr;
}

bool TQuery_Panel_Frm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            Guard::run([this] { cxButton1Click(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TQuery_Panel_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_initialised)
        return;
    m_initialised = true;
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    Guard::run([this] { InitForm(); });
}

void TQuery_Panel_Frm::InitForm()
{
    m_initialised = true;
    dxLayoutControl1Group_OrderDate->hide();
    dxLayoutControl1Group_ShipDate->hide();
    if (QueryKind == 0) {
        MasterdataUi::info(QStringLiteral("请指定要查询何种单据"));
        QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
        return;
    }
    const QString title = titleOf(QueryKind);
    if (!title.isEmpty()) {
        setWindowTitle(title);
        Label_Title->setText(title);
    }
}

void TQuery_Panel_Frm::cxButton1Click()
{
    if (QueryKind == 5)
        ApplyQueryFilter();
}

void TQuery_Panel_Frm::ApplyQueryFilter()
{
    ScreenOpener::instance().open(QStringLiteral("TForm_Quotation_List"),
                                  {{QStringLiteral("QueryTelephone"), cxTextEdit_HeadCode->text()},
                                   {QStringLiteral("QueryRummery"), cxTextEdit_jiudian->text()},
                                   {QStringLiteral("QueryClientName"), cxTextEdit_GainCustomer->text()},
                                   {QStringLiteral("QueryKeyInFrom"), cxDateEdit_KeyInDate_From->date()},
                                   {QStringLiteral("QueryKeyInTo"), cxDateEdit_KeyInDate_To->date()}});
}
