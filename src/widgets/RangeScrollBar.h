#pragma once
// The range scroll bar of the timeline's range bar: a grey rectangle (the window) marks a
// sub-range of the whole range [lower bound, upper bound]. The rectangle is dragged as a whole,
// its ends are dragged by two labels or typed into two editors, and two arrow buttons step it.
// Every change of the window is reported by sendRange(left, right). GUI thread only.
//
// Geometry: the window area lies between the two 30 px arrow buttons; W is its width and
// u = W / (upper - lower) the pixels per unit; a value v lies at pixel (v - lower) * u.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class QPushButton;

/// The window area: paints the rectangle and drags it.
class Handle : public QFrame
{
    Q_OBJECT
public:
    explicit Handle(QWidget* parent = nullptr);
    void setRect(int x, int width);
    int rectX() const { return m_topLeft.x(); }
    int rectWidth() const { return m_rectWidth; }

signals:
    void currentPosition(const QPoint& topLeft);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_topLeft;
    QPoint m_lastGlobal;
    int m_rectWidth = 0;
    bool m_pressed = false;
};

/// One end's drag label.
class MoveLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MoveLabel(QWidget* parent = nullptr);

signals:
    void LabelDoubleClicked();
    void movePosition(int dx);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_lastGlobal;
    bool m_pressed = false;
};

/// One end's editor; a press outside it while it grabs the mouse closes it.
class ScrollLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ScrollLineEdit(QWidget* parent = nullptr);

signals:
    void showMoveLabel();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class ScrollBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 30;

    explicit ScrollBar(QWidget* parent = nullptr);

    /// Whole range and window [a, b]; the step divisor b. Emits sendRange(a, b).
    void setRange(int a, int b);
    void setMinimum(int m);
    void setMaximum(int m);
    /// Sets one end from outside; emits nothing.
    void setWindowStart(double v);
    void setWindowEnd(double v);

    int lowerBound() const { return m_lower; }
    int upperBound() const { return m_upper; }
    float leftValue() const { return m_leftValue; }
    float rightValue() const { return m_rightValue; }
    int stepDivisor() const { return m_stepDivisor; }
    int areaWidth() const;

    Handle* handle() const { return m_handle; }
    QPushButton* leftArrow() const { return m_leftArrow; }
    QPushButton* rightArrow() const { return m_rightArrow; }
    ScrollLineEdit* leftEditor() const { return m_leftEdit; }
    ScrollLineEdit* rightEditor() const { return m_rightEdit; }
    MoveLabel* leftLabel() const { return m_leftLabel; }
    MoveLabel* rightLabel() const { return m_rightLabel; }

signals:
    void sendRange(float left, float right);

public slots:
    void onReduceValue();
    void onAddValue();
    void setLineEditPosition(const QPoint& topLeft);
    void onChangeHandle();
    void onLabelClicked();
    void onMoveLabel(int dx);
    void onShowMoveLabel();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double unitPixels() const;
    void refreshLeft();
    void refreshRight();
    void placeLabels(int x, int w);
    void moveLabels(const QPoint& left, const QPoint& right, int x, int w);
    void emitEditorRange();
    bool isLeft(QObject* o) const { return o == m_leftEdit || o == m_leftLabel; }

    QPushButton* m_leftArrow;
    QPushButton* m_rightArrow;
    Handle* m_handle;
    ScrollLineEdit* m_leftEdit;
    ScrollLineEdit* m_rightEdit;
    MoveLabel* m_leftLabel;
    MoveLabel* m_rightLabel;
    int m_lower = 0;
    int m_upper = 60;
    int m_leftAnchor = 0;
    int m_rightAnchor = 0;
    float m_leftValue = 0.0f;
    float m_rightValue = 60.0f;
    int m_stepDivisor = 60;
    bool m_leftEditing = false;
    bool m_rightEditing = false;
};
