/*
 * Lists the three icon sets with their Icons values and image sizes, and passes image and
 * screen-density questions on to the shared services icon code.
 */
#include "launcher/TaskImages.h"

#include "common/services/IconSets.h"

namespace launcher {

const std::vector<IconSet> &IconSets()
{
    using services::IconSetKind;
    static const std::vector<IconSet> sets = {
        {"Default2", {"v2.3.3", "Default", "Default"}, int(IconSetKind::Default), 36, 72, IconSetKind::Default},
        {"Windows111", {"v19.0", "FlatIcons", "Flat icons"}, int(IconSetKind::Flat), 36, 72, IconSetKind::Flat},
        {"Classicicons1", {"v10.1", "Classic", "Classic icons"}, int(IconSetKind::Classic), 32, 48, IconSetKind::Classic},
    };
    return sets;
}

// Searches the sets in order. An Icons value that no set uses gives null, so callers must handle
// the null case.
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
    // The density test picks one of the set's two sizes: 36 or 72 for the first two sets, 32 or 48
    // for the third.
    return services::IsDenseDpi(logicalDotsPerInch) ? set.LargeSize : set.SmallSize;
}

QPixmap TaskImage(const IconSet &set, int index, int size, qreal devicePixelRatio)
{
    return services::TaskImage(set.Kind, index, size, devicePixelRatio);
}

QPixmap CategoryImage(int category, int size, qreal devicePixelRatio)
{
    return services::CategoryImage(category, size, devicePixelRatio);
}

}   // namespace launcher
