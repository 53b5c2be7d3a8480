#pragma once
// The pose-calibration dock: one calibration panel for every live suit selected since start-up,
// two to a row in order of first selection, a tab with each panel's actor name above them once
// there are two (a tab shows its panel; the tab of the panel most in view is the current one), and "全部校准" to start them all at once and watch,
// once a second, until every panel has been seen calibrating at one tick and then all have
// finished (a panel that refused keeps the button disabled until it is started). It keeps the current live
// selection for the main window and carries the glove finger angles from the pose thread to the
// sliders of the suit's panel.
//
// Panels come from a factory (setPanelFactory; by default the stand-in panel, which cannot
// calibrate: the main window installs the calibration panel).
// Threads: GUI thread, except setFigureStrenchAngle, setFigureFistAngle and
// setFigureThumbShowAngle, which any thread may call: they answer from a locked set of the suits
// with a panel and hand the values to the GUI thread by value.

#include "actor/ActorTypes.h"
#include "widgets/CalibrationPanel.h"
#include "widgets/QDockWidgetHelp.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Ui {
class ActorOperationsDock;
}
class QCloseEvent;
class QPushButton;
class QTabBar;

class ActorOperationsDock : public QDockWidgetHelp
{
    Q_OBJECT
public:
    static constexpr SuitCreatePolity NoDeviceKind = static_cast<SuitCreatePolity>(6);

    explicit ActorOperationsDock(QWidget* parent = nullptr);
    ~ActorOperationsDock() override;

    // The factory of new panels (empty: the stand-in panel). Set it before the first selection.
    void setPanelFactory(CalibrationPanelFactory factory);
    // Console lines of the calibration check go here (default: standard output).
    void setConsole(std::function<void(const QString&)> console) { m_console = std::move(console); }
    // Number of pending per-suit settings writes, printed when a calibrate-all ends.
    void setPendingWritesCounter(std::function<int()> counter) { m_pendingWrites = std::move(counter); }

    void getCurrentActor(uint32_t& suitNumber, QString& name, SuitCreatePolity& policy, int& index,
                         int& colorIndex) const;
    // Enables or disables back-to-origin on every panel, including panels made later (acting on
    // the latest panel alone would leave an earlier one disabled after recording when a panel
    // is made while recording).
    void setBackToOriginEnabled(bool enabled);
    bool isBackToOriginEnabled() const { return m_backToOriginEnabled; }

    CalibrationPanel* panel(uint32_t suitNumber) const;
    CalibrationPanel* latestPanel() const { return m_latestPanel; }
    const std::map<uint32_t, CalibrationPanel*>& panels() const { return m_panels; }
    // The tab bar that names the panels (shown from the second panel on); tab i holds the suit
    // number of its panel as its data and the actor's name whole as its tooltip (its text is
    // shortened with "…" where the bar is narrow).
    QTabBar* panelTabs() const;
    // Row and column of a panel in the grid; false when the suit has none.
    bool panelPosition(uint32_t suitNumber, int& row, int& column) const;
    int checkState() const { return m_checkState; }
    bool isChecking() const { return m_checkTimer.isActive(); }
    Ui::ActorOperationsDock* form() const { return ui.get(); }
    QPushButton* calibrateAllButton() const;

public slots:
    void onAutoStartCalibration();
    void onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);
    // A calibration request naming a suit: takes the selection (index -1) and applies the type to
    // that suit's own panel, which starts its calibration.
    void onCurrentActorCal(uint32_t suitNumber, QString name, int calType, SuitCreatePolity policy, int colorIndex);
    void manageMapStandPosWidget(uint32_t suitNumber);
    bool setFigureStrenchAngle(uint32_t suitNumber, bool left, bool right, int leftAngle, int rightAngle);
    bool setFigureFistAngle(uint32_t suitNumber, bool left, bool right, int leftAngle, int rightAngle);
    bool setFigureThumbShowAngle(uint32_t suitNumber, bool left, bool right, int* leftAngles, int* rightAngles);
    void onCalibrationCheckTimeout();

signals:
    void actorOperatorDockClose();
    void startStandarding();

public:
    // Wide enough for a whole panel where the screen has room; on a small screen the dock can
    // be narrower (down to its minimum) and its panels scroll.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void onClickHelp() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps "全部校准" as wide as the visible part of the scroll area, so that its centred text
    // stays in view when the panels side by side are wider than the dock.
    void fitCalibrateButton();
    // Places the panels in order, two to a row where the view shows two side by side whole, else
    // one to a row (a narrow dock scrolls down, never sideways, to the next actor). A dock not
    // shown yet keeps two to a row.
    void layOutPanels();
    void keepCalibrateButtonsInView();
    // Scrolls the panel of tab `index` into view, its left and top edges first.
    void showPanelOfTab(int index);
    // Makes the tab of the panel that shows most in the view the current one.
    void markPanelInView();
    int tabOf(uint32_t suitNumber) const;
    // Shortens the actors' names (whole in the tabs' tooltips) so that every tab shows in the bar.
    void fitPanelTabs();
    // The part of the panels' area the view shows, in the area's coordinates.
    QRect shownContents() const;
    bool hasPanel(uint32_t suitNumber) const;
    // Runs `apply` on the suit's panel in the GUI thread; false when the suit has no panel.
    bool forwardToPanel(uint32_t suitNumber, std::function<void(CalibrationPanel&)> apply);
    void print(const QString& line);

    std::unique_ptr<Ui::ActorOperationsDock> ui;
    uint32_t m_suit = 0;
    QString m_name;
    SuitCreatePolity m_policy = NoDeviceKind;
    int m_index = -1;
    int m_colorIndex = -1;

    CalibrationPanelFactory m_factory;
    std::map<uint32_t, CalibrationPanel*> m_panels;
    std::vector<uint32_t> m_panelOrder;
    int m_panelColumns = 2;
    CalibrationPanel* m_latestPanel = nullptr;
    mutable std::mutex m_panelSuitsMutex;
    std::set<uint32_t> m_panelSuits;  // suits with a panel, read by the pose thread

    QTimer m_checkTimer;
    int m_checkState = 0;
    bool m_backToOriginEnabled = true;
    std::function<void(const QString&)> m_console;
    std::function<int()> m_pendingWrites;
};
