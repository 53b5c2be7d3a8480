/*
 * Builds the calibration panel and binds it to one suit's actor at a time. The constructor wires
 * the sequence to its view, host and devices, and build() then sets up the form, connects the
 * controls and applies the application's capture mode. setCurrentActor() hands a newly selected
 * actor to the sequence unless a calibration is running, and for a live suit also applies the
 * stored options and starts the channel monitor. Clicks travel from the form to the sequence,
 * which reports back through the view methods near the end. Services come from PanelEnv first and
 * from the application otherwise.
 */
#include "calibration/ui/StandPosWidget.h"
#include "ui_StandPosWidget.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "calibration/CalibrationConsole.h"
#include "calibration/CalibrationDevices.h"
#include "calibration/CalibrationHost.h"
#include "calibration/ui/CalibrationSound.h"
#include "core/GlobalContext.h"
#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "widgets/ModalRunner.h"
#include "widgets/TextRoom.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

#include <chrono>

// Q_INIT_RESOURCE declares a function at the place of use and cannot be used inside a namespace,
// so this helper stays at global scope, outside the unnamed namespace below.
static void initCalibrationUiResources() { Q_INIT_RESOURCE(calibui); }

namespace {

// The name bar as the form builds it: used for an actor without an identification colour.
constexpr int kNeutralBackground[3] = {43, 46, 61};
constexpr int kNeutralText[3] = {255, 255, 255};

// A function-local static is built on first use, so a default can be set or read at any time
// without depending on the order in which globals are initialised.
StandPosWidget::PanelEnv& defaultPanelEnv()
{
    static StandPosWidget::PanelEnv env;
    return env;
}

}  // namespace

// Reaches only panels made afterwards: each panel copies the environment into m_env when it is
// constructed.
void StandPosWidget::setDefaultEnv(const PanelEnv& env) { defaultPanelEnv() = env; }

StandPosWidget::StandPosWidget(QWidget* parent) : StandPosWidget(parent, defaultPanelEnv()) {}

// The view, host, devices and suit manager are set before build(), because build() already starts
// the timer and calls the sequence's check slots. Null members of env are passed on as they are.
StandPosWidget::StandPosWidget(QWidget* parent, const PanelEnv& env)
    : CalibrationPanel(parent),
      ui(std::make_unique<Ui::StandPosWidget>()),
      m_env(env),
      m_seq(std::make_unique<StandPosSequence>(nullptr, env.poseClockMs))
{
    initCalibrationUiResources();
    m_seq->setView(this);
    m_seq->setHost(env.host);
    m_seq->setDevices(env.devices);
    m_seq->setSuitManager(env.suitManager);
    connect(m_seq.get(), &StandPosSequence::startStandarding, this, &StandPosWidget::startStandarding);
    build();
}

StandPosWidget::~StandPosWidget()
{
    // The sequence stops and joins its timer thread before the widgets it shows go.
    m_seq.reset();
}

