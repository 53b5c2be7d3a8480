/*
 * Two OpenGL widgets that keep the latest chart data and a drawing rectangle, and hand both to a
 * painter object whenever Qt asks for a repaint. The setters for levels and frame bits store the
 * data and schedule a repaint, so the drawing itself happens later, in paintEvent. The
 * paintedTexts methods pass the same data and the same clipped rectangle, so their answer matches
 * what a paint would draw.
 */
#include "widgets/GLLostFrameWidget.h"
#include "widgets/GLSigLevelWidget.h"

#include <QPainter>

namespace {

constexpr int BaseWidth = 1000;
constexpr int BaseHeight = 170;

}  // namespace

// The rows are laid out in the part of the drawing rectangle the widget shows, so that a chart
// lower than its rectangle shows whole rows.

GLSigLevelWidget::GLSigLevelWidget(SigLevelPainter* painter, QWidget* parent)
    : QOpenGLWidget(parent, Qt::WindowFlags()), m_painter(painter)
{
    setBaseSize(BaseWidth, BaseHeight);
    setAutoFillBackground(false);
}

void GLSigLevelWidget::setDrawRect(const QRect& rect)
{
    setBaseSize(rect.width(), rect.height());
    m_drawRect = rect;
}

void GLSigLevelWidget::setLevels(const Levels& levels)
{
    m_levels = levels;
    // update() only queues a paint event, so several calls before the next one show just the last
    // levels.
    update();
}

void GLSigLevelWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter;
    painter.begin(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a painter nothing is drawn. Clipping sets the row height: a 170 pixel high rectangle
    // in a widget 119 pixels high gives 17 rows of 7 pixels.
    if (m_painter)
        m_painter->paint(&painter, event, m_levels, m_drawRect & rect());
    painter.end();
}

GLLostFrameWidget::GLLostFrameWidget(LostFramePainter* painter, QWidget* parent)
    : QOpenGLWidget(parent, Qt::WindowFlags()), m_painter(painter)
{
    setBaseSize(BaseWidth, BaseHeight);
    setAutoFillBackground(false);
}

void GLLostFrameWidget::setDrawRect(const QRect& rect)
{
    setBaseSize(rect.width(), rect.height());
    m_drawRect = rect;
}

void GLLostFrameWidget::setLostFrameBits(const QByteArray& bits)
{
    m_bits = bits;
    update();
}

void GLLostFrameWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter;
    painter.begin(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_painter)
        m_painter->paint(&painter, event, m_bits, m_drawRect & rect());
    painter.end();
}

QVariantList GLSigLevelWidget::paintedTexts() const
{
    return m_painter ? m_painter->paintedTexts(m_levels, m_drawRect & rect()) : QVariantList();
}

QVariantList GLLostFrameWidget::paintedTexts() const
{
    return m_painter ? m_painter->paintedTexts(m_bits, m_drawRect & rect()) : QVariantList();
}
