// Fuzz harness of the style files themes/*.vsf (ParseStyleFile) and of what a style does: the
// launcher's glass-button colours taken from it (ButtonColors) and its style sheet applied to a
// small window.
//
// Input: the style file, also read from a program folder's themes/ (LoadStyleFile).
//
// Rules: a style is accepted only with valid Window and WindowText colours, which its palette
// holds; the file loads as the bytes parse; every glass-button colour of an accepted style is valid.
#include "common/services/MainServices.h"
#include "launcher/Themes.h"
#include "FuzzSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// The replay test has its application; the fuzzer gets one, offscreen.
void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_themes";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (64 << 10))
        return 0;
    EnsureApplication();
    const std::optional<services::StyleFile> style = services::ParseStyleFile(fuzz::Bytes(data, size));
    // Read from the program folder's themes/ as the programs load it.
    static const bool folder = QDir().mkpath(fuzz::ScratchFolder() + QStringLiteral("/program/themes"));
    FUZZ_CHECK(folder);
    FUZZ_CHECK(!fuzz::WriteScratch(QStringLiteral("program/themes/Fuzz.vsf"), fuzz::Bytes(data, size)).isEmpty());
    FUZZ_CHECK(services::LoadStyleFile(fuzz::ScratchFolder() + QStringLiteral("/program"), QStringLiteral("Fuzz")).has_value()
               == style.has_value());
    if (!style)
        return 0;
    FUZZ_CHECK(style->Window.isValid() && style->WindowText.isValid());
    FUZZ_CHECK(style->Palette.color(QPalette::Window) == style->Window);
    const TGlassButton::Colors colors = launcher::ButtonColors(&*style);
    FUZZ_CHECK(colors.Text.isValid() && colors.Face.isValid() && colors.Frame.isValid() && colors.Pressed.isValid());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("Burn"), &window));
    layout->addWidget(new QCheckBox(QStringLiteral("Verify"), &window));
    window.setPalette(style->Palette);
    window.setStyleSheet(style->StyleSheet);
    window.ensurePolished();
    for (QWidget *child : window.findChildren<QWidget *>())
        child->ensurePolished();
    return 0;
}