// The order matters. The form must exist before anything touches ui, and ranges and list entries
// are set before connectControls(), so filling them in runs no slot. The application's mode is
// applied after it, so the check boxes' signals already reach the sequence.
void StandPosWidget::build()
{
    ui->setupUi(this);
    retranslatePanel();

    // The host may return no monitor. The container then keeps an empty layout, and
    // onViveMonitor() checks the pointer before using it.
    m_viveMonitor = host().createTrackerMonitor(this, QString());
    auto* monitorLayout = new QVBoxLayout(ui->WD_viveMonitorContainer);
    monitorLayout->setContentsMargins(0, 0, 0, 0);
    if (m_viveMonitor)
        monitorLayout->addWidget(m_viveMonitor);
    m_trackerLocRotDegree = {0.0f, 0.0f, 0.0f};

    ui->GBX_trackers->hide();
    for (QWidget* w : {static_cast<QWidget*>(ui->pushButton_actionStandard), static_cast<QWidget*>(ui->pushButton_fingerStandard),
                       static_cast<QWidget*>(ui->HS_thumbFigureAngleX), static_cast<QWidget*>(ui->LBL_thumbFigureAngleX),
                       static_cast<QWidget*>(ui->HS_thumbFigureAngleZ), static_cast<QWidget*>(ui->LBL_thumbFigureAngleZ),
                       static_cast<QWidget*>(ui->HS_thumbFigureAngleX_R), static_cast<QWidget*>(ui->LBL_thumbFigureAngleX_R),
                       static_cast<QWidget*>(ui->HS_thumbFigureAngleZ_R), static_cast<QWidget*>(ui->LBL_thumbFigureAngleZ_R)})
        w->hide();
    for (QWidget* w : {static_cast<QWidget*>(ui->GBX_figureConfig), static_cast<QWidget*>(ui->CBX_figureCalibration),
                       static_cast<QWidget*>(ui->PB_fingerCalibration),
                       static_cast<QWidget*>(ui->progressBar_figurePos1), static_cast<QWidget*>(ui->progressBar_figurePos2),
                       static_cast<QWidget*>(ui->progressBar_figurePos3)})
        w->setEnabled(false);

    for (QSlider* s : {ui->HS_figureAngleStretch, ui->HS_figureAngleFist}) {
        s->setRange(0, 30);
        s->setSingleStep(1);
        s->setTickInterval(10);
    }
    // List index and channel differ by one: index 0 is channel 1 and index 38 is channel 39.
    for (int channel = 1; channel <= 39; ++channel)
        ui->CBX_wirelessChannel->addItem(QString::number(channel));

    // With startPoseTimer false no timer thread is started here, and calibration steps advance
    // only when the caller runs the timer's passes.
    if (m_env.startPoseTimer)
        m_seq->startTimer();
    connectControls();
    applyApplicationCaptureMode();
    ui->StandardingTipsTitle->hide();
    ui->StandardingTips->hide();
    styleIndicators();

    CalibrationConsole::write(PushButtonStyleRadius5.toUtf8() + "\r\n");
    for (QPushButton* b : {ui->PB_autoStartCalibration, ui->PB_fingerCalibration, ui->PB_backToOrigin, ui->PB_skeletonLength, ui->PB_rebindTracker})
        b->setStyleSheet(PushButtonStyleRadius5);
    ui->TB_viveMonitor->setStyleSheet(ToolButtonStyleRadius5);
    // Comes last because the room needed depends on the final texts and on the style sheets set
    // just above.
    fitTextRoom();
}

void StandPosWidget::fitTextRoom()
{
    // Labels and buttons of a fixed width take what their texts need; the panel then takes what its
    // parts need, so the picture keeps its size beside the check boxes and pose marks.
    textroom::fitTexts(this);
    // The form's serial number stands for any: they all have its length.
    textroom::fitLineEdit(ui->LE_bindedTrackerSN);
    textroom::fitMinimumWidthToLayout(this);
}

void StandPosWidget::retranslatePanel()
{
    ui->TW_settings->setTabText(0, QCoreApplication::translate("StandPosWidget", "属性"));
    ui->TW_settings->setTabText(1, QCoreApplication::translate("StandPosWidget", "数据手套"));
    ui->GBX_figureConfig->setTitle(QCoreApplication::translate("StandPosWidget", "属性"));
    ui->PB_autoStartCalibration->setText(QCoreApplication::translate("StandPosWidget", "校准"));
    // Joins three separately translated pieces, with a space after the first: untranslated, the
    // title reads "校准 状态：".
    ui->StandardingTipsTitle->setText(QCoreApplication::translate("StandPosWidget", "校准") + QLatin1Char(' ') +
                                      QCoreApplication::translate("StandPosWidget", "状态") +
                                      QCoreApplication::translate("StandPosWidget", "："));
}

