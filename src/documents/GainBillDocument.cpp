/*
 * Keeps one order form as two BatchTableModels: a head model holding at most one row, and a lines
 * model holding the goods lines filtered by Head_Code, which is the head's Order_Form_Code. open()
 * must run first because it sets both tables and filters; for a new form it also appends a
 * numbered head row. Callers then edit through setHeadValue, appendLine and lineFieldChanged.
 * save() runs checkInput and submits lines and head together; reload() re-reads both afterwards.
 */
#include "GainBillDocument.h"

#include "BatchTableModel.h"
#include "DateRange.h"
#include "Database.h"
#include "Money.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ValueLists.h"

#include <QDateTime>

namespace {

const QString kHeadTable = QStringLiteral("Pelmora_Order_Form_head");
const QString kLineTable = QStringLiteral("Pelmora_Order_Form_Detail");
// The head's key column; its value is also written into each line's Head_Code, which is how lines
// are tied to their head.
const QString kCode = QStringLiteral("Order_Form_Code");

// Null and whitespace-only text both count as blank; a stored 0 is not blank, since its text is
// "0".
bool isBlank(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// Money in a column of `decimals` places; null stays null.
// Money in a column of `decimals` places; null stays null, and so does text
// that is no number (a lone "-").
QVariant roundedValue(const QVariant& v, int decimals)
{
    bool ok = false;
    const Money m = Money::fromVariant(v, &ok);
    if (isBlank(v) || !ok)
        return QVariant();
    return m.toDb(decimals);
}

// Sets `field` when its value differs as a number (a stored 1380 and a typed
// "1380.00" are the same amount and leave the line unchanged).
void setAmount(BatchTableModel* m, int row, const QString& field, const QVariant& v)
{
    // A value that becomes blank, or stops being blank, is always written, while two blanks write
    // nothing. Otherwise the values are compared as Money, so only a real numeric difference
    // changes the model and makes isChanged true.
    const QVariant old = m->value(row, field);
    if (isBlank(old) != isBlank(v))
        m->setValue(row, field, v);
    else if (!isBlank(v) && Money::fromVariant(old) != Money::fromVariant(v))
        m->setValue(row, field, v);
}

// A quantity at 4 decimals, without trailing zeros ("2", "2.5").
QVariant quantityValue(const QVariant& v)
{
    bool ok = false;
    const Money m = Money::fromVariant(v, &ok);
    if (isBlank(v) || !ok)
        return QVariant();
    // Trailing zeros are stripped only after a decimal point, so "20" keeps its zero. "2.5000"
    // becomes "2.5", and "2.0000" becomes "2." and then "2". The result is text, not a number.
    QString s = m.toString(4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace

GainBillDocument::GainBillDocument(QObject* parent)
    : QObject(parent), m_head(new BatchTableModel(this)), m_lines(new BatchTableModel(this))
{
    // These object names are the same as the dialog's ADOQuery_Head and ADOTable_Detail members.
    m_head->setObjectName(QStringLiteral("ADOQuery_Head"));
    m_lines->setObjectName(QStringLiteral("ADOTable_Detail"));
}

void GainBillDocument::open(int editMode, const QString& code)
{
    m_head->setTable(kHeadTable);
    // The filter "1=2" matches no row, so a new form starts with an empty head, and appendNewHead
    // adds the only row.
    if (editMode == 2)
        m_head->setFilter(QStringLiteral("1=2"));
    else
        m_head->setFilter(kCode + QStringLiteral("=?"), {code});
    m_head->select();
    m_lines->setTable(kLineTable);
    m_lines->setConflictColumns({QStringLiteral("QTY"), QStringLiteral("Price")});
    m_lines->setSort(QStringLiteral("ID"));
    // If no head was found, the filter value is null. For a new form, appendNewHead replaces it
    // with the new number right after.
    m_lines->setMasterFilter(QStringLiteral("Head_Code"), hasHead() ? QVariant(this->code()) : QVariant());
    m_lines->select();
    if (editMode == 2)
        appendNewHead();
}

void GainBillDocument::reload()
{
    // The head filter already names this form's code, set either by open or by appendNewHead, so a
    // saved new form is found again here.
    m_head->select();
    m_lines->setMasterFilter(QStringLiteral("Head_Code"), hasHead() ? QVariant(code()) : QVariant());
    m_lines->select();
}

void GainBillDocument::appendNewHead()
{
    // The number is taken when the form opens, not when it is saved.
    const QString number = GetAutoIncrementValue(kHeadTable, kCode);
    const QDate today = QDate::currentDate();
    const int row = m_head->appendRow();
    m_head->setValue(row, kCode, number);
    // With no current user, User_name is set to empty text.
    m_head->setValue(row, QStringLiteral("User_name"), CurrUser ? CurrUser->user_name : QString());
    m_head->setValue(row, QStringLiteral("Keyin_Date"), today);
    m_head->setValue(row, QStringLiteral("Order_Date"), today);
    // The default delivery date is one week out, so a form opened on the 1st gets the 8th.
    m_head->setValue(row, QStringLiteral("Send_Date"), today.addDays(7));
    m_head->setValue(row, QStringLiteral("IsDelete"), 0);
    m_head->setValue(row, QStringLiteral("isPigeonhole"), 0);
    // Later reloads find the head by its number (none until it is saved).
    m_head->setFilter(kCode + QStringLiteral("=?"), {number});
    m_lines->setMasterFilter(QStringLiteral("Head_Code"), number);
}

// Every head accessor reads row 0. Without a head they return null or empty text, and setHeadValue
// does nothing.
bool GainBillDocument::hasHead() const { return m_head->rowCount() > 0; }

QString GainBillDocument::code() const { return hasHead() ? m_head->value(0, kCode).toString() : QString(); }

QVariant GainBillDocument::headValue(const QString& field) const
{
    return hasHead() ? m_head->value(0, field) : QVariant();
}

void GainBillDocument::setHeadValue(const QString& field, const QVariant& value)
{
    if (hasHead())
        m_head->setValue(0, field, value);
}

void GainBillDocument::normaliseHeadAmounts()
{
    // Fields that are already null are skipped. A value like "12.3456" is rewritten as 12.35,
    // while "100" is left untouched because it equals 100.00 as an amount.
    for (const char* field : {"earnest", "preferential"}) {
        const QString f = QLatin1String(field);
        const QVariant v = headValue(f);
        if (!v.isNull())
            setAmount(m_head, 0, f, roundedValue(v, 2));
    }
}

bool GainBillDocument::isChanged() const
{
    // Line edits only count while a head exists; head edits always count.
    return m_head->isModified() || (hasHead() && m_lines->isModified());
}

void GainBillDocument::setPaid(bool paid, const QDate& today)
{
    setHeadValue(QStringLiteral("isPay"), paid ? 1 : 0);
    // Marking the form unpaid clears the pay-over date, and marking it paid stamps the given day.
    setHeadValue(QStringLiteral("PayOver_Date"), paid ? QVariant(today) : QVariant());
}

QString GainBillDocument::checkInput() const
{
    // Only the first failing check is reported: the delivery date, then at least one line, then
    // the per-line fields. Names repeat across lines, so two lines without a unit give
    // "计量单位,计量单位". An empty result means the input passed.
    if (!dayOf(headValue(QStringLiteral("Send_Date"))).isValid())
        return QStringLiteral("请填写[交货日期]");
    if (m_lines->rowCount() == 0)
        return QStringLiteral("请为该收据添加货品");
    QStringList missing;
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        if (isBlank(m_lines->value(r, QStringLiteral("Goods_Code"))))
            missing << QStringLiteral("货品编号");
        if (isBlank(m_lines->value(r, QStringLiteral("Goods_name"))))
            missing << QStringLiteral("货品名称");
        if (isBlank(m_lines->value(r, QStringLiteral("Goods_Unit"))))
            missing << QStringLiteral("计量单位");
    }
    if (!missing.isEmpty())
        return QStringLiteral("请填写商品明细的[") + missing.join(QLatin1Char(',')) + QLatin1Char(']');
    return QString();
}

QString GainBillDocument::save()
{
    if (!hasHead())
        return QString();
    const QString message = checkInput();
    if (!message.isEmpty())
        return message;
    // No customer is chosen here: the code is stored as empty text.
    if (m_head->value(0, QStringLiteral("corp_code")).isNull())
        m_head->setValue(0, QStringLiteral("corp_code"), QStringLiteral(""));
    if (!isChanged())
        return QString();
    // Both models go to submitGroup in one call. The returned text carries only checkInput
    // messages, and empty text means nothing was refused.
    BatchTableModel::submitGroup({m_lines, m_head});
    return QString();
}

int GainBillDocument::appendLine()
{
    // Returns -1 when there is no head; otherwise it returns the new row index in m_lines.
    if (!hasHead())
        return -1;
    return appendLine(m_lines, code());
}

// Works on any lines model with a given head code. Each line gets an auto-numbered Goods_Code
// taken from the detail table.
int GainBillDocument::appendLine(BatchTableModel* lines, const QString& headCode)
{
    const QString goodsCode = GetAutoIncrementValue(kLineTable, QStringLiteral("Goods_Code"));
    const int row = lines->appendRow();
    lines->setValue(row, QStringLiteral("Head_Code"), headCode);
    lines->setValue(row, QStringLiteral("Goods_Status"), 0);
    lines->setValue(row, QStringLiteral("Goods_Code"), goodsCode);
    return row;
}

void GainBillDocument::deleteLines(const QList<int>& rows) { m_lines->removeRowList(rows); }

QString GainBillDocument::checkLine(BatchTableModel* lines, int row, bool newLine)
{
    const QString code = lines->value(row, QStringLiteral("Goods_Code")).toString();
    if (code.trimmed().isEmpty())
        return QStringLiteral("货品编码不能为空");
    // Duplicate codes are checked only for new lines: first among the other rows in the model, and
    // then in the database for the same head code.
    if (newLine) {
        const QString headCode = lines->value(row, QStringLiteral("Head_Code")).toString();
        bool taken = false;
        for (int r = 0; r < lines->rowCount() && !taken; ++r)
            taken = r != row && lines->value(r, QStringLiteral("Goods_Code")).toString() == code;
        if (!taken)
            taken = Database::scalar(lines->database(),
                                     QStringLiteral("select count(*) from Pelmora_Order_Form_Detail "
                                                    "where Goods_Code=? and Head_Code=?"),
                                     {code, headCode})
                        .toLongLong()
                    > 0;
        if (taken)
            return QStringLiteral("该货品编码已经存在，请用其他编码");
    }
    QStringList missing;
    if (isBlank(lines->value(row, QStringLiteral("Goods_name"))))
        missing << QStringLiteral("货品名称");
    // A blank QTY is set to 0 and a blank Goods_Status to 0 even when a message is returned below.
    if (isBlank(lines->value(row, QStringLiteral("QTY"))))
        lines->setValue(row, QStringLiteral("QTY"), 0);
    if (isBlank(lines->value(row, QStringLiteral("Goods_Unit"))))
        missing << QStringLiteral("计量单位");
    if (isBlank(lines->value(row, QStringLiteral("Goods_Status"))))
        lines->setValue(row, QStringLiteral("Goods_Status"), 0);
    if (!missing.isEmpty())
        return QStringLiteral("请填写[") + missing.join(QLatin1Char(',')) + QLatin1Char(']');
    return QString();
}

void GainBillDocument::lineFieldChanged(BatchTableModel* lines, int row, const QString& field)
{
    // The values set here change fields too; they are final.
    static bool busy = false;
    // The flag is static, so it is shared by every document. Setting values below may trigger this
    // method again; the flag turns that nested call away, and Reset clears the flag on every
    // return path.
    if (busy || row < 0 || row >= lines->rowCount())
        return;
    busy = true;
    struct Reset {
        ~Reset() { busy = false; }
    } reset;

    // Field names are matched without regard to case.
    const QString f = field.toLower();
    // For example, Price "12.5" and QTY "2.50" become 12.50 and "2.5". Total_Price becomes 25.00
    // only when lineAmount returns a value; otherwise the total is left as it was.
    if (f == QLatin1String("price") || f == QLatin1String("qty")) {
        const QVariant price = roundedValue(lines->value(row, QStringLiteral("Price")), 2);
        const QVariant qty = quantityValue(lines->value(row, QStringLiteral("QTY")));
        setAmount(lines, row, QStringLiteral("Price"), price);
        setAmount(lines, row, QStringLiteral("QTY"), qty);
        if (const auto amount = ValueLists::lineAmount(price, qty))
            setAmount(lines, row, QStringLiteral("Total_Price"), amount->toDb(2));
    } else if (f == QLatin1String("total_price")) {
        setAmount(lines, row, QStringLiteral("Total_Price"),
                  roundedValue(lines->value(row, QStringLiteral("Total_Price")), 2));
    } else if (f == QLatin1String("goods_name")) {
        const QVariant name = lines->value(row, QStringLiteral("Goods_name"));
        QVariant model, unit, price, qty, total;
        // When the name is null or not found in the goods-name list, every looked-up value stays
        // null. The line then ends up with no model or unit, a null price, and a quantity and
        // total of 0.
        if (!name.isNull()) {
            QSqlQuery q = Database::exec(
                lines->database(),
                QStringLiteral("select blank1_Str, blank2_Str, blank3_Int, blank5_Int, blank6_Int "
                               "from Sys_Status_Describe where ParamentName=? and StatusValue=?"),
                {ValueLists::kGoodsNameList, name.toString()});
            if (q.next()) {
                model = q.value(0);
                unit = q.value(1);
                price = q.value(2);
                qty = q.value(3);
                total = q.value(4);
            }
        }
        // The unit is an entry number of the unit list; other text is no unit.
        bool numeric = false;
        // A unit of "3" is numeric and is stored as "3"; text like "箱" is stored as null.
        unit.toString().trimmed().toLongLong(&numeric);
        lines->setValue(row, QStringLiteral("Model_Size"), isBlank(model) ? QVariant() : model.toString());
        lines->setValue(row, QStringLiteral("Goods_Unit"), numeric ? unit.toString().trimmed() : QVariant());
        setAmount(lines, row, QStringLiteral("Price"), roundedValue(price, 2));
        setAmount(lines, row, QStringLiteral("QTY"), isBlank(qty) ? QVariant(0) : quantityValue(qty));
        setAmount(lines, row, QStringLiteral("Total_Price"), isBlank(total) ? QVariant(0) : roundedValue(total, 2));
    }
}

