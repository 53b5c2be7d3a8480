#include "docks/PlotShowerDock.h"

PlotShowerDock::PlotShowerDock(QWidget* parent) : DockPanel(QStringLiteral("PlotShowerDock"), tr("绘图区"), parent) {}
