#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The goods-category dialog ("商品大类"): name, size and unit of one
// category. The opener gives the values as fields and reads them back after
// OK. It checks nothing.
class TForm_Goods_class_Edit : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Class_name READ className WRITE setClassName)
    Q_PROPERTY(QString Class_Size READ classSize WRITE setClassSize)
    Q_PROPERTY(QString Class_Unit READ classUnit WRITE setClassUnit)
public:
    explicit TForm_Goods_class_Edit(QWidget* parent = nullptr);
    ~TForm_Goods_class_Edit() override;

    QLineEdit* cxDBTextEdit1 = nullptr;          // 商品大类名称
    QLineEdit* cxDBTextEdit2 = nullptr;          // 规格
    QComboBox* cxDBLookupComboBox1 = nullptr;    // 计量单位 (unit_code shown as Unit_name)
    QPushButton* cxButton1 = nullptr;            // 确定
    QPushButton* cxButton2 = nullptr;            // 取消

    QString className() const;
    void setClassName(const QString& v);
    QString classSize() const;
    void setClassSize(const QString& v);
    QString classUnit() const;
    void setClassUnit(const QString& v);
};

extern TForm_Goods_class_Edit* Form_Goods_class_Edit;
