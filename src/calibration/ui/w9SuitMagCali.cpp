/*
 * Shows each body sensor's magnetic state as a picture and sends the suit JSON commands that start
 * a magnetometer calibration. setCurrentActor ties the panel to one suit; from then on its status
 * lists arrive in onSensorStatus, which keeps the latest list and updates the columns. The
 * countdown doesn't look at those pictures: each tick asks statuses() for the list and judges it
 * afresh. Commands go out through devices() under the stored suit number, and only while the
 * stored policy is 1.
 */
#include "calibration/ui/w9SuitMagCali.h"
#include "ui_w9SuitMagCali.h"

#include "calibration/CalibrationConsole.h"
#include "calibration/CalibrationDevices.h"
#include "calibration/ui/StandPosWidget.h"
#include "core/tables/SensorTables.h"
#include "widgets/TextRoom.h"
#include "widgets/TileLayout.h"
#include "widgets/sensorCaliStatus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pictures sensorCaliStatus shows (read from the working folder).
const char* const kYes = "./Resources/Images/magnetyes.png";
const char* const kNo = "./Resources/Images/magnetno.png";
const char* const kDisturbed = "./Resources/Images/magnetdisurb.png";

// Covers the states that onSensorStatus draws as kNo or kDisturbed. State 2 is not among them, so
// it triggers no command, yet onMagCaliTick doesn't count it as clear either.
bool needsClearing(const MotionCaptureSuit::ZKR5SensorStatus& s)
{
    return s.calibrationState() == 3 || s.magneticFlag() != 0;
}

}  // namespace

w9SuitMagCali::w9SuitMagCali(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::w9SuitMagCali>())
{
    ui->setupUi(this);
    // The sensors' tiles stand in one row when the panel is wide enough, else in even rows.
    auto* tiles = new TileLayout(ui->WD_sensors);
    tiles->setObjectName(QStringLiteral("TL_sensors"));
    tiles->setSpacing(2);
    tiles->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < SensorCount; ++i) {
        auto* column = new QWidget(ui->WD_sensors);
        column->setObjectName(QStringLiteral("sensorColumn_%1").arg(i));
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        // The column keeps plain pointers: the widgets belong to their Qt parents, which delete
        // them.
        Column& c = m_columns[static_cast<std::size_t>(i)];
        auto* index = new QLabel(QString::number(i), column);
        index->setAlignment(Qt::AlignCenter);
        c.status = new sensorCaliStatus(column);
        c.status->setObjectName(QStringLiteral("sensorCaliStatus_%1").arg(i));
        c.status->clearStatusPicture();  // nothing is known before the suit's first status
        c.button = new QPushButton(tr("校准"), column);
        c.button->setObjectName(QStringLiteral("PB_clearSensor_%1").arg(i));
        layout->addWidget(index);
        layout->addWidget(c.status, 0, Qt::AlignHCenter);
        layout->addWidget(c.button);
        // As wide as its text needs (not the style's least button width), so that the tiles fit.
        c.button->setMinimumWidth(textroom::buttonWidthForText(c.button));
        tiles->addWidget(column);
        // The index is captured by value, so each button keeps its own sensor number after the
        // loop ends.
        connect(c.button, &QPushButton::clicked, this, [this, i] { clearSensor(i); });
    }
    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setInterval(1000);
    connect(m_countdownTimer, &QTimer::timeout, this, &w9SuitMagCali::onMagCaliTick);
}

// Defined here because unique_ptr needs the complete Ui::w9SuitMagCali type to delete it, and the
// header only declares that type.
w9SuitMagCali::~w9SuitMagCali() = default;

CalibrationDevices& w9SuitMagCali::devices() const
{
    // Without devices set through setDevices, contextDevices() is dereferenced unchecked, so it
    // must not be null by the first call that needs devices.
    return m_devices ? *m_devices : *CalibrationDevices::contextDevices();
}

