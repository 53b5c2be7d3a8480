/*
 * Builds the magnetic calibration guide with a check box and a w9SuitMagCali panel for each suit
 * that has an actor. The constructor sets up the form, fills the suit list, then fits the texts
 * and prepares the pages for scrolling. A row's toggle reaches on_bgGroup_toggled, which finds the
 * panel in m_panels through the suit number stored on the check box; the start button walks the
 * same map. When the window is about to show, setVisible chooses the side-by-side or stacked
 * arrangement first, and scrolls to the start button afterwards.
 */
#include "calibration/ui/CalibrationNoticeDialog.h"
#include "ui_CalibrationNoticeDialog.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "calibration/CalibrationConsole.h"
#include "calibration/CalibrationHost.h"
#include "calibration/ui/w9SuitMagCali.h"
#include "core/MakerAddresses.h"
#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "platform/DesktopOpen.h"
#include "widgets/TextRoom.h"
#include "widgets/WindowPlacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>

#include <tuple>

// The order of the steps matters: m_rowGroup must exist before initSuitList adds the check boxes
// to it, and the list must be filled before fitTexts runs, so that the rows are there when it
// does. WA_DeleteOnClose makes close() delete the dialog, so create it with new and don't keep a
// plain pointer to it past closing.
CalibrationNoticeDialog::CalibrationNoticeDialog(QWidget* parent, CalibrationHost* host, CalibrationDevices* devices)
    : QDialog(parent), ui(std::make_unique<Ui::CalibrationNoticeDialog>()), m_host(host), m_devices(devices)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    m_rowGroup = new QButtonGroup(this);
    m_rowGroup->setExclusive(false);
    ui->preBtn->hide();
    ui->nextBtn->hide();
    initWidgets();
    initConnections();
    initSuitList();
    // The calibration video is offered only where it is installed (the build ships none).
    ui->pushButton_toVideo->setVisible(QFileInfo(videoFolder()).isDir());
    // The suits' panels take the width the suit list leaves; every text gets the room it needs.
    ui->gridLayout->setColumnStretch(2, 1);
    textroom::fitTexts(this);
    // The steps' pictures, captions and wrapped texts are never squeezed onto each other.
    textroom::fitToLayout(ui->widget_4);
    // Read while the steps still stand side by side: stackParts lifts this limit when it stacks
    // them and needs the value to restore it.
    m_stepsRowMaxHeight = ui->widget_4->maximumHeight();
    // On a low screen the steps and the suits' panels scroll; the finish button stays in view.
    m_bodyScroll = placement::scrollWhenShort(ui->showCalibrationStepsWidget);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// forward-declares that type.
CalibrationNoticeDialog::~CalibrationNoticeDialog() = default;

// Showing a window that is already visible neither rearranges nor scrolls it. The flag is worked
// out before QDialog::setVisible, which changes what isVisible() returns.
void CalibrationNoticeDialog::setVisible(bool visible)
{
    // Before the window is placed (when it is shown), so that it is placed at the size it takes.
    const bool showing = visible && !isVisible();
    if (showing)
        arrangeForScreen();
    QDialog::setVisible(visible);
    if (showing)  // once the window has its height
        QTimer::singleShot(0, this, &CalibrationNoticeDialog::showStartButton);
}

// Runs from a zero timer, so the window may have been hidden again by then; isVisible() covers
// that case.
void CalibrationNoticeDialog::showStartButton()
{
    if (m_bodyScroll && ui->clearAllMagneticButton->isVisible())
        m_bodyScroll->ensureWidgetVisible(ui->clearAllMagneticButton);
}

void CalibrationNoticeDialog::arrangeForScreen()
{
    // The width is measured with the parts side by side. Left stacked from an earlier showing, the
    // layout would report its smaller width and say nothing about whether the row fits this
    // screen.
    stackParts(false);
    if (!placement::fitsScreenWidth(this, textroom::layoutMinimumSize(this).width()))
        stackParts(true);
}

