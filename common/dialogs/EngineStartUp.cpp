#include "common/dialogs/EngineStartUp.h"

#include "common/dialogs/unit_Init.h"

#include <QCoreApplication>

bool RunEngineStartUp(QWidget *window, IHostInit &host, const std::function<void(const unit_InitFix::Advice &)> &unattended)
{
    host.str_InitMessage().clear();
    {
        Tfrm_Init init(window, host);
        init.exec();
    }
    QCoreApplication::processEvents();
    if (host.str_InitMessage().isEmpty())
        return true;
    if (unattended) {
        unattended(unit_InitFix::BuildAdvice(host.str_InitMessage(), Tfrm_InitFix::HasOpticalDrive(),
                                             unit_InitFix::IsUserAdmin(unit_InitFix::AdministratorsRID)));
        return false;
    }
    Tfrm_InitFix fix(window);
    fix.setWindowTitle(host.str_InitMessage());
    fix.exec();
    return false;
}
