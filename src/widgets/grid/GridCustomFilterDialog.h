#pragma once
#include "DataGrid.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

// The custom filter of one grid column: two conditions joined by AND or OR.
class GridCustomFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridCustomFilterDialog(const QString& columnCaption, QWidget* parent = nullptr);

    // Shows the column's present conditions (at most two).
    void setFilter(int column, const GridFilter& f);
    // The conditions as entered; empty when none was entered.
    GridFilter filter(int column) const;

    // The editors, for scripted use.
    QComboBox* op1() const { return m_op[0]; }
    QComboBox* op2() const { return m_op[1]; }
    QLineEdit* value1() const { return m_value[0]; }
    QLineEdit* value2() const { return m_value[1]; }
    QRadioButton* andButton() const { return m_and; }
    QRadioButton* orButton() const { return m_or; }

private:
    QComboBox* m_op[2];
    QLineEdit* m_value[2];
    QRadioButton* m_and;
    QRadioButton* m_or;
};
