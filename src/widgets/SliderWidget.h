#pragma once
// The timeline's range bar: the minimum and maximum editors of the whole range around the range
// scroll bar (whose window is the play range), above the position slider that spans the window.
// It works in plain numbers (the timeline feeds key frames). The scene animation manager reads
// the play range through getPlayRangeStart/End on every rendered frame. GUI thread only.

#include <QWidget>

class QLineEdit;
class ScrollBar;
class Slider;

class SliderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SliderWidget(QWidget* parent = nullptr);

    /// The minimum (maximum) editor shows trunc(v), then the whole range follows it.
    void setRangeMinimum(float v);
    void setRangeMaximum(float v);
    /// Sets a window end from outside; emits nothing (pass the window on with onSetSliderRange).
    void setWindowStart(double v);
    void setWindowEnd(double v);
    /// Moves the position slider to x; emits nothing.
    void setCurrentValue(float x);
    void setWholeFrames(bool whole) { m_wholeFrames = whole; }
    bool wholeFrames() const { return m_wholeFrames; }
    /// The play range: the window, or the ends marked on the scale (each end separately).
    float getPlayRangeStart() const;
    float getPlayRangeEnd() const;
    /// Marks a play range end at v without zooming the scale (the window stays). False, and
    /// nothing changes, when v would not lie before (after) the other end.
    bool markRangeStart(float v);
    bool markRangeEnd(float v);
    /// The play range is the window again.
    void clearMarkedRange();
    bool hasMarkedRange() const;

    Slider* slider() const { return m_slider; }
    ScrollBar* scrollBar() const { return m_scrollBar; }
    QLineEdit* minimumEditor() const { return m_minEdit; }
    QLineEdit* maximumEditor() const { return m_maxEdit; }

signals:
    void setLCDnum(float value);
    void setPlayRange(float start, float end);

public slots:
    void onSetMinValue();
    void onSetMaxValue();
    void onSetSliderPos(int position);
    void onSetSliderRange(float lo, float hi);

private:
    Slider* m_slider;
    QLineEdit* m_minEdit;
    QLineEdit* m_maxEdit;
    ScrollBar* m_scrollBar;
    void showMarkedRange();

    bool m_wholeFrames = false;
    float m_markStart;  // NaN: the window's end holds
    float m_markEnd;
};
