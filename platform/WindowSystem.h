#pragma once
// What only a program with a window system can do for the window-free services: open a document
// with the desktop's handler, sound the bell. qm_platform_widgets fills these in when it is part
// of the program (platform/LinuxWindows.cpp); a program without it (a test of the job road) opens
// nothing and stays silent, as any program does without a window system.

#include <QUrl>

namespace platform {

struct WindowSystemCalls {
    bool (*openUrl)(const QUrl &url) = nullptr;
    void (*beep)() = nullptr;
};

// The calls in effect; all empty until the window part installs its own.
const WindowSystemCalls &WindowSystem();
void SetWindowSystem(const WindowSystemCalls &calls);

}   // namespace platform
