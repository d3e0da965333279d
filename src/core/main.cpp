/*
 * Starts the session, then creates the main window and the data module, whose DataModuleCreate may
 * ask the program to end. The event loop runs only when no end was asked for; otherwise main
 * returns 1. Either way both objects are deleted and the session is finalized.
 */
#include "AppTerminate.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "frm_main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InitSession();
    QApplication::setApplicationDisplayName(QString::fromLatin1(kStartupTitle));

    main_frm = new Tmain_frm();
    DataModule1 = new TDataModule1();
    DataModule1->DataModuleCreate();

    int rc = 1;
    if (!AppTerminate::requested()) {
        main_frm->show();
        rc = app.exec();
    }
    delete DataModule1;
    delete main_frm;
    FinalizeSession();
    return rc;
}
