// corvale: the data disc compiler.
#include "datacompiler/CommandLine.h"
#include "datacompiler/unit_Main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("corvale"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    QStringList args = app.arguments();
    args.removeFirst();
    auto *frm_Main = new Tfrm_Main(corvale::ParseCommandLine(args));
    frm_Main->setAttribute(Qt::WA_DeleteOnClose);
    frm_Main->show();
    return app.exec();
}
