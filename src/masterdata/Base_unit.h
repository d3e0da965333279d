#pragma once
#include <QDialog>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class DataGrid;
class QLabel;
class QToolButton;

// The units of measure ("计量单位管理"): the data module's shared unit table,
// edited in the grid and sent by "保存" in one transaction; also the unit
// picker (SelectMode 1) that returns a unit_code in ReturnValue.
class Tbase_unit_frm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int SelectMode MEMBER SelectMode)
    Q_PROPERTY(QString ReturnValue MEMBER ReturnValue)
public:
    explicit Tbase_unit_frm(QWidget* parent = nullptr);
    ~Tbase_unit_frm() override;

    int SelectMode = 0;
    QString ReturnValue;

    ActionList* ActionManager1 = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QLabel* Label_Title = nullptr;
    QToolButton* SpeedButton_Add = nullptr;
    QToolButton* SpeedButton_Edit = nullptr;
    QToolButton* SpeedButton_Save = nullptr;
    QToolButton* SpeedButton_Delete = nullptr;
    QToolButton* SpeedButton_Select = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // 关闭

    BatchTableModel* unitTable() const;

    // The screen's actions (stored rights data), in list order.
    static QList<ActionInfo> actionInfos();
    // Files the actions in the rights table (no control runs it).
    void Button1Click();

    void InitForm();
    // Unsaved rows, edits or deletes, or a value still being typed.
    bool IsDataModified();
    bool CheckInput();
    // The close question; false keeps the screen open.
    bool FormClose();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Action_AddExecute();
    void Action_EditExecute();
    void Action_SaveExecute();
    void Action_DeleteExecute();
    void Action_SelectExecute();
    void syncButtons();
    bool m_shown = false;
    bool m_closeAsked = false;
};

extern Tbase_unit_frm* base_unit_frm;