void StandPosWidget::connectControls()
{
    connect(ui->PB_autoStartCalibration, &QPushButton::clicked, this, &StandPosWidget::onAutoStartCalibration);
    connect(ui->PB_fingerCalibration, &QPushButton::clicked, this, &StandPosWidget::onFingerCalibration);
    connect(ui->PB_backToOrigin, &QPushButton::clicked, this, &StandPosWidget::onBackToOrigin);
    connect(ui->CBX_bodyCali, &QCheckBox::toggled, this, &StandPosWidget::onCheckBodyCali);
    connect(ui->CBX_armCalibration, &QCheckBox::toggled, this, &StandPosWidget::onCheckArmCalibration);
    connect(ui->CBX_figureCalibration, &QCheckBox::toggled, this, &StandPosWidget::onCheckFigureCalibration);
    connect(ui->CBX_handSameConfig, &QCheckBox::toggled, this, &StandPosWidget::onCheckHandSameConfig);
    connect(ui->HSlider_bodyInclineAngle, &QSlider::valueChanged, this, &StandPosWidget::onSliderInclineAngleChanged);
    connect(ui->HSlider_bodyInclineAngle, &QSlider::sliderReleased, this, &StandPosWidget::onSliderInclineAngleReleased);

    // The finger sliders: each value slot of the pair, and one release slot for both.
    struct Pair
    {
        QSlider* left;
        QSlider* right;
        void (StandPosWidget::*changed)(int);
        void (StandPosWidget::*changedR)(int);
        void (StandPosWidget::*released)();
    };
    // Each row ties a left and a right slider to their own value slots and to one shared release
    // slot. A left and a right slot swapped within a row would still compile, since both have the
    // same type.
    const Pair pairs[] = {
        {ui->HS_figureAngleStretch, ui->HS_figureAngleStretch_R, &StandPosWidget::onSliderFigureAngleStretchChanged,
         &StandPosWidget::onSliderFigureAngleStretchChanged_R, &StandPosWidget::onSliderFigureAngleStretchReleased},
        {ui->HS_figureAngleFist, ui->HS_figureAngleFist_R, &StandPosWidget::onSliderFigureAngleFistChanged,
         &StandPosWidget::onSliderFigureAngleFistChanged_R, &StandPosWidget::onSliderFigureAngleFistReleased},
        {ui->HS_thumbFigureAngleX, ui->HS_thumbFigureAngleX_R, &StandPosWidget::onSliderThumbFigureAngleXChanged,
         &StandPosWidget::onSliderThumbFigureAngleXChanged_R, &StandPosWidget::onSliderThumbFigureAngleXReleased},
        {ui->HS_thumbFigureAngleY, ui->HS_thumbFigureAngleY_R, &StandPosWidget::onSliderThumbFigureAngleYChanged,
         &StandPosWidget::onSliderThumbFigureAngleYChanged_R, &StandPosWidget::onSliderThumbFigureAngleYReleased},
        {ui->HS_thumbFigureAngleZ, ui->HS_thumbFigureAngleZ_R, &StandPosWidget::onSliderThumbFigureAngleZChanged,
         &StandPosWidget::onSliderThumbFigureAngleZChanged_R, &StandPosWidget::onSliderThumbFigureAngleZReleased},
    };
    for (const Pair& p : pairs) {
        connect(p.left, &QSlider::valueChanged, this, p.changed);
        connect(p.right, &QSlider::valueChanged, this, p.changedR);
        connect(p.left, &QSlider::sliderReleased, this, p.released);
        connect(p.right, &QSlider::sliderReleased, this, p.released);
    }

    // QOverload picks the int version of the signal, which is ambiguous by name alone in Qt 5,
    // where a QString version exists too.
    connect(ui->CBX_captureMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StandPosWidget::onFullBodyCaptureModeChanged);
    connect(ui->pushButton_actionStandard, &QPushButton::clicked, this, &StandPosWidget::onClickedActionCalibration);
    connect(ui->pushButton_fingerStandard, &QPushButton::clicked, this, &StandPosWidget::onClickedFingerCalibration);
    connect(ui->PB_skeletonLength, &QPushButton::clicked, this, &StandPosWidget::onSetSkeletonLength);
    connect(ui->PB_rebindTracker, &QPushButton::clicked, this, &StandPosWidget::onRebindTracker);
    connect(ui->HS_locationAdjust_Z, &QSlider::valueChanged, this, &StandPosWidget::onTrackerLocationAdjustZChanged);
    connect(ui->HS_locationAdjust_Z, &QSlider::sliderReleased, this, &StandPosWidget::onTrackerLocationAdjustZReleased);
    connect(ui->CBX_lockHipsLoc, &QCheckBox::toggled, this, &StandPosWidget::onCBX_lockHipsLoc);
    // clicked is emitted for the user's clicks but not for setChecked(), so a change made in code
    // has to call onViveMonitor() itself.
    connect(ui->TB_viveMonitor, &QToolButton::clicked, this, &StandPosWidget::onViveMonitor);
}

