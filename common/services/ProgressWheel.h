// The capacity wheel: a painted circular gauge. The filled arc (ColorDoneMax) grows clockwise
// from the top with Position (0-100); the rest shows ColorRemain; an inner circle of
// InnerSize percent of the diameter covers the centre. A click emits clicked().
#pragma once

#include <QColor>
#include <QWidget>

class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget *parent = nullptr);

    int Position() const { return m_position; }
    void SetPosition(int percent);
    QColor ColorDoneMax() const { return m_done; }
    void SetColorDoneMax(const QColor &c);
    QColor ColorRemain() const { return m_remain; }
    void SetColorRemain(const QColor &c);
    QColor ColorInner() const { return m_inner; }
    void SetColorInner(const QColor &c);
    int InnerSize() const { return m_innerSize; }
    void SetInnerSize(int percent);

    QSize sizeHint() const override { return {56, 56}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_position = 0;
    QColor m_done{0x01, 0xA6, 0xAB};
    QColor m_remain{0xFA, 0xFA, 0xFA};
    QColor m_inner;
    int m_innerSize = 30;
};