// An empty name leaves "staname" out, which makes the command address all sensors. For a name N
// the text is {"stacmd":"magcali -start","staname":"N"}.
QString w9SuitMagCali::magCaliCommand(const QString& sensorName)
{
    QJsonObject object;
    object.insert(QStringLiteral("stacmd"), QStringLiteral("magcali -start"));
    if (!sensorName.isEmpty())
        object.insert(QStringLiteral("staname"), sensorName);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void w9SuitMagCali::setCurrentActor(const std::uint32_t& suitNumber, const QString& name, const int& policy,
                                    const int& actorIndex, const int& colorIndex)
{
    (void)actorIndex;
    // The old connection goes first; otherwise the previous suit would keep changing the columns,
    // and choosing the same suit again would deliver each status twice.
    if (m_suit)
        disconnect(m_suit, nullptr, this, nullptr);
    m_suitNumber = suitNumber;
    m_policy = policy;
    ui->LBL_title->setText(tr("当前演员：") + name);
    if (policy == 1)
        ui->LBL_title->setStyleSheet(StandPosWidget::nameBarStyle(colorIndex, ui->LBL_title->height(), false));
    m_suit = devices().findSuit(suitNumber);
    if (m_suit) {
        // The receiver reports statuses on its own thread: they reach the columns queued.
        connect(m_suit, &MotionCaptureSuit::sensorStatusChanged, this, &w9SuitMagCali::onSensorStatus,
                Qt::QueuedConnection);
        // Fills the columns at once from the suit's present list instead of waiting for its next
        // signal.
        onSensorStatus(m_suit->getSensorStatusVec());
    }
}

bool w9SuitMagCali::isCountingDown() const { return m_countdownTimer->isActive(); }

QString w9SuitMagCali::sensorPicture(int sensor) const
{
    return sensor >= 0 && sensor < SensorCount ? m_columns[static_cast<std::size_t>(sensor)].pictureFile : QString();
}

void w9SuitMagCali::onSensorStatus(const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses)
{
    m_lastStatuses = statuses;
    // A short list updates only the columns it covers and the rest keep their pictures; entries
    // past SensorCount are ignored.
    const int n = std::min<int>(SensorCount, static_cast<int>(statuses.size()));
    for (int i = 0; i < n; ++i) {
        const MotionCaptureSuit::ZKR5SensorStatus& s = statuses[static_cast<std::size_t>(i)];
        Column& c = m_columns[static_cast<std::size_t>(i)];
        QString file;
        // The disturbance flag wins over the calibration state: flag 1 with state 0 shows
        // kDisturbed. With flag 0, state 3 gives kNo, states 0 and 1 give kYes, and state 2 leaves
        // the name empty, which clears the picture.
        if (s.magneticFlag() != 0)
            file = QString::fromLatin1(kDisturbed);
        else if (s.calibrationState() == 3)
            file = QString::fromLatin1(kNo);
        else if (s.calibrationState() <= 1)
            file = QString::fromLatin1(kYes);
        // The widget is touched only when the picture changes. The initially empty name matches
        // the cleared picture set in the constructor.
        if (file != c.pictureFile) {
            c.pictureFile = file;
            if (file == QLatin1String(kDisturbed))
                c.status->showMagDisturb();
            else if (file == QLatin1String(kNo))
                c.status->showMagNo();
            else if (file == QLatin1String(kYes))
                c.status->showMagYes();
            else
                c.status->clearStatusPicture();
        }
        c.status->setProgress(file == QLatin1String(kYes) ? 100 : 0);
    }
}

std::vector<MotionCaptureSuit::ZKR5SensorStatus> w9SuitMagCali::statuses() const
{
    // m_suit is a QPointer and turns null when the suit is destroyed; the last list passed to
    // onSensorStatus then stands in.
    return m_suit ? m_suit->getSensorStatusVec() : m_lastStatuses;
}

void w9SuitMagCali::onClearAllSensorMag()
{
    if (!m_selected)
        return;
    if (m_countdownTimer->isActive()) {
        CalibrationConsole::print("Already in active timer status.\r\n");
        return;
    }
    // Must be set before the first tick, which would otherwise find 0 and stop the timer.
    m_countdown = CountdownTicks;
    m_countdownTimer->start();
    // The first check runs now, not after a second. With 4 ticks the checks fall at about 0, 1, 2
    // and 3 seconds, and the call at 4 seconds finds the count at 0 and reports the timeout.
    onMagCaliTick();
}

void w9SuitMagCali::onMagCaliTick()
{
    if (m_countdown <= 0) {
        m_countdownTimer->stop();
        CalibrationConsole::print("Finally Timeout.\r\n");
        return;
    }
    const std::vector<MotionCaptureSuit::ZKR5SensorStatus> list = statuses();
    // A list shorter than SensorCount can't prove that all sensors are clear, so such a tick only
    // uses up one count.
    if (static_cast<int>(list.size()) >= SensorCount) {
        bool allClear = true;
        for (int i = 0; i < SensorCount; ++i) {
            const MotionCaptureSuit::ZKR5SensorStatus& s = list[static_cast<std::size_t>(i)];
            if (needsClearing(s)) {
                // One command covers the whole suit, so the search stops at the first sensor
                // found. Under another policy nothing is sent, but the tick still counts.
                if (m_policy == 1)
                    devices().sendJson(magCaliCommand(), m_suitNumber, 255);
                CalibrationConsole::print("clear all because of %d mag!\r\n", i);
                allClear = false;
                break;
            }
            if (s.calibrationState() > 1)
                allClear = false;
        }
        if (allClear) {
            m_countdownTimer->stop();
            CalibrationConsole::print("Finally all sensor cleared.\r\n");
            return;
        }
    }
    --m_countdown;
}

void w9SuitMagCali::clearSensor(int sensor)
{
    // The range check also guards the name table lookup below.
    if (m_policy != 1 || sensor < 0 || sensor >= SensorCount)
        return;
    const QString name = QString::fromStdString(SensorPositionNames47[static_cast<std::size_t>(sensor)]);
    // Sends a single command with the sensor's own index where onMagCaliTick passes 255; no
    // countdown follows.
    devices().sendJson(magCaliCommand(name), m_suitNumber, static_cast<std::uint8_t>(sensor));
}
