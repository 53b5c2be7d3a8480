#pragma once
// The timeline's two-part position display: a whole part and a hundredths part side by side,
// each editable in place after a double click. The value is whole + hundredths / 100; callers
// decide the unit (the timeline shows key frames). The whole part has seven digits, enough for
// an hour at 200 key frames per second. GUI thread only.

#include <QLineEdit>
#include <QWidget>

class QFrame;
class QLCDNumber;

/// QLCDNumber sizes its digits to its whole widget and paints them over its own frame, so their
/// tops and bottoms vanish in the frame's lines. This moves the frame to a box around the number
/// (the box takes its place in its parent's layout, its size limits and its look) and keeps the
/// digits a pixel clear of it; the box is at least as large as digits as high as the capitals of
/// the number's font need.
QFrame* frameDigits(QLCDNumber* lcd);

/// An in-place editor of one part: a press outside it while it grabs the mouse closes it.
class CLDLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CLDLineEdit(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class LCDNumber : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWholeDigits = 7;

    explicit LCDNumber(QWidget* parent = nullptr);

    /// Shows trunc(x) and trunc((x - trunc(x)) * 100).
    void displayTime(float x);
    /// hundredths / 100 + whole, as shown.
    float value() const;

    QLCDNumber* wholePart() const { return m_whole; }
    QLCDNumber* hundredthsPart() const { return m_hundredths; }
    CLDLineEdit* wholeEditor() const { return m_wholeEditor; }
    CLDLineEdit* hundredthsEditor() const { return m_hundredthsEditor; }

signals:
    void LCDvalueChange(float value);

public slots:
    void onSetIntValue();
    void onSetFloatValue();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void openEditor(CLDLineEdit* editor, double shown, CLDLineEdit* other);

    QLCDNumber* m_whole;
    QLCDNumber* m_hundredths;
    CLDLineEdit* m_wholeEditor;
    CLDLineEdit* m_hundredthsEditor;
    CLDLineEdit* m_openEditor = nullptr;  // the editor whose edit is not finished yet
};
