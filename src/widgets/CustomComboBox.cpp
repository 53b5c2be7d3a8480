/*
 * Both overrides let QComboBox finish its own handling first, then emit their signal.
 */
#include "widgets/CustomComboBox.h"

CustomComboBox::CustomComboBox(QWidget* parent) : QComboBox(parent) {}

void CustomComboBox::mousePressEvent(QMouseEvent* event)
{
    QComboBox::mousePressEvent(event);
    emit Comclicked();
}

void CustomComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit WidgetHide();
}
