// sonvell: the audio CD compiler. The exit status is 0 when the last job completed (or none ran),
// and not 0 when a job failed or was cancelled, the engine could not start, or "-B" found nothing
// to burn.
#include "audiocompiler/CommandLine.h"
#include "audiocompiler/unit_Main.h"
#include "common/services/FileIcons.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    services::UseDesktopIconTheme();
    app.setApplicationName(QStringLiteral("sonvell"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    QStringList args = app.arguments();
    args.removeFirst();
    sonvell::Tfrm_Main frm_Main(sonvell::ParseCommandLine(args));
    frm_Main.show();
    app.exec();
    return frm_Main.ExitStatus();
}
