// drevik: the disc copier. The exit status is 0 only when the copy completed (or none was asked for).
#include "common/burn/CommandLineForm.h"
#include "common/services/FileIcons.h"
#include "imagecopier/CommandLine.h"
#include "imagecopier/unit_Main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    services::UseDesktopIconTheme();
    app.setApplicationName(QStringLiteral("drevik"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    QStringList args = app.arguments();
    args.removeFirst();
    if (burn::RefuseCommandLine([&] { return drevik::CommandLineRefusal(args); }))
        return 1;
    drevik::Tfrm_Main frm_Main(drevik::ParseCommandLine(args));
    frm_Main.show();
    app.exec();
    return frm_Main.ExitStatus();
}