// Mode 0 shows the full-body page with its pose indicators and ticks the body step. Mode 1 hides
// the tab bar, opens the glove page at index 1 and ticks the finger step instead. Any other mode
// leaves the form as it was built.
void StandPosWidget::applyApplicationCaptureMode()
{
    const int mode = applicationCaptureMode();
    if (mode != 0 && mode != 1)
        return;
    const bool fullBody = mode == 0;
    ui->TW_settings->tabBar()->setVisible(fullBody);
    ui->TW_settings->setCurrentIndex(fullBody ? 0 : 1);
    for (QWidget* w : {static_cast<QWidget*>(ui->CBX_bodyCali), static_cast<QWidget*>(ui->CBX_armCalibration),
                       static_cast<QWidget*>(ui->progressBar_ZPos), static_cast<QWidget*>(ui->rProgressBar_IPos),
                       static_cast<QWidget*>(ui->progressBar_TPos), static_cast<QWidget*>(ui->progressBar_SPos)})
        w->setVisible(fullBody);
    // The boxes' toggled signals bring the sequence's choice along.
    ui->CBX_bodyCali->setChecked(fullBody);
    ui->CBX_armCalibration->setChecked(false);
    ui->CBX_figureCalibration->setChecked(!fullBody);
    // Repeats the choice directly because toggled is emitted only on a change: a box that already
    // had the wanted state sends nothing, and the sequence would not hear of it.
    m_seq->onCheckBodyCali(fullBody);
    m_seq->onCheckArmCalibration(false);
    m_seq->onCheckFigureCalibration(!fullBody);
    showPicture(fullBody ? resourcePath(QStringLiteral("/Resources/Images/actor1.png")) : resourcePath(QStringLiteral("/Resources/Images/number-1.png")));
}

void StandPosWidget::styleIndicators()
{
    // Indicators, not buttons: each tells what its pose is in its tooltip.
    const QString hand = tr("手势%1");
    // Each row holds the bar, the text drawn on it and the key that poseInstruction() takes. The
    // key stays untranslated even where the shown text is translated.
    const std::tuple<QRoundProgressBar*, QString, const char*> indicators[] = {
        {ui->progressBar_ZPos, QStringLiteral("Z-\r\nPose"), "Z-Pose"},
        {ui->rProgressBar_IPos, QStringLiteral("I-\r\nPose"), "I-Pose"},
        {ui->progressBar_TPos, QStringLiteral("T-\r\nPose"), "T-Pose"},
        {ui->progressBar_SPos, QStringLiteral("S-\r\nPose"), "S-Pose"},
        {ui->progressBar_figurePos1, hand.arg(1), "Pos-1"},
        {ui->progressBar_figurePos2, hand.arg(2), "Pos-2"},
        {ui->progressBar_figurePos3, hand.arg(3), "Pos-3"},
    };
    for (const auto& [bar, text, pose] : indicators) {
        bar->setText(text);
        bar->setToolTip(StandPosSequence::poseInstruction(QString::fromLatin1(pose)));
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::ArrowCursor);
        // palette() gives a copy to edit, so the colours take effect only through setPalette()
        // below.
        QPalette palette = bar->palette();
        palette.setBrush(QPalette::AlternateBase, QColor(64, 64, 64));
        palette.setColor(QPalette::Text, Qt::white);
        bar->setPalette(palette);
        bar->setDecimalCount(0);
        bar->setDataPenWidth(0);
        // All three stops are green, so the bar keeps one colour at every value instead of
        // blending between stops.
        bar->setDataColors({{0.0, Qt::green}, {0.5, Qt::green}, {1.0, Qt::green}});
    }
}

