/*
 * Shows a modal list of the tracked-device table and lets the user pick the serial of one
 * connected device. Control enters through choose(), which builds the dialog, runs it and hands
 * the serial back only on acceptance. A repeating timer and the refresh button both rebuild the
 * whole list from a fresh copy of the table. The choice therefore lives in selectedSerial, not in
 * the radio buttons: each rebuild reads it to restore the check mark, and each new check writes
 * it.
 */
#include "trackers/selectTrackerSNDialog.h"

#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"
#include "trackers/openvrtrack.h"

#include "ui_selectTrackerSNDialog.h"

#include <QButtonGroup>
#include <QIcon>
#include <QLayoutItem>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>

namespace {

const char* const kNoDevice = "No Device";

// The function-local static is constructed on first use, so setting a hook does not depend on
// static initialisation order. While it is empty, choose() runs the normal exec().
selectTrackerSNDialog::ExecHook& execHook()
{
    static selectTrackerSNDialog::ExecHook hook;
    return hook;
}

QString iconPath(const QString& file)
{
    return resourcePath(VrDeviceIconDir) + file;
}

}  // namespace

selectTrackerSNDialog::selectTrackerSNDialog(QWidget* parent, QString serial, const openvrtrack* tracker)
    : QDialog(parent), ui(new Ui::selectTrackerSNDialog), m_tracker(tracker)
{
    ui->setupUi(this);
    // Must be set before the first reloadTrackerList() below, which compares it with each row to
    // preselect the current device.
    selectedSerial = std::move(serial);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("选择", "joined to the word after it") + tr("VIVE Tracker 序列号"));
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->LBL_hmdIco->setPixmap(QPixmap(iconPath(classIconFile(1))));
    ui->LBL_controller->setPixmap(QPixmap(iconPath(classIconFile(2))));
    ui->LBL_tracker->setPixmap(QPixmap(iconPath(classIconFile(3))));
    ui->LBL_baseStation->setPixmap(QPixmap(iconPath(classIconFile(4))));
    ui->PB_OK->setStyleSheet(PushButtonStyleRadius5);
    ui->PB_Refresh->setStyleSheet(PushButtonStyleRadius5);
    ui->PB_Cancel->setStyleSheet(PushButtonStyleRadius5);
    connect(ui->PB_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->PB_Refresh, &QPushButton::clicked, this, &selectTrackerSNDialog::onRefresh);
    connect(ui->PB_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Created before the first reload because reloadTrackerList() clears and refills this group.
    bgGroup = new QButtonGroup(this);
    connect(bgGroup, &QButtonGroup::idToggled, this,
            &selectTrackerSNDialog::on_bgGroup_toggled);
    reloadTrackerList();
    connect(&reloadTimer, &QTimer::timeout, this, &selectTrackerSNDialog::onReloadTimer);
    reloadTimer.start(ReloadPeriodMs);
}

selectTrackerSNDialog::~selectTrackerSNDialog()
{
    reloadTimer.stop();
    // Frees only the struct of widget pointers; the widgets are children of the dialog and go with
    // it.
    delete ui;
}

// The empty result for classes outside 1 to 4 also matters to reloadTrackerList(), which takes it
// to mean "not a headset, controller or base station".
QString selectTrackerSNDialog::classIconFile(int deviceClass)
{
    switch (deviceClass) {
    case 1: return QStringLiteral("headset_status_ready.b4bfb144.png");
    case 2: return QStringLiteral("controller_status_ready.b4bfb144.png");
    case 3: return QStringLiteral("tracker_status_ready.b4bfb144.png");
    case 4: return QStringLiteral("base_status_ready.b4bfb144.png");
    default: return QString();
    }
}

// A tracker passed to the constructor takes precedence. Otherwise the global context is asked at
// every reload, so the list follows whatever it holds at that time; the result may be null.
const openvrtrack* selectTrackerSNDialog::source() const
{
    if (m_tracker)
        return m_tracker;
    GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getOpenvrTracker() : nullptr;
}

