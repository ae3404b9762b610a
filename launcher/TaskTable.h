// The twenty disc tasks of the launcher: their category and position, texts, program file, mode
// word, image and the names of their four controls.
#pragma once

#include <QString>

#include <array>

namespace launcher {

inline constexpr int kCategoryCount = 4;
inline constexpr int kTasksPerCategory = 5;
inline constexpr int kTaskCount = kCategoryCount * kTasksPerCategory;

// A language text: section, key and the English default. A null section marks a fixed text.
struct LangText {
    const char *Section;
    const char *Key;
    const char *Default;
    QString Text() const;
};

struct Task {
    int Category;           // 0 Data, 1 Multimedia, 2 ISO Images, 3 Disc Tools
    int Position;           // 0..4 within the category
    LangText Caption;       // icon tile, plain button
    LangText TileCaption;   // category tile, menu item (differs only for BDMV)
    LangText Description;   // second line of the category tile
    LangText Hint;          // hint of the icon tile (differs only for Tovrelle)
    const char *Program;    // program file in the launcher's folder
    const char *Mode;       // the whole parameter string; empty for none
    int Image;              // index into the icon set
    // Control names: icon tile, category tile, plain button, menu item.
    const char *IconTile, *CategoryTile, *PlainButton, *MenuItem;
};

// In category order, each category in position order.
const std::array<Task, kTaskCount> &Tasks();

// Texts of the four category buttons (and of the four submenus of the File menu).
LangText CategoryCaption(int category);
// Names of the category buttons, the category panels and the File submenus.
const char *CategoryButtonName(int category);
const char *CategoryPanelName(int category);
const char *CategoryMenuName(int category);

// The warning of a task whose program file is missing: the not-found text, two blanks, the file
// name, a full stop, a line break and the reinstall text.
QString MissingProgramText(const QString &exeName);
// The warning of a program file that exists but could not be started.
QString NotStartedText(const QString &exeName);

}   // namespace launcher
