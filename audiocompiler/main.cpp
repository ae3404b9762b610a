// sonvell: the audio CD compiler.
#include "audiocompiler/CommandLine.h"
#include "audiocompiler/unit_Main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("sonvell"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    QStringList args = app.arguments();
    args.removeFirst();
    auto *frm_Main = new Tfrm_Main(sonvell::ParseCommandLine(args));
    frm_Main->setAttribute(Qt::WA_DeleteOnClose);
    frm_Main->show();
    return app.exec();
}
