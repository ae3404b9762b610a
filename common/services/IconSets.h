// The suite's three icon sets, chosen by the shared setting `Icons`: the launcher's task images
// come from them, and so do the toolbar images of the task programs.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

class QObject;
class QPushButton;
class QWidget;

namespace services {

// The sets by their `Icons` values.
enum class IconSetKind { Default = 0, Classic = 1, Flat = 2 };
// The set an `Icons` value names; any other value keeps the Default set.
IconSetKind IconSetForValue(int value);

// More than 150 pixels per inch: the large images apply.
bool IsDenseDpi(qreal logicalDotsPerInch);
// Whether `widget`'s screen is dense.
bool IsDenseScreen(const QWidget *widget);

// The size of a set's toolbar images: 24 pixels, above 150 pixels per inch 48 (Classic 32).
int ToolbarImageSize(IconSetKind set, bool dense);
// Whether the sets draw a toolbar image `name` ("NewFolder", "Remove", "Add", "Paste", "Burn",
// "Options", "Properties", "Info", "Erase", "Edit", "Up", "Down", "Copy"; letter case aside).
bool HasToolbarImage(const QString &name);
// The toolbar image a button is named for: "Burn" for "btn_Burn"; empty without the prefix.
QString ToolbarImageName(const QObject *button);
// The toolbar image `name` of `set`, `size` pixels square (logical); null when there is none.
QPixmap ToolbarImage(IconSetKind set, const QString &name, int size, qreal devicePixelRatio = 1.0);

// The toolbar of a task program in the icon set of the `Icons` setting: every button named
// "btn_<Image>" for which the sets draw that image gets it, sized for `window`'s screen; each of
// them but `wide` (the action button with its caption) becomes a square around its image.
void ApplyToolbarImages(const QList<QPushButton *> &buttons, int Icons, const QWidget *window, QPushButton *wide = nullptr);

// The task image `index` (0 to 19, the launcher's tasks) of `set`, `size` pixels square (logical).
QPixmap TaskImage(IconSetKind set, int index, int size, qreal devicePixelRatio = 1.0);
// The image of a launcher category (0 folder, 1 music, 2 document with disc, 3 disc).
QPixmap CategoryImage(int category, int size, qreal devicePixelRatio = 1.0);
// The window icon of a task program by its name ("corvale", "tamberin", "drevik", "sonvell",
// "pellamy"): the image of its task in the Default set. Null for any other name.
QIcon ProgramIcon(const QString &program);

// An SVG image drawn `size` pixels square (logical), sharp at `devicePixelRatio`; transparent
// when the file cannot be read.
QPixmap RenderSvg(const QString &path, int size, qreal devicePixelRatio = 1.0);

}   // namespace services
