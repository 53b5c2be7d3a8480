#pragma once
// The network device connection wizard: one static page with the steps that connect a suit's
// router to this computer. Built without parent by the main window's (hidden) menu entry; the
// caller shows it; it deletes itself when closed. GUI thread.

#include <QWidget>

#include <memory>

namespace Ui {
class kd3440LinkHelpWidget;
}

class kd3440LinkHelpWidget : public QWidget
{
    Q_OBJECT
public:
    explicit kd3440LinkHelpWidget(QWidget* parent = nullptr);
    ~kd3440LinkHelpWidget() override;

    // The page's text (HTML).
    static QString stepsHtml();

private:
    std::unique_ptr<Ui::kd3440LinkHelpWidget> ui;
};
