/*
 * A push button that paints its own image and caption, either with the image above the text or
 * with the image at the left and an optional smaller second line. Each setter stores its value and
 * schedules a repaint. Hover state comes from enter, leave and hover-move events, and `ClearHot`
 * resets it from outside. The painter draws a rounded frame only while the button is pressed,
 * hovered or focused; otherwise only the image and text appear.
 */
#include "launcher/GlassButton.h"

#include <QEnterEvent>
#include <QPainter>

TGlassButton::TGlassButton(Layout layout, QWidget *parent) : QAbstractButton(parent), m_layout(layout)
{
    // `WA_Hover` is needed for the HoverMove events that `event` watches.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void TGlassButton::SetImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void TGlassButton::SetImageOffset(int offset)
{
    m_offset = offset;
    update();
}

void TGlassButton::SetImageSpacing(int spacing)
{
    m_spacing = spacing;
    update();
}

void TGlassButton::SetAltText(const QString &text)
{
    m_altText = text;
    update();
}

void TGlassButton::SetDown(bool down)
{
    m_down = down;
    update();
}

void TGlassButton::SetColors(const Colors &colors)
{
    m_colors = colors;
    update();
}

QSize TGlassButton::sizeHint() const
{
    // `deviceIndependentSize` divides by the pixmap's device pixel ratio, so a 2x 64-pixel image
    // lays out as 32.
    const QSize image = m_image.deviceIndependentSize().toSize();
    const QFontMetrics fm(font());
    // For example, with a 32×32 image, text 60 wide, font height 16, offset 4 and spacing 2, the
    // hint is 68 × 62.
    if (m_layout == Layout::ImageAbove)
        return {qMax(image.width(), fm.horizontalAdvance(text())) + 8, m_offset + image.height() + m_spacing + fm.height() + 8};
    // The side layout reserves two text lines so the second line of `m_altText` fits.
    return {m_offset + image.width() + m_spacing + fm.horizontalAdvance(text()) + 8, qMax(image.height(), 2 * fm.height()) + 8};
}

void TGlassButton::ClearHot()
{
    m_hover = false;
    update();
}

bool TGlassButton::event(QEvent *event)
{
    // HoverMove restores the hover look when the pointer is already inside, for example after
    // `ClearHot`, without a new enter event.
    if (event->type() == QEvent::HoverMove && !m_hover) {
        m_hover = true;
        update();
    }
    return QAbstractButton::event(event);
}

void TGlassButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TGlassButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TGlassButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset places the one-pixel antialiased frame on pixel centres, so it is drawn
    // sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // `m_down` holds the pressed look regardless of the mouse, while `isDown` covers a real click.
    if (m_down || isDown()) {
        p.setPen(m_colors.Frame);
        p.setBrush(m_colors.Pressed);
        p.drawRoundedRect(box, 3, 3);
    } else if (m_hover || hasFocus()) {
        p.setPen(m_colors.Frame);
        p.setBrush(m_colors.Face);
        p.drawRoundedRect(box, 3, 3);
    }
    const QSize image = m_image.deviceIndependentSize().toSize();
    p.setPen(m_colors.Text);
    if (m_layout == Layout::ImageAbove) {
        p.drawPixmap((width() - image.width()) / 2, m_offset, m_image);
        const int top = m_offset + image.height() + m_spacing;
        p.drawText(QRect(2, top, width() - 4, height() - top), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
        return;
    }
    p.drawPixmap(m_offset, (height() - image.height()) / 2, m_image);
    const int left = m_offset + image.width() + m_spacing;
    const QRect textBox(left, 0, width() - left - 4, height());
    if (m_altText.isEmpty()) {
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }
    const QFontMetrics fm(font());
    QFont second = font();
    // The second line is two points smaller, but never below 1 point.
    second.setPointSizeF(qMax(1.0, font().pointSizeF() - 2));
    const QFontMetrics fm2(second);
    // The two lines and their 2-pixel gap are centred together vertically.
    const int top = (height() - fm.height() - fm2.height() - 2) / 2;
    p.drawText(QRect(left, top, textBox.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setFont(second);
    // Only the second line is elided to the text width; the first line is drawn unclipped.
    p.drawText(QRect(left, top + fm.height() + 2, textBox.width(), fm2.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm2.elidedText(m_altText, Qt::ElideRight, textBox.width()));
}
