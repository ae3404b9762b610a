// What a task program's toolbar shows against what the icon set draws. Header only: the suites
// that use it link the services library with the windows they test.
#pragma once

#include "common/services/IconSets.h"

#include <QImage>
#include <QPushButton>
#include <QStringList>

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

}   // namespace qmtest
