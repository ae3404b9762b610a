// The launcher's images: the three icon sets of the twenty task images and the four category
// images, drawn from the suite's SVG files (common/services/tasks) at the size asked for.
#pragma once

#include "common/services/IconSets.h"
#include "launcher/TaskTable.h"

#include <QPixmap>

#include <vector>

class QWidget;

namespace launcher {

// One icon set: its View > Icons menu item, its `Icons` value and its two image sizes (up to and
// above 150 pixels per inch).
struct IconSet {
    const char *MenuItem;
    LangText Caption;
    int IconsValue;
    int SmallSize;
    int LargeSize;
    services::IconSetKind Kind;   // the images of the set
};
// In menu order: Default, Flat, Classic.
const std::vector<IconSet> &IconSets();
// The set of an `Icons` value; null when no set has it.
const IconSet *IconSetForValue(int value);

// Whether `widget`'s screen has more than 150 pixels per inch (the large images apply).
bool IsDenseScreen(const QWidget *widget);
// The size of a set's task images on a screen of `logicalDotsPerInch`.
int TaskImageSize(const IconSet &set, qreal logicalDotsPerInch);

// The task image `index` of `set`, `size` pixels square (logical), sharp at `devicePixelRatio`.
QPixmap TaskImage(const IconSet &set, int index, int size, qreal devicePixelRatio = 1.0);
// The image of a category (folder, music, document with disc, disc).
QPixmap CategoryImage(int category, int size, qreal devicePixelRatio = 1.0);

}   // namespace launcher
