#include "platform/LinuxWindows.h"

#include "platform/WindowSystem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace platform::linux_impl {

namespace {

bool HasWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }
bool HasGui() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

// ---------------------------------------------------------------- message boxes
class Messages : public IMessages {
public:
    QMessageBox::StandardButton Show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) override
    {
        if (!HasWidgets()) {
            qCWarning(lcPlatform) << "message box without a window system:" << text;
            return defaultButton;
        }
        QMessageBox box(icon, QString::fromLatin1(MessageCaption), text, buttons, parent);
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        box.exec();
        return box.standardButton(box.clickedButton());
    }
};

// ---------------------------------------------------------------- the window-free services' calls
bool OpenUrl(const QUrl &url)
{
    if (!HasGui()) {
        qCWarning(lcPlatform) << "cannot open without a window system:" << url;
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void Beep()
{
    if (HasWidgets())
        QApplication::beep();
}

// Installed when this part is in the program: the message boxes' registry (platform/Services.cpp)
// makes its implementation here, so every program that can show a message box has these calls.
[[maybe_unused]] const bool g_windowSystemInstalled = [] {
    SetWindowSystem({.openUrl = &OpenUrl, .beep = &Beep});
    return true;
}();

}   // namespace

std::shared_ptr<IMessages> MakeMessages() { return std::make_shared<Messages>(); }

}   // namespace platform::linux_impl
