// The launcher's tile: a flat button that shows its face and frame while the mouse is over it and
// its pressed colour while it is pressed or held down, with an image above a centred caption (icon
// tiles) or at its left before a left-aligned caption and an optional second line (category tiles
// and category buttons).
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class TGlassButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Layout { ImageAbove, ImageLeft };
    explicit TGlassButton(Layout layout, QWidget *parent = nullptr);

    void SetImage(const QPixmap &image);
    QPixmap Image() const { return m_image; }
    // Distance of the image from the top (ImageAbove) or from the left edge (ImageLeft).
    void SetImageOffset(int offset);
    // Gap between the image and the caption.
    void SetImageSpacing(int spacing);
    int ImageOffset() const { return m_offset; }
    int ImageSpacing() const { return m_spacing; }
    // The second text line under the caption (ImageLeft only).
    void SetAltText(const QString &text);
    QString AltText() const { return m_altText; }
    // Held down: drawn pressed until released by code (the category buttons).
    void SetDown(bool down);
    bool Down() const { return m_down; }
    // Lit as the mouse is over it (its face and frame). ClearHot drops that look until the mouse
    // moves over the button again.
    bool Hot() const { return m_hover; }
    void ClearHot();

    struct Colors {
        QColor Text, Face, Frame, Pressed;
    };
    void SetColors(const Colors &colors);
    Colors GetColors() const { return m_colors; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Layout m_layout;
    QPixmap m_image;
    int m_offset = 0;
    int m_spacing = 0;
    QString m_altText;
    bool m_down = false;
    bool m_hover = false;
    Colors m_colors;
};