// An environment value of 0 or more wins, then the application's context, and without a context
// the result is 0, full body. A negative value therefore means "ask the application".
int StandPosWidget::applicationCaptureMode() const
{
    if (m_env.appCaptureMode >= 0)
        return m_env.appCaptureMode;
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getCaptureMode() : 0;
}

// The result is a reference, so there must be a host by the time the panel is built: either in the
// environment or installed as the instance. build() already calls this for the tracker monitor.
CalibrationHost& StandPosWidget::host() const { return m_env.host ? *m_env.host : *CalibrationHost::instance(); }

CalibrationDevices& StandPosWidget::devices() const
{
    return m_env.devices ? *m_env.devices : *CalibrationDevices::contextDevices();
}

// May return null when there is neither an environment manager nor a context. Callers have to
// check; storeOption() and applyStoredOptions() then do nothing.
w9SuitMgr* StandPosWidget::suitManager() const
{
    if (m_env.suitManager)
        return m_env.suitManager;
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getW9SuitMgr() : nullptr;
}

// steady_clock never runs backwards and ignores changes to the system time, so a deadline computed
// from it cannot jump. The value is good only for differences, not as a time of day.
std::int64_t StandPosWidget::nowMs() const
{
    if (m_env.monotonicMs)
        return m_env.monotonicMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString StandPosWidget::nameBarStyle(int colorIndex, int labelHeight, bool rounded)
{
    const int* bg = kNeutralBackground;
    const int* fg = kNeutralText;
    int bgEntry[3];
    int fgEntry[3];
    // Checked before the tables are indexed. An index outside them, such as the initial -1, keeps
    // the neutral colours, white text on rgb(43,46,61).
    if (isActorColorIndex(colorIndex)) {
        for (int i = 0; i < 3; ++i) {
            bgEntry[i] = actorColorTable[colorIndex][i];
            fgEntry[i] = actorTextColorTable[colorIndex][i];
        }
        bg = bgEntry;
        fg = fgEntry;
    }
    // Each arg() fills the lowest marker still open, so the calls must keep the order of %1 to %8.
    // %1 is the opening of the rule, with or without the rounded corners. The font size is the
    // label height less 12: a 32 px label gets 20 px text.
    return QStringLiteral("%1background-color: rgb(%2,%3,%4);\ncolor: rgb(%5,%6,%7);\nfont-size:%8px;font:bold;}")
        .arg(rounded ? QStringLiteral("QLabel{border-radius:5px;") : QStringLiteral("QLabel{"))
        .arg(bg[0]).arg(bg[1]).arg(bg[2])
        .arg(fg[0]).arg(fg[1]).arg(fg[2])
        .arg(labelHeight - 12);
}

// ---------------------------------------------------------------------------------------------
// Binding

void StandPosWidget::setCurrentActor(std::uint32_t suitNumber, const QString& name, SuitCreatePolity policy,
                                     int actorIndex, int colorIndex)
{
    const QWeakPointer<ActorItem> itemRef = host().getActorItems(suitNumber);
    const QSharedPointer<ActorItem> item = itemRef.toStrongRef();
    // An unknown suit, or the actor that is already bound, causes no new binding. Only the name
    // bar is brought up to date, so selecting the same suit again leaves progress and status
    // alone.
    if (!item || item == m_actorItem.toStrongRef()) {
        if (colorIndex != m_colorIndex) {
            ui->labelSelActor->setStyleSheet(nameBarStyle(colorIndex, ui->labelSelActor->height(), true));
            m_colorIndex = colorIndex;
        }
        if (item && name != m_actorName) {  // the bound actor renamed in the device list
            ui->labelSelActor->setText(name);
            m_actorName = name;
        }
        return;
    }
    // A running calibration keeps its actor, its name bar and everything else it was bound with.
    if (m_seq->isCalibrating()) {
        showInformation(QObject::tr("正在校准中，请等待校准执行完成!"),
                        QStringLiteral("QPushButton { width:80px; height:23px;font - size:13px;background - "
                                       "color:rgb(225, 255, 255);border:2px solid rgb(0, 120, 215);color:rgb(0, 0, 0);}"));
        return;
    }
    if (const QSharedPointer<ModelConnection> connection = item->getModelConnections().toStrongRef()) {
        const osg::ref_ptr<ActorModel> actor = connection->getActorModel();
        m_seq->setActorModel(actor);
        // Has to follow setActorModel(), because onShowBoneChecked() looks the actor up through
        // the sequence. It takes over the actor's present bone display and sets the skin to the
        // opposite.
        onShowBoneChecked(actor && actor->isBoneShown() ? 2 : 0);
        ui->labelSelActor->setText(name);
        ui->labelSelActor->setStyleSheet(nameBarStyle(colorIndex, ui->labelSelActor->height(), false));
    }

    m_actorItem = itemRef;
    // Must come before applyStoredOptions() below, which reads and writes the record under the
    // sequence's suit number.
    m_seq->bind(suitNumber, policy, actorIndex);
    m_actorName = name;
    m_colorIndex = colorIndex;
    m_seq->applyActorOffset();
    m_seq->resetCalibrationProgress();

    const QString status = item->getCalibrationStatus();
    if (status == QObject::tr("已校准") || status == QObject::tr("已校准（校准时存在异常节点）")) {
        setProgress(ZPose, 100);
        setProgress(IPose, 100);
        onSetStandardStatus(status);
        setStatusText(QObject::tr("已校准"), 15);
    } else {
        setStatusText(QObject::tr("未校准"), 15);
    }
    onFakeCali();

    if (policy == SuitPolicyLiveSuit) {
        applyStoredOptions();
        // The timer is made for the first live suit and kept for later ones. The guard also covers
        // the connections, which would otherwise pile up and run their slots several times for one
        // signal.
        if (!m_channelMonitorTimer) {
            m_channelMonitorTimer = new QTimer(this);
            connect(m_channelMonitorTimer, &QTimer::timeout, this, &StandPosWidget::onChannelMonitorTimer);
            m_channelMonitorTimer->start(1000);
            // Runs the first pass at once instead of a second later. The list's signal is
            // connected only after it, so a selection made during this pass is not taken for the
            // user's choice.
            onChannelMonitorTimer();
            connect(ui->CBX_wirelessChannel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &StandPosWidget::onWirelessChannelSetChanged);
        }
    } else if (policy == SuitPolicyReplay) {
        ui->CBX_wirelessChannel->setEnabled(false);
    }
}

void StandPosWidget::setBackToOriginEnabled(bool enabled) { ui->PB_backToOrigin->setEnabled(enabled); }

bool StandPosWidget::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The text step clears and refills the capture-mode list; that is no choice of the user,
        // so the list's change signal must not reach the capture mode (it would store mode -1,
        // then 0) and the list shows the mode again afterwards.
        const int mode = ui->CBX_captureMode->currentIndex();
        // Blocks the list's signals until the end of this if block, which covers both the refill
        // and the setCurrentIndex() that restores the choice.
        const QSignalBlocker blocker(ui->CBX_captureMode);
        ui->retranslateUi(this);
        ui->CBX_captureMode->setCurrentIndex(mode);
        fitTextRoom();
    }
    // The event goes on to the base class in every case, so QWidget's own handling of a language
    // change still takes place.
    return CalibrationPanel::event(e);
}

