/*
 * Creates a new account book by copying an existing one that the user picks from a grid. The
 * constructor lays out name and description fields, a read-only single-selection grid over the
 * system connection's AccountBook table, and Create/Cancel buttons, then loads the rows. Each show
 * first calls AccountBookCopy::removeStaleCopies on the program's db folder and then openQuery,
 * which returns early once rows are loaded. Create refuses the server edition, an empty name, no
 * selection and a name that is already in the grid. It then copies the selected row's FilePath and
 * stores the new book in CurrAccountBook before accepting.
 */
#include "EditLimits.h"
#include "sys_BuiltAccoutBook.h"

#include "AccountBookCopy.h"
#include "ProgramFolder.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "Guard.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "public_Style.h"
#include "zqDialog_RunTimeInfo.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at that instance, so
// destroying an older dialog cannot null a newer one.
Tsys_BuiltAccoutBook_frm* sys_BuiltAccoutBook_frm = nullptr;

namespace {
// Registers a factory under the class name; TLoginFrm::cxButton1Click opens this screen by that
// same string, so the two strings must stay equal.
const ScreenOpener::Registration registration(QStringLiteral("Tsys_BuiltAccoutBook_frm"),
                                              [] { return new Tsys_BuiltAccoutBook_frm(); });

// Column lengths of AccountBook.
constexpr int kNameLength = 100;
// Both lengths go to setMaxLength below, which counts UTF-16 units of the QString.
constexpr int kDescriptionLength = 255;

// Shown instead of creating a book whenever SoftwareInfo exists and its IsAccess flag is false.
const QString kServerText = QStringLiteral(
    "服务器版的帐册都在 config.ini 指定的服务器数据库中，不能在这里创建。请在服务器上新建空数据库，"
    "用 kelvora_setup --init-server 初始化，并在 config.ini 的 [SQL_SERVER] 中指向它。");

// No icon, the application display name as title and a single OK button.
void plainMessage(const QString& text)
{
    Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}


// Single-line text: no control characters.
void refuseControlChars(QLineEdit* e)
{
    // The validator is parented to the edit, so it lives and dies with that field.
    e->setValidator(new NoControlCharsValidator(e));
}
} // namespace

