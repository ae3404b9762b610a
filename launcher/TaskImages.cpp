#include "launcher/TaskImages.h"

#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>

// The images are compiled into the launcher's static library: register them before first use.
static void InitLauncherResources() { Q_INIT_RESOURCE(launcher); }

namespace launcher {

namespace {

QPixmap Render(const QString &path, int size, qreal ratio)
{
    static const bool registered = (InitLauncherResources(), true);
    Q_UNUSED(registered);
    QSvgRenderer renderer(path);
    const int pixels = qMax(1, qRound(size * ratio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

const std::vector<IconSet> &IconSets()
{
    static const std::vector<IconSet> sets = {
        {"Default2", {"v2.3.3", "Default", "Default"}, 0, 36, 72, ":/launcher/images/task%1.svg"},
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

bool IsDenseScreen(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    return screen && screen->logicalDotsPerInch() > 150;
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
