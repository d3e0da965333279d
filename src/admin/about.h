/*
 * Declares a dialog with product-name and version labels, a public FormShow step and an overridden
 * showEvent.
 */
#pragma once
#include <QDialog>

class QLabel;

// "关于": the product's name and version.
class TAbout_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TAbout_Frm(QWidget* parent = nullptr);

    QLabel* Label_ProductName = nullptr;
    QLabel* Label_Version = nullptr;

    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
};