// Switches both ways between the two arrangements, so each property set for stacking needs its
// side-by-side counterpart here. As m_partsStacked starts false, a first call with false returns
// at once and the form's own arrangement stays.
void CalibrationNoticeDialog::stackParts(bool stacked)
{
    if (stacked == m_partsStacked)
        return;
    m_partsStacked = stacked;
    ui->horizontalLayout_3->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    ui->widget_4->setMaximumHeight(stacked ? QWIDGETSIZE_MAX : m_stepsRowMaxHeight);
    // Drops the minimum height that an earlier stacking set further down; otherwise it would
    // remain after going back to side by side.
    ui->widget_4->setMinimumHeight(0);
    // One below the other, the pictures keep their least size (side by side they share the
    // row's width); they and the steps' texts stand in the middle of their step.
    const std::tuple<QBoxLayout*, QLabel*, QLabel*> steps[] = {{ui->verticalLayout_5, ui->label_14, ui->label_16},
                                                               {ui->verticalLayout_6, ui->label_17, ui->label_19},
                                                               {ui->verticalLayout_4, ui->label_11, ui->label_13}};
    for (const auto& [step, picture, text] : steps) {
        // Setting the maximum to the picture's own minimum size pins it to that size;
        // QWIDGETSIZE_MAX removes the limit again.
        picture->setMaximumSize(stacked ? picture->minimumSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        step->setAlignment(picture, stacked ? Qt::AlignHCenter : Qt::Alignment());
        text->setAlignment(stacked ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The legend of the sensors' pictures: its three entries in a row, or one below the other
    // above the start button.
    struct Cell
    {
        QWidget* widget;
        int row, column, stackedRow, stackedColumn;
    };
    // Each legend entry is a pair of neighbouring cells. Side by side the pairs share row 1;
    // stacked they take rows 1 to 3 of columns 4 and 5. For example, label_22 and label_3 move
    // from row 1, columns 4 and 5, to row 2 of the same columns.
    const Cell legend[] = {{ui->label_21, 1, 1, 1, 4}, {ui->label_2, 1, 2, 1, 5}, {ui->label_22, 1, 4, 2, 4},
                           {ui->label_3, 1, 5, 2, 5},  {ui->label_20, 1, 7, 3, 4}, {ui->label_4, 1, 8, 3, 5}};
    for (const Cell& c : legend) {
        ui->gridLayout_2->removeWidget(c.widget);
        ui->gridLayout_2->addWidget(c.widget, stacked ? c.stackedRow : c.row, stacked ? c.stackedColumn : c.column);
    }
    // Stacked, the legend fills row 2 of columns 4 and 5 as well, so the button moves from row 2
    // to row 4, below the third entry, and spans both columns.
    ui->gridLayout_2->removeWidget(ui->clearAllMagneticButton);
    if (stacked)
        ui->gridLayout_2->addWidget(ui->clearAllMagneticButton, 4, 4, 1, 2, Qt::AlignHCenter);
    else
        ui->gridLayout_2->addWidget(ui->clearAllMagneticButton, 2, 4);
    if (stacked) {
        // The steps' wrapped texts are tallest at the steps' least width: that height is never
        // too little, whatever width the page's layout measures them at.
        const int least = textroom::layoutMinimumSize(ui->widget_4).width();
        ui->widget_4->setMinimumHeight(ui->horizontalLayout_3->totalHeightForWidth(least));
    }
    // Layouts cache their size hints, so those from the steps' widget up to and including the
    // window are invalidated. The walk ends at the window and leaves the dialog's parent alone.
    for (QWidget* w = ui->widget_4; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (QLayout* layout = w->layout())
            layout->invalidate();
}

void CalibrationNoticeDialog::initWidgets()
{
    ui->preBtn->setEnabled(false);
    ui->showCalibrationStepsWidget->tabBar()->hide();
    ui->showCalibrationStepsWidget->setCurrentIndex(0);
    ui->CBX_selectAllSuits->setChecked(true);
}

void CalibrationNoticeDialog::initConnections()
{
    connect(ui->finishBtn, &QPushButton::clicked, this, &CalibrationNoticeDialog::onExit);
    connect(ui->preBtn, &QPushButton::clicked, this, &CalibrationNoticeDialog::onLastTab);
    connect(ui->nextBtn, &QPushButton::clicked, this, &CalibrationNoticeDialog::onNextTab);
    connect(ui->CBX_selectAllSuits, &QCheckBox::toggled, this, &CalibrationNoticeDialog::onCheckSelectAllSuits);
    connect(ui->clearAllMagneticButton, &QPushButton::clicked, this, &CalibrationNoticeDialog::onClearAllSensorMag);
    connect(ui->pushButton_toVideo, &QPushButton::clicked, this, &CalibrationNoticeDialog::onClickVideo_Calibration);
}

// The same index picks the background and the text colour from two tables, so the range check has
// to come before either lookup. Outside the range the empty string sets no style.
QString CalibrationNoticeDialog::rowStyle(int colorIndex)
{
    if (!isActorColorIndex(colorIndex))
        return QString();
    const ActorColorEntry& bg = actorColorTable[colorIndex];
    const ActorColorEntry& fg = actorTextColorTable[colorIndex];
    return QStringLiteral("QCheckBox{ background-color:rgb(%1,%2,%3); color:rgb(%4,%5,%6);border-radius:5px; "
                          "border:2px groove gray; border-style: outset;font-size:13px;}"
                          "QCheckBox:hover{background-color:white; color: black;}"
                          "QCheckBox:pressed{background-color:rgb(85, 170, 255); border-style: inset;}")
        .arg(bg[0]).arg(bg[1]).arg(bg[2]).arg(fg[0]).arg(fg[1]).arg(fg[2]);
}

// Walks the actor map in ascending key order and creates the row and the panel together. The row
// number grows only for suits that have an actor, so ids stay without gaps: with suits 3, 5 and 9,
// where 5 has no actor, suit 3 gets id 0 and suit 9 gets id 1.
void CalibrationNoticeDialog::initSuitList()
{
    CalibrationHost& host = m_host ? *m_host : *CalibrationHost::instance();
    const QMap<std::uint32_t, QSharedPointer<ActorItem>> actors = host.getActorMap();
    int row = 0;
    for (auto it = actors.cbegin(); it != actors.cend(); ++it) {
        const osg::ref_ptr<ActorModel> actor = host.getActorModel(it.key());
        if (!actor)
            continue;  // a listed suit without an actor has nothing to calibrate
        const std::uint32_t suit = actor->getSuitNumber();
        const int colorIndex = actor->getColorIndex();
        auto* panel = new w9SuitMagCali(ui->scrollAreaWidgetContents_2);
        panel->setDevices(m_devices);
        auto* box = new QCheckBox(actor->getActorName());
        box->setObjectName(QStringLiteral("CBX_suit_%1").arg(suit));
        box->setFixedHeight(48);
        box->setAutoExclusive(false);
        // The button id is only the row number, so the suit number travels with the box;
        // on_bgGroup_toggled reads it back to find the panel.
        box->setProperty(RowSuitProperty, QVariant::fromValue<uint>(suit));
        box->setStyleSheet(rowStyle(colorIndex));
        m_rowGroup->addButton(box, row);
        QFont font = box->font();
        font.setBold(true);
        font.setPointSize(28);
        box->setFont(font);
        box->setChecked(true);
        ui->VL_suitList->addWidget(box);
        ui->VL_suitContainer->addWidget(panel);
        // The map only refers to the panels; their parent widget owns and deletes them.
        m_panels[suit] = panel;
        panel->setCurrentActor(suit, actor->getActorName(), static_cast<int>(actor->getSuitPolicy()), -1, colorIndex);
        ++row;
    }
    // Connected after the loop, so the setChecked(true) calls above don't run the toggle handler
    // while the rows are still being built.
    connect(m_rowGroup, &QButtonGroup::idToggled, this,
            &CalibrationNoticeDialog::on_bgGroup_toggled);
}

void CalibrationNoticeDialog::onCheckSelectAllSuits(bool checked)
{
    // A button signals only when its state changes, so rows already in the wanted state don't run
    // on_bgGroup_toggled again.
    for (QAbstractButton* button : m_rowGroup->buttons())
        button->setChecked(checked);
}

void CalibrationNoticeDialog::on_bgGroup_toggled(int id, bool checked)
{
    if (id < 0)
        return;
    QAbstractButton* button = m_rowGroup->button(id);
    if (!button)
        return;
    const auto it = m_panels.find(button->property(RowSuitProperty).toUInt());
    if (it != m_panels.end()) {
        it->second->setVisible(checked);
        it->second->setSelected(checked);
    }
    CalibrationConsole::print("index:%d %d\r\n", id, checked ? 1 : 0);
}

void CalibrationNoticeDialog::onClearAllSensorMag()
{
    // The loop calls the panels of unchecked rows too; what those know of their row is the
    // setSelected(false) from its toggle.
    for (const auto& entry : m_panels)
        entry.second->onClearAllSensorMag();
}

void CalibrationNoticeDialog::onSetCurActor(uint32_t suitNumber, QString name, int policy, int32_t index, int colorIndex)
{
    m_suitNumber = suitNumber;
    m_actorName = name;
    m_policy = policy;
    m_actorIndex = index;
    m_colorIndex = colorIndex;
    // Suit number 0 disables the start button; other numbers leave its state as it is.
    if (suitNumber == 0)
        ui->clearAllMagneticButton->setEnabled(false);
}

// Paging ends at the second-to-last page. With 4 pages last is 2: page 0 allows only forward, page
// 1 both ways and page 2 only back.
void CalibrationNoticeDialog::setCurTab(int index)
{
    const int count = ui->showCalibrationStepsWidget->count();
    const int last = count > 1 ? count - 2 : 0;
    if (index == last) {
        ui->preBtn->setEnabled(true);
        ui->nextBtn->setEnabled(false);
    } else if (index < last && index != 0) {
        ui->preBtn->setEnabled(true);
        ui->nextBtn->setEnabled(true);
    } else {
        ui->preBtn->setEnabled(false);
        ui->nextBtn->setEnabled(true);
    }
    ui->showCalibrationStepsWidget->setCurrentIndex(index);
}

void CalibrationNoticeDialog::onLastTab() { setCurTab(ui->showCalibrationStepsWidget->currentIndex() - 1); }
void CalibrationNoticeDialog::onNextTab() { setCurTab(ui->showCalibrationStepsWidget->currentIndex() + 1); }
// With WA_DeleteOnClose, close() also leads to the deletion of the dialog and its panels.
void CalibrationNoticeDialog::onExit() { close(); }
void CalibrationNoticeDialog::onConnectionListMenu(const QPoint& pos) { (void)pos; }

QString CalibrationNoticeDialog::videoFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/video"));
}

void CalibrationNoticeDialog::onClickVideo_Calibration()
{
    // The folder that holds the calibration video opens in the desktop's file manager; nothing
    // is started by name and no path is handed to a shell.
    openFolderInDesktop(videoFolder());
}

// Without a valid address for the page nothing is opened and nothing is reported.
void CalibrationNoticeDialog::openHelp(const char* document)
{
    const QUrl url = MakerAddresses::onlineHelpPage(QString::fromLatin1(document));
    if (url.isValid())
        openUrlInDesktop(url);
}

void CalibrationNoticeDialog::onClickHelp_Calibration() { openHelp("/software/sensorcali.md"); }
void CalibrationNoticeDialog::onClickHelp_Hardware() { openHelp("/hardware/preparinghardware.md"); }
