/*
 * Paints the capacity wheel in three layers: the remaining disc, the done pie over it, and the
 * inner circle on top. Each setter stores its value, clamped where it has a range, and calls
 * update() so the next paint shows it.
 */
#include "common/services/ProgressWheel.h"

#include <QMouseEvent>
#include <QPainter>

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    m_inner = palette().color(QPalette::Button);
}

void ProgressWheel::SetPosition(int percent)
{
    // Out-of-range values are clamped, e.g. 130 becomes 100 and -5 becomes 0.
    m_position = qBound(0, percent, 100);
    update();
}

void ProgressWheel::SetColorDoneMax(const QColor &c)
{
    m_done = c;
    update();
}
void ProgressWheel::SetColorRemain(const QColor &c)
{
    m_remain = c;
    update();
}
void ProgressWheel::SetColorInner(const QColor &c)
{
    m_inner = c;
    update();
}
void ProgressWheel::SetInnerSize(int percent)
{
    // The cap of 95 leaves a ring of at least 2.5% of the diameter on each side for the arc.
    m_innerSize = qBound(0, percent, 95);
    update();
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Two pixels are kept free so the antialiased edge is not clipped: in a 56x56 widget d is 54
    // and the disc starts at (1,1).
    const int d = qMin(width(), height()) - 2;
    const QRectF outer((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(m_remain);
    p.drawEllipse(outer);
    if (m_position > 0) {
        p.setBrush(m_done);
        // Qt angles run counter-clockwise from three o'clock in 1/16 degree.
        p.drawPie(outer, 90 * 16, -m_position * 360 * 16 / 100);
    }
    // With the default size 30 and d 54, the inner circle is 16.2 pixels across.
    const double id = d * m_innerSize / 100.0;
    p.setBrush(m_inner);
    p.drawEllipse(QRectF(outer.center().x() - id / 2, outer.center().y() - id / 2, id, id));
}

void ProgressWheel::mouseReleaseEvent(QMouseEvent *event)
{
    // The press and the release must both be left-button, and the release must be inside the
    // widget, so dragging off it drops the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