// ---------------------------------------------------------------------------------------------
// What the sequence shows

void StandPosWidget::setStatusText(const QString& text, int fontPx)
{
    ui->label_standardStatusTime->setText(text);
    // A size of 0 or less changes the text alone and keeps the label's current style.
    if (fontPx > 0)
        ui->label_standardStatusTime->setStyleSheet(
            QStringLiteral("font-size: %1px;border-radius: 3px;color:#000;").arg(fontPx));
}

void StandPosWidget::setTipsText(const QString& text) { ui->StandardingTips->setText(text); }

void StandPosWidget::setProgress(Indicator which, int value)
{
    // The array is indexed by the Indicator value, so its order must follow the enum. A new
    // indicator needs its bar at the matching place; values outside the range are ignored.
    QRoundProgressBar* const bars[IndicatorCount] = {ui->progressBar_ZPos,       ui->rProgressBar_IPos,
                                                     ui->progressBar_TPos,       ui->progressBar_SPos,
                                                     ui->progressBar_figurePos1, ui->progressBar_figurePos2,
                                                     ui->progressBar_figurePos3};
    if (which >= 0 && which < IndicatorCount)
        bars[which]->setValue(value);
}

void StandPosWidget::showPicture(const QString& path)
{
    // A missing picture leaves the label empty.
    m_picturePath = path;
    ui->pictureLabel->setPixmap(QPixmap(path));
}

