#pragma once
// Picks the identification colour of a live suit from the 23 named colours. The caller builds it
// with the suit's colour index (-1: none), runs it and reads getColorIndex() after an accept.
// GUI thread only.

#include <QDialog>

#include <memory>

namespace Ui {
class actorColorSelectDialog;
}
class QButtonGroup;

class actorColorSelectDialog : public QDialog
{
    Q_OBJECT
public:
    actorColorSelectDialog(QWidget* parent, int colorIndex);
    ~actorColorSelectDialog() override;

    int getColorIndex() const { return colorIndex; }
    QButtonGroup* buttons() const { return colorButtons; }
    Ui::actorColorSelectDialog* form() const { return ui.get(); }
    // The style sheet of a colour's button.
    static QString buttonStyle(int index);

    // A colour button toggled (not a slot, so the form's auto-connection leaves it alone).
    void on_bgGroup_toggled(int id, bool checked);

private:
    std::unique_ptr<Ui::actorColorSelectDialog> ui;
    QButtonGroup* colorButtons = nullptr;
    int colorIndex;
};
