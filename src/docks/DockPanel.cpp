/*
 * Builds a dock around a centred placeholder label and, on closing, runs the subclass's signal
 * hook before Qt's own close handling.
 */
#include "docks/DockPanel.h"

#include <QCloseEvent>
#include <QLabel>

DockPanel::DockPanel(const QString& objectName, const QString& title, QWidget* parent) : QDockWidget(title, parent)
{
    setObjectName(objectName);
    auto* body = new QLabel(this);
    body->setAlignment(Qt::AlignCenter);
    body->setMinimumSize(120, 60);
    setWidget(body);
}

void DockPanel::closeEvent(QCloseEvent* event)
{
    emitCloseSignal();
    QDockWidget::closeEvent(event);
}
