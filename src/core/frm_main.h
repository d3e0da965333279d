#pragma once
#include <QMainWindow>

// The main window. Its creation sets the application title to the full
// product title.
class Tmain_frm : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmain_frm(QWidget* parent = nullptr);
};

extern Tmain_frm* main_frm;
