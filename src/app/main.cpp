/*
 * Starts the program: installs translations, the session and fonts, then creates the main window,
 * data module, style, login and picture-path screens. The event loop runs only if nothing asked to
 * terminate while these were being created, and every object is deleted in reverse order of
 * creation before the session is finalised.
 */
#include "AppTerminate.h"
#include "LocalZone.h"
#include "Login.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "QtTranslations.h"
#include "Sys_SystemSetting_PicPath.h"
#include "frm_main.h"
#include "public_Style.h"
#include "zqDialog_RunTimeInfo.h"

#include "GuardedApplication.h"

int main(int argc, char* argv[])
{
    LocalZone::pinSystemZone();
    GuardedApplication app(argc, argv);
    QtTranslations::install();
    // The session records and config.ini, then the wait box.
    InitSession();
    TPublic_StyleControl::installFontSubstitutions();
    CreateRunInfoBox();
    QApplication::setApplicationDisplayName(QString::fromLatin1(kStartupTitle));

    main_frm = new Tmain_frm();
    // Queued, so the quit runs only after the handler that emitted programEnding has returned to
    // the event loop.
    QObject::connect(main_frm, &Tmain_frm::programEnding, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    DataModule1 = new TDataModule1();
    DataModule1->DataModuleCreate();
    Public_StyleControl = new TPublic_StyleControl();
    TPublic_StyleControl::installApplicationStyle(app);
    LoginFrm = new TLoginFrm();
    new TForm_Sys_SystemSetting_picPath();

    // Stays 1 when the loop never runs, so a start-up that ends early exits with a failure code.
    int rc = 1;
    // A failed connection has shown its message: the program ends here.
    if (!AppTerminate::requested()) {
        main_frm->show();
        rc = app.exec();
    }
    delete Form_Sys_SystemSetting_picPath;
    delete LoginFrm;
    delete Public_StyleControl;
    delete DataModule1;
    delete main_frm;
    FreeRunInfoBox();
    FinalizeSession();
    return rc;
}
