/*
 * Builds a query dialog with three text fields and three date-range rows, two of which stay
 * hidden, and registers it with ScreenOpener so it can be opened by class name. On first show it
 * centres itself and runs InitForm, which closes the dialog with a message when QueryKind is 0 and
 * otherwise retitles it for kinds 2 to 5. Pressing 查询, or Enter in any line edit or either button,
 * calls cxButton1Click; only kind 5 then opens the quotation list with the typed values as named
 * parameters. The global Query_Panel_Frm points at the most recently constructed panel.
 */
#include "Query_Panel.h"

#include "Guard.h"
#include "MasterdataUi.h"
#include "OptionalDateEdit.h"
#include "ScreenOpener.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// Set by each constructor; the destructor clears it only while it still points at that instance.
TQuery_Panel_Frm* Query_Panel_Frm = nullptr;

namespace {
// A namespace-scope object, so the factory is registered during static initialisation, before any
// code asks ScreenOpener for "TQuery_Panel_Frm".
const ScreenOpener::Registration registration(QStringLiteral("TQuery_Panel_Frm"),
                                              [] { return new TQuery_Panel_Frm(); });

// Any other kind, such as 1 or 6, gives an empty string, and InitForm then keeps the title "单据查询".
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

    // One row per field; the hidden groups take no room.
    auto* form = new QVBoxLayout();
    form->setSpacing(10);
    // The caption is a fixed 80-pixel, right-aligned label. A QLabel among the fields, such as
    // "至", keeps its natural width, while every other field gets stretch 1, so the two date edits
    // split the remaining width equally. Returns the row so rangeRow can hand it back for hiding.
    auto addRow = [&](QWidget* row, const QString& caption, const QList<QWidget*>& fields) {
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(8);
        auto* l = new QLabel(caption, row);
        l->setFixedWidth(80);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rl->addWidget(l);
        for (QWidget* f : fields) {
            if (auto* t = qobject_cast<QLabel*>(f))
                rl->addWidget(t);
            else
                rl->addWidget(f, 1);
        }
        form->addWidget(row);
        return row;
    };
    // maxLength caps what can be typed, for example 100 characters for the hotel name and 50 for
    // the others.
    auto textRow = [&](const char* name, const QString& caption, int maxLength) {
        auto* row = new QWidget(panel);
        auto* e = new QLineEdit(row);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        addRow(row, caption, {e});
        return e;
    };
    // The two date edits are written into the caller's members through the reference parameters.
    // The row widget takes the group name and is returned so that it can be hidden as a unit.
    auto rangeRow = [&](const char* name, const QString& caption, OptionalDateEdit*& from, OptionalDateEdit*& to,
                        const char* fromName, const char* toName) {
        auto* row = new QWidget(panel);
        row->setObjectName(QLatin1String(name));
        from = new OptionalDateEdit(row);
        from->setObjectName(QLatin1String(fromName));
        to = new OptionalDateEdit(row);
        to->setObjectName(QLatin1String(toName));
        return addRow(row, caption, {from, new QLabel(QStringLiteral("至"), row), to});
    };
    cxTextEdit_jiudian = textRow("cxTextEdit_jiudian", QStringLiteral("酒店名称"), 100);
    cxTextEdit_GainCustomer = textRow("cxTextEdit_GainCustomer", QStringLiteral("客户名称："), 50);
    cxTextEdit_HeadCode = textRow("cxTextEdit_HeadCode", QStringLiteral("国内电话："), 50);
    dxLayoutControl1Group_OrderDate =
        rangeRow("dxLayoutControl1Group_OrderDate", QStringLiteral("订货日期："), cxDateEdit_OrderDate_From,
                 cxDateEdit_OrderDate_To, "cxDateEdit_OrderDate_From", "cxDateEdit_OrderDate_To");
    dxLayoutControl1Group_ShipDate =
        rangeRow("dxLayoutControl1Group_ShipDate", QStringLiteral("交货日期："), cxDateEdit_ShipDate_From,
                 cxDateEdit_ShipDate_To, "cxDateEdit_ShipDate_From", "cxDateEdit_ShipDate_To");
    // Kept for the other kinds of document; no condition is built from them.
    dxLayoutControl1Group_OrderDate->hide();
    dxLayoutControl1Group_ShipDate->hide();
    // This row widget is not stored anywhere; only its two date edits are reached later, through
    // their members.
    rangeRow("dxLayoutControl1Group_KeyInDate", QStringLiteral("制单日期："), cxDateEdit_KeyInDate_From,
             cxDateEdit_KeyInDate_To, "cxDateEdit_KeyInDate_From", "cxDateEdit_KeyInDate_To");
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
    // Enter in any control, the buttons included, runs 查询.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);
    // The buttons are filtered as well, so Enter on a focused 取消 also runs the query rather than
    // cancelling.
    for (QPushButton* b : {cxButton1, cxButton2})
        b->installEventFilter(this);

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
    // The event is handed on rather than consumed here, so the focused control still receives the
    // key.
    return QDialog::eventFilter(watched, event);
}

void TQuery_Panel_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centring and InitForm run only on the first show; a dialog that is hidden and shown again
    // keeps its position.
    if (m_initialised)
        return;
    m_initialised = true;
    // screen() can be null; otherwise the dialog is moved so that its centre lands on the centre
    // of the available area.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    Guard::run([this] { InitForm(); });
}

void TQuery_Panel_Frm::InitForm()
{
    // The flag is also set here, so calling InitForm before the first show makes showEvent skip
    // both the centring and a second InitForm.
    m_initialised = true;
    dxLayoutControl1Group_OrderDate->hide();
    dxLayoutControl1Group_ShipDate->hide();
    if (QueryKind == 0) {
        MasterdataUi::info(QStringLiteral("请指定要查询何种单据"));
        // done() is deferred to the event loop, so the dialog closes with Accepted after the
        // current show has finished rather than from inside it.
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
    // Every kind other than 5 makes the click do nothing.
    if (QueryKind == 5)
        ApplyQueryFilter();
}

void TQuery_Panel_Frm::ApplyQueryFilter()
{
    // cxTextEdit_HeadCode is the field captioned 国内电话 and is sent as QueryTelephone. The two
    // key-in dates are passed exactly as the date edits report them.
    ScreenOpener::instance().open(QStringLiteral("TForm_Quotation_List"),
                                  {{QStringLiteral("QueryTelephone"), cxTextEdit_HeadCode->text()},
                                   {QStringLiteral("QueryRummery"), cxTextEdit_jiudian->text()},
                                   {QStringLiteral("QueryClientName"), cxTextEdit_GainCustomer->text()},
                                   {QStringLiteral("QueryKeyInFrom"), cxDateEdit_KeyInDate_From->date()},
                                   {QStringLiteral("QueryKeyInTo"), cxDateEdit_KeyInDate_To->date()}});
}
