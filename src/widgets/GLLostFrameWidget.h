#pragma once
// The glove dock's lost-frame chart: per body sensor a row of 100 frame slots, drawn by a
// LostFramePainter that the dock owns. Draws nothing until it has a drawing rectangle and a
// non-empty byte array. GUI thread.

#include "widgets/GloveChartPainters.h"

#include <QByteArray>
#include <QOpenGLWidget>
#include <QRect>
#include <QVariantList>

class GLLostFrameWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    // painter: not owned; must outlive the widget.
    GLLostFrameWidget(LostFramePainter* painter, QWidget* parent);

    // The base size becomes the rectangle's size; no repaint of its own.
    void setDrawRect(const QRect& rect);
    QRect drawRect() const { return m_drawRect; }
    // Keeps a copy of the 17 x 100 bytes and schedules a repaint.
    void setLostFrameBits(const QByteArray& bits);
    QByteArray lostFrameBits() const { return m_bits; }

    // The texts as painted (text and rectangle), for the text checks.
    Q_INVOKABLE QVariantList paintedTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LostFramePainter* m_painter;
    QRect m_drawRect{0, 0, 0, 0};
    QByteArray m_bits;
};
