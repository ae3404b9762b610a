// tamberin: the image maker.
#include "common/burn/CommandLineForm.h"
#include "common/services/FileIcons.h"
#include "imagemaker/CommandLine.h"
#include "imagemaker/unit_Main.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    services::UseDesktopIconTheme();
    app.setApplicationName(QStringLiteral("tamberin"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    QStringList args = app.arguments();
    // The program name is dropped, so args[0] is the type parameter `ParseCommandLine` expects.
    args.removeFirst();
    // A refused command line ends the program with status 1 before any window or engine is made.
    if (burn::RefuseCommandLine([&] { return tamberin::CommandLineRefusal(args); }))
        return 1;
    const auto frm_Main = std::make_unique<tamberin::Tfrm_Main>(tamberin::ParseCommandLine(args));
    frm_Main->show();
    const int loop = app.exec();
    // 0 only when the last make completed (or none was asked for).
    return loop != 0 ? loop : frm_Main->ExitStatus();
}
