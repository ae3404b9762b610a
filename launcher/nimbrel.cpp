// nimbrel: the context-menu helper. The file manager's entries start it with the chosen files and
// folders; it hands them to Corvale as a data compilation.
#include "common/unit_Translate.h"
#include "launcher/OpenWith.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("nimbrel"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    QString langFile;
    int codePage = 0;
    unit_Translate::GetTranslation(langFile, codePage);
    unit_Translate::SetLanguageSource(&langFile, &codePage);
    QStringList paths = app.arguments();
    paths.removeFirst();
    const int status = openwith::Run(unit_Translate::ProgramFolder(), paths);
    unit_Translate::SetLanguageSource(nullptr, nullptr);
    return status;
}