Tsys_BuiltAccoutBook_frm::Tsys_BuiltAccoutBook_frm(QWidget* parent) : QDialog(parent)
{
    sys_BuiltAccoutBook_frm = this;
    setObjectName(QStringLiteral("sys_BuiltAccoutBook_frm"));
    setWindowTitle(QStringLiteral("创建新帐册"));
    setFont(TPublic_StyleControl::songFont(12));
    setAutoFillBackground(true);
    // autoFillBackground above is needed for this white Window colour to be painted behind the
    // children.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 12);
    root->setSpacing(8);
    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(8);
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setMaxLength(kNameLength);
    refuseControlChars(cxTextEdit1);
    cxTextEdit1->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #0000FF; padding: 1px; }"));
    // The description starts with a default text, so it may be left as is; the name starts empty.
    cxTextEdit2 = new QLineEdit(QStringLiteral("用户账本"), this);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->setMaxLength(kDescriptionLength);
    refuseControlChars(cxTextEdit2);
    fields->addWidget(new QLabel(QStringLiteral("新帐册名称："), this), 0, 0);
    fields->addWidget(cxTextEdit1, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("新帐册描述："), this), 1, 0);
    fields->addWidget(cxTextEdit2, 1, 1);
    root->addLayout(fields);

    Label2 = new QLabel(QStringLiteral("请从下面选择一本帐册，选中的帐册将作为新帐册的创建依据"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    root->addWidget(Label2);

    ADOQuery1 = new BatchTableModel(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    cxGrid1DBTableView1 = new DataGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setGridStyle(QStringLiteral("cxGridTableViewStyleSheet_ZQ"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1AccountBookName"),
                                   QStringLiteral("AccountBookName"), QStringLiteral("帐册名称"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1description"), QStringLiteral("description"),
                                   QStringLiteral("帐册描述"));
    // The remaining AccountBook fields get columns with the last argument false; the widths below
    // address columns 0 and 1, the name and description added first.
    for (const char* hidden : {"id", "DatabaseName", "FilePath", "version", "Builtdate", "Type"})
        cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1") + QLatin1String(hidden),
                                       QLatin1String(hidden), QLatin1String(hidden), false);
    cxGrid1DBTableView1->setColumnFilterEnabled(false);
    cxGrid1DBTableView1->setEditable(false);
    cxGrid1DBTableView1->setMultiSelect(false);
    cxGrid1DBTableView1->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1DBTableView1->setSourceModel(ADOQuery1);
    cxGrid1DBTableView1->view()->setColumnWidth(0, 134);
    cxGrid1DBTableView1->view()->setColumnWidth(1, 242);
    root->addWidget(cxGrid1DBTableView1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("创建"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // With autoDefault off, Enter in a field does not press Create or Cancel.
    cxButton1->setAutoDefault(false);
    cxButton2 = new QPushButton(QStringLiteral("取消"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setAutoDefault(false);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addStretch();
    root->addLayout(buttons);

    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { reject(); });

    setFixedSize(407, 447);
    // Loads the grid during construction; the openQuery call from FormShow then finds the model
    // already selected and keeps the rows and selection.
    Guard::run([this] { openQuery(); });
}

Tsys_BuiltAccoutBook_frm::~Tsys_BuiltAccoutBook_frm()
{
    if (sys_BuiltAccoutBook_frm == this)
        sys_BuiltAccoutBook_frm = nullptr;
}

void Tsys_BuiltAccoutBook_frm::openQuery()
{
    if (ADOQuery1->isSelected())
        return;
    ADOQuery1->setDatabase(TDataModule1::ADOConnection_system());
    ADOQuery1->setQuery(QStringLiteral("SELECT * FROM AccountBook ORDER BY id"));
    ADOQuery1->select();
    // Preselects the first book so Create works without a click; with zero rows nothing is
    // selected and Create answers "请选择一本帐册".
    if (ADOQuery1->rowCount() > 0) {
        // Maps view row 0 to its model row, because the view order may differ from the model
        // order.
        const int first = cxGrid1DBTableView1->sourceRow(0);
        cxGrid1DBTableView1->setCurrentSourceRow(first);
        cxGrid1DBTableView1->selectSourceRows({first});
    }
}

void Tsys_BuiltAccoutBook_frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Guard::run([this] { FormShow(); });
}

void Tsys_BuiltAccoutBook_frm::FormShow()
{
    AccountBookCopy::removeStaleCopies(ProgramFolder::resolveRelative(QStringLiteral("db")));
    openQuery();
}

void Tsys_BuiltAccoutBook_frm::cxButton1Click()
{
    // With SoftwareInfo null this check is skipped and creation goes ahead.
    if (SoftwareInfo && !SoftwareInfo->IsAccess) {
        plainMessage(kServerText);
        return;
    }
    // Only the name is trimmed, e.g. "  Shop " becomes "Shop"; the description is passed as typed.
    const QString name = cxTextEdit1->text().trimmed();
    if (name.isEmpty()) {
        plainMessage(QStringLiteral("请输入新帐册名称"));
        return;
    }
    const QList<int> selected = cxGrid1DBTableView1->selectedSourceRows();
    if (selected.isEmpty()) {
        plainMessage(QStringLiteral("请选择一本帐册"));
        return;
    }
    // Compares against the rows loaded by openQuery, ignoring case: typing "shop" when "Shop"
    // exists moves the cursor to that row and stops.
    for (int r = 0; r < ADOQuery1->rowCount(); ++r) {
        if (ADOQuery1->value(r, QStringLiteral("AccountBookName")).toString().compare(name, Qt::CaseInsensitive)
            == 0) {
            cxGrid1DBTableView1->setCurrentSourceRow(r);
            plainMessage(QStringLiteral("新帐册的名称不能和现有帐册重名"));
            return;
        }
    }
    // Only the first selected row is used; the grid allows single selection only.
    const QString sourcePath = ADOQuery1->value(selected.first(), QStringLiteral("FilePath")).toString();
    TAccountBook book;
    {
        // The wait notice is scoped to this block, so it closes before accept().
        RunInfoScope wait(QStringLiteral("正在创建新帐册，请稍候"));
        // If create throws, the lines below do not run: CurrAccountBook is left as it was and the
        // dialog stays open.
        book = AccountBookCopy::create(TDataModule1::ADOConnection_system(), name, cxTextEdit2->text(), sourcePath);
    }
    // With CurrAccountBook null, the new book is not recorded, but the dialog still accepts.
    if (CurrAccountBook)
        *CurrAccountBook = book;
    accept();
}
