#pragma once
// The glove dock's signal-quality chart: one bar per body sensor, drawn by a SigLevelPainter that
// the dock owns. Draws nothing until the dock gives it a drawing rectangle. GUI thread.

#include "widgets/GloveChartPainters.h"

#include <QOpenGLWidget>
#include <QRect>
#include <QVariantList>

#include <array>

class GLSigLevelWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    using Levels = std::array<int, GloveChartPainter::Rows>;

    // painter: not owned; must outlive the widget.
    GLSigLevelWidget(SigLevelPainter* painter, QWidget* parent);

    // The base size becomes the rectangle's size; no repaint of its own.
    void setDrawRect(const QRect& rect);
    QRect drawRect() const { return m_drawRect; }
    // Copies the levels and schedules a repaint.
    void setLevels(const Levels& levels);
    const Levels& levels() const { return m_levels; }

    // The texts as painted (text and rectangle), for the text checks.
    Q_INVOKABLE QVariantList paintedTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SigLevelPainter* m_painter;
    QRect m_drawRect{0, 0, 0, 0};
    Levels m_levels{};
};
