/*
 * Replaces both mouse handlers with plain signal emission; the event passed on lives only during
 * the call.
 */
#include "widgets/QPRButton.h"

#include <QMouseEvent>

QPRButton::QPRButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void QPRButton::mousePressEvent(QMouseEvent* event)
{
    emit pressed();
    emit pressedBtn(event);
}

void QPRButton::mouseReleaseEvent(QMouseEvent*)
{
    emit releasedBtn();
    emit released();
}
