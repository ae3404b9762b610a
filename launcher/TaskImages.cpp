#include "launcher/TaskImages.h"

#include "common/services/IconSets.h"

// The images are compiled into the launcher's static library: register them before first use.
static void InitLauncherResources() { Q_INIT_RESOURCE(launcher); }

namespace launcher {

namespace {

QPixmap Render(const QString &path, int size, qreal ratio)
{
    static const bool registered = (InitLauncherResources(), true);
    Q_UNUSED(registered);
    return services::RenderSvg(path, size, ratio);
}

}  // namespace

const std::vector<IconSet> &IconSets()
{
    using services::IconSetKind;
    static const std::vector<IconSet> sets = {
        {"Default2", {"v2.3.3", "Default", "Default"}, int(IconSetKind::Default), 36, 72, ":/launcher/images/task%1.svg"},
        {"Windows111", {"v19.0", "FlatIcons", "Flat icons"}, int(IconSetKind::Flat), 36, 72,
         ":/launcher/images/flat/task%1.svg"},
        {"Classicicons1", {"v10.1", "Classic", "Classic icons"}, int(IconSetKind::Classic), 32, 48,
         ":/launcher/images/classic/task%1.svg"},
    };
    return sets;
}

const IconSet *IconSetForValue(int value)
{
    for (const IconSet &set : IconSets())
        if (set.IconsValue == value)
            return &set;
    return nullptr;
}

bool IsDenseScreen(const QWidget *widget) { return services::IsDenseScreen(widget); }

int TaskImageSize(const IconSet &set, qreal logicalDotsPerInch)
{
    return services::IsDenseDpi(logicalDotsPerInch) ? set.LargeSize : set.SmallSize;
}

QPixmap TaskImage(const IconSet &set, int index, int size, qreal devicePixelRatio)
{
    return Render(QString::fromLatin1(set.ImagePattern).arg(index, 2, 10, QLatin1Char('0')), size, devicePixelRatio);
}

QPixmap CategoryImage(int category, int size, qreal devicePixelRatio)
{
    return Render(QStringLiteral(":/launcher/images/category%1.svg").arg(category), size, devicePixelRatio);
}

}  // namespace launcher
