/*
 * Shows serial, angles and position of the tracked devices in a table that a timer refreshes.
 * Construction fills the rows with items once; each timer tick then takes one copy of the device
 * table and only changes the texts of those items. The tracker is looked up anew for each copy, so
 * the widget follows a tracker that is registered or withdrawn while it is open.
 */
#include "trackers/ViveMonitorWidget.h"

#include "core/GlobalContext.h"
#include "core/tables/TrackerDeviceInfo.h"
#include "trackers/openvrtrack.h"
#include "widgets/OnScreen.h"

#include "ui_ViveMonitorWidget.h"

#include <QTableWidgetItem>

#include <cmath>
#include <cstring>

namespace {

QString vectorText(const float v[3])
{
    // For (-1.5, 2, 0) this gives "(-1.500, 2.000, 0.000)": the blank after a comma is the sign
    // place of the next number.
    return QStringLiteral("(") + ViveMonitorWidget::formatCoordinate(v[0]) + QLatin1Char(',') +
           ViveMonitorWidget::formatCoordinate(v[1]) + QLatin1Char(',') + ViveMonitorWidget::formatCoordinate(v[2]) +
           QLatin1Char(')');
}

}  // namespace

ViveMonitorWidget::ViveMonitorWidget(QWidget* parent, const QString&, const openvrtrack* tracker)
    : QWidget(parent), ui(new Ui::ViveMonitorWidget), m_tracker(tracker)
{
    ui->setupUi(this);
    // The order matters: setupUi creates the table, initTable creates its items, and only then may
    // ticks rewrite them.
    initTable();
    connect(&refreshTimer, &QTimer::timeout, this, &ViveMonitorWidget::onTimerCheckStandardStatus);
    refreshTimer.start(RefreshPeriodMs);
}

ViveMonitorWidget::~ViveMonitorWidget()
{
    refreshTimer.stop();
    delete ui;
}

const openvrtrack* ViveMonitorWidget::source() const
{
    // A tracker given to the constructor takes precedence over the context's and must outlive the
    // widget.
    if (m_tracker)
        return m_tracker;
    GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getOpenvrTracker() : nullptr;
}

QString ViveMonitorWidget::formatCoordinate(float x)
{
    // The sign is tested before rounding, so -0.0001 appears as "-0.000", while negative zero gets
    // the blank.
    return (x < 0.0f ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(double(std::fabs(x)), 'f', 3);
}

void ViveMonitorWidget::initTable()
{
    QTableWidget* table = ui->TW_viveMonitor;
    if (table->columnCount() < 3)
        table->setColumnCount(3);
    table->setRowCount(Rows);
    TrackerDeviceInfo entries[Rows];
    // copyDeviceTable refuses a count above openvrtrack::TableSize, so Rows must not exceed that
    // size.
    if (const openvrtrack* tracker = source())
        tracker->copyDeviceTable(entries, Rows);
    for (int i = 0; i < Rows; ++i) {
        const QString serial = entries[i].connected ? openvrtrack::serialKey(entries[i]) : QStringLiteral("No Device");
        // The table widget owns its items and deletes the one it replaces, so a second call does
        // not pile them up.
        table->setItem(i, 0, new QTableWidgetItem(serial));
        table->setItem(i, 1, new QTableWidgetItem(QStringLiteral("(0,0,0)")));
        table->setItem(i, 2, new QTableWidgetItem(QStringLiteral("(0,0,0)")));
    }
}

void ViveMonitorWidget::onTimerCheckStandardStatus()
{
    // Nobody reads the table while it is not on screen; the first tick after it is shown again
    // brings it up to date.
    if (!isVisible() || onscreen::notOnScreen(this))
        return;
    TrackerDeviceInfo entries[Rows];
    if (const openvrtrack* tracker = source())
        tracker->copyDeviceTable(entries, Rows);
    QTableWidget* table = ui->TW_viveMonitor;
    for (int i = 0; i < Rows; ++i) {
        const TrackerDeviceInfo& e = entries[i];
        // The extra zero byte ends the text even when the serial fills its whole field.
        char serial[sizeof e.serial + 1] = {};
        std::memcpy(serial, e.serial, sizeof e.serial);
        float euler[3], position[3];
        std::memcpy(euler, e.euler, sizeof euler);
        std::memcpy(position, e.position, sizeof position);
        if (QTableWidgetItem* item = table->item(i, 0))
            item->setText(QString::fromLocal8Bit(serial));
        if (QTableWidgetItem* item = table->item(i, 1))
            item->setText(vectorText(euler));
        if (QTableWidgetItem* item = table->item(i, 2))
            item->setText(vectorText(position));
    }
}
