/*
 * Finds SVG images in compiled-in resources by icon set and name, and renders them as pixmaps
 * sized for the screen's density. Toolbar images live under ":/toolbar/<set>/<lowercased
 * name>.svg", and task images under ":/tasks/", in a set subfolder for every set but Default. Each
 * path helper registers its resource bundle on first use. ApplyToolbarImages ties this together:
 * it maps the setting value to a set, picks a size from the window's DPI, and finds each button's
 * image through the button's object name.
 */
#include "common/services/IconSets.h"

#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>

// The toolbar and task images are compiled into the services library: register them before
// first use.
static void InitToolbarResources() { Q_INIT_RESOURCE(toolbar); }
static void InitTaskResources() { Q_INIT_RESOURCE(tasks); }

namespace services {

namespace {

const char *SetFolder(IconSetKind set)
{
    switch (set) {
    case IconSetKind::Classic: return "classic";
    case IconSetKind::Flat: return "flat";
    // Default breaks out of the switch to the shared return after it.
    case IconSetKind::Default: break;
    }
    return "default";
}

QString ToolbarImagePath(IconSetKind set, const QString &name)
{
    // A function-local static runs the registration once, before the first path is built.
    static const bool registered = (InitToolbarResources(), true);
    Q_UNUSED(registered);
    // The name is lowercased, so "NewFolder" in the Default set gives
    // ":/toolbar/default/newfolder.svg".
    return QStringLiteral(":/toolbar/%1/%2.svg").arg(QLatin1String(SetFolder(set)), name.toLower());
}

QString TaskImagePath(IconSetKind set, const QString &name)
{
    static const bool registered = (InitTaskResources(), true);
    Q_UNUSED(registered);
    // Default task images sit directly under ":/tasks/"; task 3 of the Flat set is
    // ":/tasks/flat/task03.svg".
    const QString folder = set == IconSetKind::Default ? QString() : QLatin1String(SetFolder(set)) + QLatin1Char('/');
    return QStringLiteral(":/tasks/%1%2.svg").arg(folder, name);
}

}   // namespace

IconSetKind IconSetForValue(int value)
{
    switch (value) {
    case int(IconSetKind::Classic): return IconSetKind::Classic;
    case int(IconSetKind::Flat): return IconSetKind::Flat;
    default: return IconSetKind::Default;
    }
}

bool IsDenseDpi(qreal logicalDotsPerInch) { return logicalDotsPerInch > 150; }

bool IsDenseScreen(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    return screen && IsDenseDpi(screen->logicalDotsPerInch());
}

int ToolbarImageSize(IconSetKind set, bool dense)
{
    if (!dense)
        return 24;
    return set == IconSetKind::Classic ? 32 : 48;
}

bool HasToolbarImage(const QString &name)
{
    // Existence is checked in the Default set only; a name containing '/' is rejected, so it
    // cannot reach another folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFileInfo::exists(ToolbarImagePath(IconSetKind::Default, name));
}

QString ToolbarImageName(const QObject *button)
{
    const QString name = button->objectName();
    // mid(4) drops the four-character prefix "btn_".
    return name.startsWith(QLatin1String("btn_")) ? name.mid(4) : QString();
}

QPixmap ToolbarImage(IconSetKind set, const QString &name, int size, qreal devicePixelRatio)
{
    if (!HasToolbarImage(name))
        return {};
    return RenderSvg(ToolbarImagePath(set, name), size, devicePixelRatio);
}

QPixmap TaskImage(IconSetKind set, int index, int size, qreal devicePixelRatio)
{
    // The index is padded to two digits: 3 becomes "task03".
    return RenderSvg(TaskImagePath(set, QStringLiteral("task%1").arg(index, 2, 10, QLatin1Char('0'))), size, devicePixelRatio);
}

QPixmap CategoryImage(int category, int size, qreal devicePixelRatio)
{
    return RenderSvg(TaskImagePath(IconSetKind::Default, QStringLiteral("category%1").arg(category)), size, devicePixelRatio);
}

QIcon ProgramIcon(const QString &program)
{
    // The task each program stands for in the launcher (Pellamy: its Video DVD task).
    static const std::pair<const char *, int> images[] = {
        {"corvale", 0}, {"tamberin", 10}, {"drevik", 18}, {"sonvell", 4}, {"pellamy", 6}};
    for (const auto &[name, index] : images)
        if (program == QLatin1String(name)) {
            QIcon icon;
            // One pixmap for each size, at ratio 1, so the icon can pick the closest size wherever
            // it is drawn.
            for (const int size : {16, 24, 32, 48, 64, 128})
                icon.addPixmap(TaskImage(IconSetKind::Default, index, size));
            return icon;
        }
    return {};
}

void ApplyToolbarImages(const QList<QPushButton *> &buttons, int Icons, const QWidget *window, QPushButton *wide)
{
    const IconSetKind set = IconSetForValue(Icons);
    const int size = ToolbarImageSize(set, IsDenseScreen(window));
    for (QPushButton *b : buttons) {
        const QString image = ToolbarImageName(b);
        if (!HasToolbarImage(image))
            continue;
        // Rendered at the window's device pixel ratio, so the image is sharp on scaled screens.
        b->setIcon(QIcon(ToolbarImage(set, image, size, window->devicePixelRatioF())));
        b->setIconSize(QSize(size, size));
        // The button gets 6 pixels of margin on each side, so a 24-pixel image makes a 36-pixel
        // square; `wide` keeps its own size for its caption.
        if (b != wide)
            b->setFixedSize(size + 12, size + 12);
    }
}

QPixmap RenderSvg(const QString &path, int size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(path);
    // Physical pixels: size 24 at ratio 1.5 gives 36, and qMax keeps at least 1 pixel when the
    // size is 0.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    // A file that cannot be read leaves the pixmap transparent.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    // With the ratio set, the pixmap's logical size is again `size`.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}   // namespace services
