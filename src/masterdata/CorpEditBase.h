#pragma once
#include <QDialog>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RowBinder;
class TCorpListBase;

// The card editor of a customer or a supplier. It has no data of its own:
// its editors show and change the current row of the list that opened it,
// and "保存" sends the list's batch.
class TCorpEditBase : public QDialog {
    Q_OBJECT
public:
    ~TCorpEditBase() override;

    // The card's actions (stored rights data), in list order.
    static QList<ActionInfo> actionInfos();
    // Files the card's actions in the rights table (no control runs it).
    void cxButton6Click();

    ActionList* ActionManager1 = nullptr;
    QPushButton* cxButton1 = nullptr;  // 关闭
    QPushButton* cxButton2 = nullptr;  // 保存
    QPushButton* cxButton3 = nullptr;  // 取消

    RowBinder* binder() const { return m_binder; }
    // The editor of a field (the first one when it has two).
    QWidget* editorOf(const QString& field) const;

    // Refuses an empty code and a code that another record already has.
    bool CheckInput();
    // The close question; false keeps the editor open.
    bool FormCloseQuery();

protected:
    TCorpEditBase(TCorpListBase* list, const QString& objectName, const QString& caption, const QString& table,
                  const QString& codeCaption, QWidget* parent = nullptr);

    QGroupBox* addGroup(const QString& caption);
    QLineEdit* addLine(QGroupBox* group, int row, int col, const QString& caption, const QString& field);
    QPlainTextEdit* addMemo(QGroupBox* group, int row, const QString& caption, const QString& field, int height);
    QHBoxLayout* buttonRow() const { return m_buttons; }
    void finishLayout();

    void Action_SaveExecute();
    void Action_CancelExecute();
    virtual void setResultFlag(bool) {}

    void closeEvent(QCloseEvent* e) override;
    void reject() override;

    TCorpListBase* m_list;
    BatchTableModel* m_model;
    RowBinder* m_binder;
    QString m_table;
    QString m_codeCaption;

private:
    void saveRow();
    QWidget* m_body;
    QHBoxLayout* m_buttons;
    QList<QPair<QString, QWidget*>> m_editors;
};
