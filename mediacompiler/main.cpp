// pellamy: the media disc compiler, started with its mode word (MP3, DVD or AVCHD; DVD when none
// is given). The exit status is 0 when the last job completed (or none ran), and not 0 when a job
// failed or was cancelled, the engine could not start or the mode word names no mode.
#include "common/services/FileIcons.h"
#include "mediacompiler/unit_Main.h"
#include "platform/Services.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    services::UseDesktopIconTheme();
    app.setApplicationName(QStringLiteral("pellamy"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    const QStringList args = app.arguments();
    const QString word = args.value(1);
    const std::optional<pellamy::Mode> mode = pellamy::ModeFromWord(word);
    if (!mode) {
        const QString text =
            QStringLiteral("Unknown compilation type \"%1\": Pellamy compiles MP3, DVD or AVCHD discs.").arg(word);
        std::fprintf(stderr, "pellamy: %s\n", qPrintable(text));
        platform::Messages().Show(nullptr, QMessageBox::Critical, text);
        return 1;
    }
    pellamy::Tfrm_Main frm_Main(*mode);
    frm_Main.show();
    app.exec();
    return frm_Main.ExitStatus();
}
