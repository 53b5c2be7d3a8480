#pragma once
// A combo box that reports a mouse press on itself (Comclicked) and the closing of its pop-up
// (WidgetHide), and carries two values for its owner: a custom value (the last custom entry
// chosen, 0 at first) and the index last chosen (0 at first). GUI thread only.

#include <QComboBox>

class CustomComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CustomComboBox(QWidget* parent = nullptr);

    void setCustomValue(float value) { m_customValue = value; }
    float customValue() const { return m_customValue; }
    void setLastIndex(int index) { m_lastIndex = index; }
    int lastIndex() const { return m_lastIndex; }

    void hidePopup() override;

signals:
    void Comclicked();
    void WidgetHide();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    float m_customValue = 0.0f;
    int m_lastIndex = 0;
};
