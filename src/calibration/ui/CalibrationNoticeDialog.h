#pragma once
// The sensors' magnetic calibration guide: the three-step rotation procedure, one coloured row
// per suit of the actor list (ascending suit number; row ids 0, 1, 2, ...), and beside it that
// suit's magnetometer calibration panel (w9SuitMagCali). Unchecking a row hides and deselects its
// panel; the start button asks every selected panel to clear its sensors. On a screen too narrow for
// the steps side by side they (and the legend's entries) stand one below the other, and the page
// scrolls. The dialog deletes
// itself when closed and sends nothing itself: all device traffic goes through the panels.
// Thread rule: GUI thread only.

#include <QDialog>

#include <cstdint>
#include <map>
#include <memory>

class CalibrationDevices;
class CalibrationHost;
class QButtonGroup;
class QScrollArea;
class QPoint;
class w9SuitMagCali;

namespace Ui {
class CalibrationNoticeDialog;
}

class CalibrationNoticeDialog : public QDialog
{
    Q_OBJECT
public:
    // The property of a row's check box that holds its suit number.
    static constexpr const char* RowSuitProperty = "suitNumber";

    // host, devices null: the installed host and the application's devices.
    explicit CalibrationNoticeDialog(QWidget* parent = nullptr, CalibrationHost* host = nullptr,
                                     CalibrationDevices* devices = nullptr);
    ~CalibrationNoticeDialog() override;

    const std::map<std::uint32_t, w9SuitMagCali*>& panels() const { return m_panels; }
    QButtonGroup* rowGroup() const { return m_rowGroup; }
    // The row style of a colour index (the default check box style outside 0..22).
    static QString rowStyle(int colorIndex);
    // The folder the video button opens: <program folder>/help/video; without it the button is hidden.
    static QString videoFolder();

public slots:
    void onExit();
    void onLastTab();
    void onNextTab();
    void onClearAllSensorMag();
    void onClickHelp_Calibration();
    void onClickVideo_Calibration();
    void onClickHelp_Hardware();
    void onConnectionListMenu(const QPoint& pos);
    void onSetCurActor(uint32_t suitNumber, QString name, int policy, int32_t index, int colorIndex);
    void on_bgGroup_toggled(int id, bool checked);
    void onCheckSelectAllSuits(bool checked);

public:
    // Whether the three steps (and the entries of the legend) stand one below the other: the
    // screen is too narrow for them side by side.
    bool partsStacked() const { return m_partsStacked; }
    void setVisible(bool visible) override;
    // Scrolls a page that is taller than the window so that "开始校准" shows (done when shown).
    void showStartButton();

private:
    void initWidgets();
    void initConnections();
    void initSuitList();
    void setCurTab(int index);
    void openHelp(const char* document);
    void arrangeForScreen();
    void stackParts(bool stacked);

    std::unique_ptr<Ui::CalibrationNoticeDialog> ui;
    CalibrationHost* m_host;
    CalibrationDevices* m_devices;
    std::uint32_t m_suitNumber = 0;
    QString m_actorName;
    int m_policy = 0;
    int m_actorIndex = -1;
    int m_colorIndex = -1;
    std::map<std::uint32_t, w9SuitMagCali*> m_panels;
    QButtonGroup* m_rowGroup = nullptr;
    int m_stepsRowMaxHeight = 0;  // the steps' height side by side
    bool m_partsStacked = false;
    QScrollArea* m_bodyScroll = nullptr;  // holds the pages on a screen too low for them
};
