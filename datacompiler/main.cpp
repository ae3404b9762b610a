// corvale: the data disc compiler. The exit status is 0 when the last job completed (or none
// ran), and not 0 when a job failed or was cancelled or the engine could not start.
#include "common/burn/CommandLineForm.h"
#include "common/services/FileIcons.h"
#include "datacompiler/CommandLine.h"
#include "datacompiler/unit_Main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    services::UseDesktopIconTheme();
    app.setApplicationName(QStringLiteral("corvale"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    QStringList args = app.arguments();
    args.removeFirst();
    if (burn::RefuseCommandLine([&] { return corvale::CommandLineRefusal(args); }))
        return 1;
    corvale::Tfrm_Main frm_Main(corvale::ParseCommandLine(args));
    frm_Main.show();
    app.exec();
    return frm_Main.ExitStatus();
}
