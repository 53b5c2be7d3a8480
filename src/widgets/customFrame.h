#pragma once
// A modal numeric input: the text is the window title and the label. Whole numbers of two to
// nine digits can be typed; OK clamps the number to [10, 200], stores it and accepts; Cancel
// rejects and keeps the initial value. GUI thread only.

#include <QDialog>

#include <memory>

namespace Ui {
class customFrame;
}

class customFrame : public QDialog
{
    Q_OBJECT
public:
    /// The initial value is shown in the field only when it lies in (0, 200].
    customFrame(const QString& text, float initialValue, QWidget* parent = nullptr);
    ~customFrame() override;

    float value() const { return m_value; }

private:
    void onOk();

    std::unique_ptr<Ui::customFrame> ui;
    float m_value;
};
