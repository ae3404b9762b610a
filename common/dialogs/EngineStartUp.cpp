#include "common/dialogs/EngineStartUp.h"

#include "common/dialogs/unit_Init.h"
#include "common/dialogs/unit_InitFix.h"

#include <QCoreApplication>

bool RunEngineStartUp(QWidget *window, IHostInit &host)
{
    host.str_InitMessage().clear();
    {
        Tfrm_Init init(window, host);
        init.exec();
    }
    QCoreApplication::processEvents();
    if (host.str_InitMessage().isEmpty())
        return true;
    Tfrm_InitFix fix(window);
    fix.setWindowTitle(host.str_InitMessage());
    fix.exec();
    return false;
}
