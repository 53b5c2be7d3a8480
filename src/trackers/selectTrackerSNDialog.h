#pragma once
// The dialog in which the user chooses the VR tracker bound to a suit: the first 16 entries of the
// tracked-device table as radio buttons with their class icons, rebuilt from a fresh copy every
// 3000 ms and on "刷新". Headsets, controllers and base stations are listed but cannot be chosen,
// nor can rows without a connected device ("No Device"). The choice is kept as text, so it
// survives every rebuild; getSelectedSerial reads it after an accepted exec.
//
// The table comes from the tracker thread given to the constructor, else from the application
// context's; without either every row reads "No Device". GUI thread only.

#include "core/tables/TrackerDeviceInfo.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>

class QButtonGroup;
class openvrtrack;

namespace Ui {
class selectTrackerSNDialog;
}

class selectTrackerSNDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int Rows = 16;
    static constexpr int ReloadPeriodMs = 3000;

    selectTrackerSNDialog(QWidget* parent, QString serial, const openvrtrack* tracker = nullptr);
    ~selectTrackerSNDialog() override;

    QString getSelectedSerial() const { return selectedSerial; }
    void setSelectedSerial(QString serial) { selectedSerial = std::move(serial); }
    void reloadTrackerList();

    // Icon file of a device class, empty for classes without one.
    static QString classIconFile(int deviceClass);
    QButtonGroup* buttonGroup() const { return bgGroup; }

    // Runs a chooser modally (application-modal, deleted afterwards); true with chosen set when
    // the user accepted. The exec hook, when set, runs in place of exec (tests).
    static bool choose(QWidget* parent, const QString& current, QString& chosen,
                       const openvrtrack* tracker = nullptr);
    using ExecHook = std::function<int(selectTrackerSNDialog&)>;
    static void setExecHook(ExecHook hook);

public slots:
    void onReloadTimer();
    void on_bgGroup_toggled(int id, bool checked);
    void onRefresh();

private:
    const openvrtrack* source() const;

    Ui::selectTrackerSNDialog* ui = nullptr;
    QButtonGroup* bgGroup = nullptr;
    QString selectedSerial;
    QTimer reloadTimer;
    const openvrtrack* m_tracker = nullptr;
};
