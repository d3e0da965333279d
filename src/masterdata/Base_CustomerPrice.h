#pragma once
#include "MasterdataUi.h"
#include <QDialog>
#include <QHash>
#include <QList>
#include <QVariantMap>

class ActionList;
struct ActionInfo;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A price sheet ("客户报价单"): the default sheet (DefaultMode 1) or the sheet
// of the customer CorpCode, which is copied from the default sheet the first
// time it is opened. Shows and edits the cells of groups A to E (two
// decimals), each group's remark and the sheet's note; saves, takes the
// default values again, empties and prints.
class TBase_CustomerPrice_Frm : public TCloseQueryDialog {
    Q_OBJECT
    Q_PROPERTY(QString CorpCode MEMBER CorpCode)
    Q_PROPERTY(int DefaultMode MEMBER DefaultMode)
public:
    explicit TBase_CustomerPrice_Frm(QWidget* parent = nullptr);
    ~TBase_CustomerPrice_Frm() override;

    QString CorpCode;     // the customer whose sheet is worked on
    int DefaultMode = 0;  // 1: the default sheet

    ActionList* ActionManager1 = nullptr;
    QLabel* Label_Title = nullptr;
    QLabel* Label_Sheet = nullptr;  // whose sheet is shown
    QPushButton* cxButton3 = nullptr;  // 保存
    QPushButton* cxButton1 = nullptr;  // 获取默认值
    QPushButton* cxButton2 = nullptr;  // 清空
    QPushButton* cxButton5 = nullptr;  // 打印
    QPushButton* cxButton4 = nullptr;  // 关闭

    static QList<ActionInfo> actionInfos();
    // Files the actions in the rights table (no control runs it).
    void cxButton6Click();

    // Opens the sheet (copying the default row to a customer that has none).
    // Throws AppError without a customer in customer mode.
    void OpenPriceTable();
    bool isOpened() const { return m_opened; }
    // The editor of a cell or remark column ("A101", "A_Remark", "All_Remark").
    QWidget* editorOf(const QString& column) const;
    // The values on the screen, by column (empty editors give null).
    QVariantMap screenValues() const;
    // True while the screen holds changes that are not saved.
    bool isModified() const { return m_dirty; }
    // The close question; false keeps the screen open.
    bool FormCloseQuery() override;


protected:
    void showEvent(QShowEvent* e) override;

private:
    void Action_saveExecute();
    void Action_SetAsDefaultExecute();
    void Action_EmptyExecute();
    void Action_PrintExecute();
    void reload();
    void showRow();
    void markEdited();

    QHash<QString, QLineEdit*> m_cells;
    QHash<QString, QPlainTextEdit*> m_remarks;
    QVariantMap m_row;  // the stored row shown
    bool m_opened = false;
    bool m_dirty = false;
    bool m_loading = false;
};

extern TBase_CustomerPrice_Frm* Base_CustomerPrice_Frm;
