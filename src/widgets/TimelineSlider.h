#pragma once
// The position slider of the timeline's range bar: 2000 steps that always span the window
// [lower bound, upper bound] of key frames, with its own tick marks and numbers. The handle is
// hidden (0 px wide) while the current value lies outside the window. A click beside the handle
// moves it there, as a drag would. GUI thread only.

#include <QSlider>
#include <QVariantList>

#include <utility>
#include <vector>

class Slider : public QSlider
{
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

    /// New bounds: the handle follows the current value (hidden when it lies outside).
    void setBounds(float lo, float hi);
    float getMinimum() const { return m_lo; }
    float getMaximum() const { return m_hi; }
    /// Moves the handle to x when it lies in the bounds (and keeps x), else hides it.
    void setCurrentValue(float x);
    /// Sets the current value from an operator's drag (the handle stays where it is).
    void setDraggedValue(float x) { m_current = x; }
    float currentValue() const { return m_current; }
    bool isHandleShown() const { return m_handleShown; }

    /// A number of the scale: its text and the rectangle its glyphs take. The numbers stand to the
    /// right of their tick marks; the last one is moved left so that it ends inside the slider.
    struct TickLabel
    {
        QRect rect;
        QString text;
    };
    std::vector<TickLabel> tickLabels() const;
    /// Stretches of the scale [from, to] (key frames) drawn as a coloured band under the groove: where
    /// a played take holds the last pose because no data came while it was recorded.
    void setMarkedSpans(std::vector<std::pair<float, float>> spans);
    const std::vector<std::pair<float, float>>& markedSpans() const { return m_spans; }
    /// The pixels a span covers on the scale now (empty when it lies outside the window).
    QRect spanRect(const std::pair<float, float>& span) const;

    /// The play range marked on the scale [from, to] (key frames), drawn as a band over the groove.
    void setRangeBand(std::pair<float, float> band);
    void clearRangeBand();
    bool hasRangeBand() const { return m_hasBand; }
    const std::pair<float, float>& rangeBand() const { return m_band; }

    /// The numbers as painted (text and rectangle), for the text checks.
    Q_INVOKABLE QVariantList paintedTexts() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFont labelFont() const;
    void showHandle();
    void hideHandle();

    float m_lo = 0.0f;
    float m_hi = 60.0f;
    int m_savedPosition = 0;
    float m_current = 0.0f;
    bool m_handleShown = true;
    std::vector<std::pair<float, float>> m_spans;
    std::pair<float, float> m_band{0.0f, 0.0f};
    bool m_hasBand = false;
};
