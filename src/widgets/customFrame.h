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

    /// The value after the dialog ran: the confirmed number, or the initial value.
    float value() const { return inputValue; }

public slots:
    void onConfirm();
    void onCancle();

protected:
    /// A language change puts the form's own texts back (also its title and label text).
    bool event(QEvent* e) override;

private:
    std::unique_ptr<Ui::customFrame> ui;
    float inputValue;
};
