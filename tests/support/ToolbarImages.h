// What a task program's toolbar shows against what the icon set draws. Header only: the suites
// that use it link the services library with the windows they test.
#pragma once

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/services/IconSets.h"

#include <QImage>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

namespace qmtest {

// The buttons whose image is not the set's (of the `Icons` value) at the size for `window`'s
// screen, or (with `squares`) whose size is not a square around it (all but `wide`); empty when
// all are right.
inline QStringList WrongToolbarImages(const QList<QPushButton *> &buttons, int icons, const QWidget *window,
                                      const QPushButton *wide, bool squares = true)
{
    const services::IconSetKind set = services::IconSetForValue(icons);
    const int size = services::ToolbarImageSize(set, services::IsDenseScreen(window));
    QStringList wrong;
    for (const QPushButton *b : buttons) {
        const QImage shown = b->icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage drawn =
            services::ToolbarImage(set, b->objectName().mid(4), size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (drawn.isNull() || shown != drawn || b->iconSize() != QSize(size, size))
            wrong << b->objectName() + QStringLiteral(": image");
        else if (squares && b != wide && b->size() != QSize(size + 12, size + 12))
            wrong << b->objectName() + QStringLiteral(": size");
    }
    return wrong;
}

// The rows of a test over the icon sets: the column "icons" with each set's `Icons` value, and one
// that names no set (the Default set then).
inline void IconSetRows()
{
    QTest::addColumn<int>("icons");
    QTest::newRow("Default") << 0;
    QTest::newRow("Classic") << 1;
    QTest::newRow("Flat") << 2;
    QTest::newRow("unknown value: Default") << 9;
}

// The launcher's choice of icon set in the settings file, as the task programs read it.
inline bool SaveIconSet(int icons)
{
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    ini.WriteInteger(QStringLiteral("Quellmore"), QStringLiteral("Icons"), icons);
    return ini.UpdateFile();
}

}   // namespace qmtest
