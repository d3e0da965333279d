#pragma once
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

class BatchTableModel;

// One order form (Pelmora_Order_Form_head) with its goods lines
// (Pelmora_Order_Form_Detail), without widgets: loading, a new head, the
// checks, the save of head and lines in one transaction, and the line rules
// (new lines, duplicate codes, amounts and goods-name defaults).
class GainBillDocument : public QObject {
    Q_OBJECT
public:
    explicit GainBillDocument(QObject* parent = nullptr);

    BatchTableModel* head() const { return m_head; }
    BatchTableModel* lines() const { return m_lines; }

    // Mode 2 loads no head (a new one is appended by appendNewHead); mode 3
    // loads the order form `code` (none when it does not exist).
    void open(int editMode, const QString& code);
    // Reads the stored head and lines again; every cached edit is dropped.
    void reload();
    // A new head: its number is drawn (and used up) at once.
    void appendNewHead();

    bool hasHead() const;
    QString code() const;  // Order_Form_Code of the head, empty without one
    QVariant headValue(const QString& field) const;
    void setHeadValue(const QString& field, const QVariant& value);
    // 已收订金 and 优惠 at 2 decimals; text that is no number is no amount.
    void normaliseHeadAmounts();
    // Edits of head or lines that are not saved; a new head counts.
    bool isChanged() const;

    // 已经付清余额: 1 ticked, 0 not; the paid date follows.
    void setPaid(bool paid, const QDate& today = QDate::currentDate());

    // The messages of the save checks, empty when the form may be saved.
    QString checkInput() const;
    // Checks, then writes head and lines in one transaction. Returns the
    // check's message (nothing written); empty when saved or nothing needed
    // saving. A database error is thrown as DbError (nothing written, every
    // edit kept).
    QString save();

    // Lines. A new line with Head_Code, Goods_Status 0 and a drawn code; -1
    // without a head.
    int appendLine();
    static int appendLine(BatchTableModel* lines, const QString& headCode);
    // The lines leave the cache (stored ones are deleted by the next save).
    void deleteLines(const QList<int>& rows);

    // Line check of the goods-line editor: empty when the line may be kept.
    // Fills an empty QTY with 0 and an empty Goods_Status with 0 first.
    static QString checkLine(BatchTableModel* lines, int row, bool newLine);
    // A field of a line was changed: 单价 / 数量 are taken at 2 / 4 decimals
    // and give the amount; a goods name brings the defaults of its entry.
    static void lineFieldChanged(BatchTableModel* lines, int row, const QString& field);

private:
    BatchTableModel* m_head;
    BatchTableModel* m_lines;
};