// If the selected device is absent from the new table, no row is checked but selectedSerial keeps
// its value, so accepting the dialog still returns that serial.
void selectTrackerSNDialog::reloadTrackerList()
{
    const QList<QAbstractButton*> old = bgGroup->buttons();
    for (QAbstractButton* button : old) {
        bgGroup->removeButton(button);
        delete button;
    }
    // Empties whatever the layout still holds, so the new rows start at the top.
    while (QLayoutItem* item = ui->VL_trackers->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->setParent(nullptr);
        delete item;
    }

    TrackerDeviceInfo table[Rows];
    // The copy is made in one critical section, so all rows show the same moment and the table's
    // mutex is not held while widgets are built.
    if (const openvrtrack* tracker = source())
        tracker->copyDeviceTable(table, Rows);

    QFont font;
    font.setPointSize(16);
    font.setBold(true);
    int toCheck = -1;
    for (int i = 0; i < Rows; ++i) {
        const TrackerDeviceInfo& entry = table[i];
        const bool present = entry.connected != 0;
        const QString text = present ? openvrtrack::serialKey(entry) : QString::fromLatin1(kNoDevice);
        auto* button = new QRadioButton();
        button->setText(text);
        button->setIconSize(QSize(32, 32));
        button->setFixedHeight(48);
        const int deviceClass = entry.deviceClass;
        const QString icon = classIconFile(deviceClass);
        if (!icon.isEmpty())
            button->setStyleSheet(QStringLiteral("QRadioButton{image: url(") + iconPath(icon) + QStringLiteral(");\t}"));
        // Only a connected device that is no headset, controller or base station can be chosen:
        // a row without a device has no serial to bind.
        const bool choosable = present && (icon.isEmpty() || deviceClass == 3);
        // For example, a connected class 2 device has an icon and is not class 3, so its row is
        // disabled; a connected class 7 device has no icon and stays selectable.
        button->setEnabled(choosable);
        button->setLayoutDirection(Qt::LeftToRight);
        button->setFont(font);
        // The table index serves as the button id, which lets toCheck and the toggled handler find
        // the button again.
        bgGroup->addButton(button, i);
        ui->VL_trackers->addWidget(button);
        // The row text is a serial key of at most 12 characters, so a longer stored serial matches
        // no row. If several rows match, the last one is checked.
        if (choosable && selectedSerial == text)
            toCheck = i;
    }
    if (toCheck >= 0)
        bgGroup->button(toCheck)->setChecked(true);
}

void selectTrackerSNDialog::on_bgGroup_toggled(int id, bool checked)
{
    // Switching rows also reports the button that lost its check; only the newly checked one may
    // change the selection.
    if (!checked || id < 0)
        return;
    if (QAbstractButton* button = bgGroup->button(id))
        selectedSerial = button->text();
}

void selectTrackerSNDialog::onReloadTimer()
{
    ui->PB_Refresh->setEnabled(false);
    reloadTrackerList();
    ui->PB_Refresh->setEnabled(true);
}

void selectTrackerSNDialog::onRefresh()
{
    reloadTrackerList();
}

void selectTrackerSNDialog::setExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}

// Returns true only when the dialog was accepted; on every other path chosen keeps the caller's
// value.
bool selectTrackerSNDialog::choose(QWidget* parent, const QString& current, QString& chosen,
                                   const openvrtrack* tracker)
{
    // The parent can destroy the dialog while its event loop runs. The guarded pointer then
    // becomes null, which the check after exec() turns into a cancel instead of a second delete.
    QPointer<selectTrackerSNDialog> dialog = new selectTrackerSNDialog(parent, current, tracker);
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = execHook() ? execHook()(*dialog) : dialog->exec();
    if (!dialog)
        return false;
    const bool accepted = result == QDialog::Accepted;
    if (accepted)
        chosen = dialog->getSelectedSerial();
    delete dialog;
    return accepted;
}