void StandPosWidget::playSound(const QString& path)
{
    if (m_env.playSound)
        m_env.playSound(path);
    else
        CalibrationSound::play(path);
}

void StandPosWidget::showInformation(const QString& text, const QString& styleSheet)
{
    // The box lives on the stack and has no parent, so it exists only for this call and opens as a
    // window of its own.
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    box.setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    box.setStyleSheet(styleSheet);
    for (QWidget* child : box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setStyleSheet(QStringLiteral("background-color: transparent"));
    ModalRunner::run(box);
}

void StandPosWidget::setStepChecked(Step step, bool checked)
{
    QCheckBox* box = step == BodyStep ? ui->CBX_bodyCali : step == ArmStep ? ui->CBX_armCalibration : ui->CBX_figureCalibration;
    // A real change emits toggled, which calls the sequence's check slot before this returns. If
    // that slot sets the same state again, no further signal follows, so the two cannot call each
    // other endlessly.
    box->setChecked(checked);
}

void StandPosWidget::setGaitButtonText(const QString& text) { ui->pushButton_actionStandard->setText(text); }

void StandPosWidget::showStatusBarMessage(const QString& text, int timeoutMs)
{
    const GlobalContext* context = GlobalContext::existingInstance();
    // Without a context or a status bar the message is dropped silently.
    if (QStatusBar* bar = context ? context->getStatusBar() : nullptr)
        bar->showMessage(text, timeoutMs);
}

// The button belongs to the form: callers may use the pointer while the panel exists but must not
// delete it.
QWidget* StandPosWidget::calibrateButton() const
{
    return ui->PB_autoStartCalibration;
}

void StandPosWidget::onFingerCalibration()
{
    // Finger calibration alone: the boxes show the choice and pass it on to the sequence.
    ui->CBX_bodyCali->setChecked(false);
    ui->CBX_armCalibration->setChecked(false);
    ui->CBX_figureCalibration->setChecked(true);
    // The boxes' signals are delivered directly within the GUI thread, so the sequence has the new
    // choice before it starts.
    onAutoStartCalibration();
}
