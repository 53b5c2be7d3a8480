// The sensor diagnostic report of a USB suit: a static test of the body sensors and the bias/scale
// configuration of all 47 sensors, written as comma-separated text (lines end in CR LF).
#include "docks/ActorListDock.h"

#include "core/tables/SensorTables.h"
#include "platform/zkusb.h"
#include "widgets/FileChooser.h"
#include "widgets/QTreeViewCustom.h"
#include "widgets/deviceTreeModel.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {
// Readings averaged per sensor in each test. At 20 ms apart, one online sensor takes at least 640
// ms per test.
constexpr int Samples = 32;

// Five significant digits, not five decimals: 0.0123456 becomes 0.012346 and 123456 becomes
// 1.2346e+05.
QString num(float v)
{
    return QString::number(double(v), 'g', 5);
}

// Lower-case digits without prefix or padding, so 255 gives "ff".
QString hex(std::uint32_t v)
{
    return QString::number(v, 16);
}

QString positionName(int index)
{
    return QString::fromStdString(SensorPositionNames47[std::size_t(index)]);
}

// Flushes at once so that progress is visible while the slow tests are still running.
void trace(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// One quantity of the static test: a modulus or a vector read from the suit's latest samples.
struct StaticTest
{
    const char* start;
    const char* end;
    // True for a quantity with three components, false for a single modulus; it sets how many
    // values are summed and how they are printed.
    bool vector;
    std::function<std::vector<float>(MotionCaptureSuit&, int)> read;
    std::function<QString(const std::vector<float>& average)> verdict;
};

QString biasVerdict(float bias, bool pass)
{
    return (pass ? QStringLiteral("Pass with bias:,") : QStringLiteral("Failed with bias:,")) + num(bias);
}

// Every component must lie strictly within the bound. The negated comparison makes a NaN fail as
// well, which a plain >= test would let through.
QString boundVerdict(const std::vector<float>& average, float bound)
{
    for (float v : average)
        if (!(std::fabs(v) < bound))
            return QStringLiteral("Failed");
    return QStringLiteral("Pass");
}
}  // namespace

// Runs each test over all body sensors before starting the next, and returns the text with bare LF
// line ends. It blocks while sampling, and the suit should lie still throughout.
QString ActorListDock::staticTestSection(std::uint32_t deviceId, MotionCaptureSuit& suit)
{
    // Wraps a scalar getter so that it returns a one-element vector, which lets moduli and vectors
    // share the sampling loop.
    auto modulus = [](float (MotionCaptureSuit::*get)(int) const) {
        return [get](MotionCaptureSuit& s, int i) { return std::vector<float>{(s.*get)(i)}; };
    };
    // The expected modulus is 1: an average of 0.995 gives a bias of 0.005 and passes, 1.02 gives
    // -0.02 and fails.
    auto accelVerdict = [](const std::vector<float>& a) {
        const float bias = 1.0f - a[0];
        return biasVerdict(bias, std::fabs(bias) < 0.01f);
    };
    // The order matters, because the loop below changes the raw data mode by position. The two
    // gyro tests call the same getter and differ only in that mode and in their bounds, 0.1 and
    // 2.0.
    const StaticTest tests[] = {
        {"Start Test Accel Mod Value in static status.\n", "End Test Accel Mod Value.\n", false,
         modulus(&MotionCaptureSuit::getLastAccelModByIndexInSuit), accelVerdict},
        {"Start Test Linear Accel Mod Value in static status.\n", "End Test Linear Accel Mod Value.\n", false,
         modulus(&MotionCaptureSuit::getLastLAccelModByIndexInSuit), accelVerdict},
        {"Start Test Linear Accel Value in static status.\n", "End Test Linear Accel Value.\n", true,
         [](MotionCaptureSuit& s, int i) { return s.getLastLAccelByIndexInSuit(i); },
         [](const std::vector<float>& a) { return boundVerdict(a, 0.1f); }},
        {"Start Test Gyro ExcluceBiasScall Value in static status.\n", "End Test Gyro Value Exclude BiasScall.\n",
         true, [](MotionCaptureSuit& s, int i) { return s.getLastGyroByIndexInSuit(i); },
         [](const std::vector<float>& a) { return boundVerdict(a, 0.1f); }},
        {"Start Test Gyro IncluceBiasScall Value in static status.\n", "End Test Gyro Value Include BiasScall.\n",
         true, [](MotionCaptureSuit& s, int i) { return s.getLastGyroByIndexInSuit(i); },
         [](const std::vector<float>& a) { return boundVerdict(a, 2.0f); }},
        {"Start Test Mag Mod Value in static status.\n", "End Test Mag Mod Value.\n", false,
         modulus(&MotionCaptureSuit::getLastMagModByIndexInSuit),
         [](const std::vector<float>& a) { return biasVerdict(a[0], a[0] > 0.3f && a[0] < 0.7f); }},
    };
    QString text;
    int number = 0;
    for (const StaticTest& test : tests) {
        // Before the fifth test the mode command is sent five times, 20 ms apart. A test inserted
        // ahead of it would shift this switch to the wrong place, so the 4 must move with the
        // table.
        if (number++ == 4)
            for (int i = 0; i < 5; ++i) {
                onRawDataAllIncludeBiasScall();
                sleepMs(20);
            }
        const QString start = QString::fromLatin1(test.start);
        text += start;
        // The report keeps the LF, while the console line has it cut off and replaced by CR LF.
        trace(start.chopped(1) + QStringLiteral("\r\n"));
        for (int index = 0; index < MotionCaptureSuit::BodySensorCount; ++index) {
            // The status is asked again in every test, so a sensor that drops out midway is listed
            // as offline from the next test on.
            if (!suit.getOnlineStatusByIndexInSuit(index)) {
                text += QStringLiteral("[%1]Offline!\n").arg(index);
                continue;
            }
            // The sensor number is the device id shifted up by one byte plus the index: device
            // 0x12, index 3 prints as 1203.
            text += QStringLiteral("SN:,") + hex(deviceId * 256u + std::uint32_t(index)) + QLatin1Char(',') +
                    positionName(index) + QLatin1Char(',');
            const std::size_t axes = test.vector ? 3 : 1;
            std::vector<double> sums(axes, 0.0);
            for (int s = 0; s < Samples; ++s) {
                std::vector<float> v = test.read(suit, index);
                // Pads a short reading with zeros, so the indexing below stays in range whatever
                // the getter returns.
                v.resize(axes, 0.0f);
                sleepMs(20);
                for (std::size_t a = 0; a < axes; ++a)
                    sums[a] += double(v[a]);
                // The components of a vector are separated by spaces, not commas, so that a whole
                // triple stays in one column of the report.
                text += test.vector ? QStringLiteral("(%1 %2 %3),").arg(num(v[0]), num(v[1]), num(v[2]))
                                    : num(v[0]) + QLatin1Char(',');
            }
            std::vector<float> average(axes);
            for (std::size_t a = 0; a < axes; ++a)
                average[a] = float(sums[a] / Samples);
            text += test.vector
                        ? QStringLiteral("Average:,(%1 %2 %3),").arg(num(average[0]), num(average[1]), num(average[2]))
                        : QStringLiteral("Average:,") + num(average[0]) + QLatin1Char(',');
            text += test.verdict(average) + QLatin1Char('\n');
        }
        text += QString::fromLatin1(test.end);
    }
    return text;
}

// Gives an empty section when there is no valid target or it has no USB suit.
QString ActorListDock::onCheckIfNotIMUCali()
{
    const Target t = currentTarget();
    MotionCaptureSuit* suit = t.valid ? usbSuit(t.deviceId) : nullptr;
    return suit ? staticTestSection(t.deviceId, *suit) : QString();
}

// Clears the stored configuration of one quantity, asks each online sensor for it again, then
// writes one line per sensor. In outcome, 0 means no answer, 1 answered and 2 offline.
QString ActorListDock::collectConfigSection(SensorQuantity quantity)
{
    const Target t = currentTarget();
    MotionCaptureSuit* suit = t.valid && m_usb ? usbSuit(t.deviceId) : nullptr;
    if (!suit)
        return QString();
    static const char* const offlineTraces[] = {"onReqAllAccelCfg Sensor:0x%08x offline.\r\n",
                                                "Sensor:0x%08x offline.\r", "Sensor:0x%08x offline.\r"};
    static const char* const successTraces[] = {"getAccelBiasScall id:%d success\r\n",
                                                "getGyroBiasScall id:%d success\r",
                                                "getMagBiasScall id:%d success\r"};
    static const char* const words[] = {"Accel", "Gyro", "Mag"};
    const int q = int(quantity);
    // A non-zero serial is what marks an answer below, so values left from an earlier run must be
    // wiped first or they would pass for fresh ones.
    for (int n = 0; n < MotionCaptureSuit::SensorPositionCount; ++n) {
        suit->setBiasScall_I_ByIndexInSuit(quantity, BiasScall_I_TypeDef{}, n);
        suit->setBiasScall_F_ByIndexInSuit(quantity, BiasScall_F_TypeDef{}, n);
    }
    const std::uint32_t base = t.deviceId * 256u;
    int outcome[MotionCaptureSuit::SensorPositionCount] = {};
    for (int n = 0; n < MotionCaptureSuit::SensorPositionCount; ++n) {
        // Finger sensors are reached through their hand: 17 to 31 go to sensor 6 and 32 to 46 to
        // sensor 10. For device 0x12 and n = 20 the target is 0x1206, and the request names finger
        // 0x1214.
        const std::uint32_t target = n <= 16 ? base + std::uint32_t(n) : n <= 31 ? base + 6u : base + 10u;
        if (!suit->getOnlineStatusByIndexInSuit(n)) {
            outcome[n] = 2;
            std::printf(offlineTraces[q], unsigned(target));
            continue;
        }
        ReqSensorConfig_KD3410_UART_PC2ND_TypeDef request;
        if (n > 16)
            request.setFinger(base + std::uint32_t(n));
        // Asks up to ten times and stops at the first answer, so a silent sensor costs about half
        // a second. The answer is not returned by the call but looked for in the suit's stored
        // values after each 50 ms wait.
        for (int round = 0; round < 10 && outcome[n] != 1; ++round) {
            m_usb->reqSensorConfig(quantity, target, request);
            sleepMs(50);
            if (suit->getBiasScall_F_ByIndexInSuit(quantity, n).serial() != 0) {
                outcome[n] = 1;
                std::printf(successTraces[q], n);
            }
        }
    }
    std::fflush(stdout);
    // Accelerometer values are written with five fixed decimals, the other two quantities with
    // five significant digits.
    const bool fixed = quantity == SensorQuantity::Accel;
    auto format = [fixed](float v) { return fixed ? QString::number(double(v), 'f', 5) : num(v); };
    const QString word = QString::fromLatin1(words[q]);
    QString text;
    for (int n = 0; n < MotionCaptureSuit::SensorPositionCount; ++n) {
        if (outcome[n] == 0) {
            text += QStringLiteral("[%1]Failed!\n").arg(n);
            continue;
        }
        if (outcome[n] == 2) {
            text += QStringLiteral("[%1]Offline!\n").arg(n);
            continue;
        }
        const BiasScall_F_TypeDef r = suit->getBiasScall_F_ByIndexInSuit(quantity, n);
        QStringList scale;
        // The matrix goes out row by row as nine columns.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                scale << format(r.scale(row, column));
        text += QStringLiteral("SN:,") + hex(r.serial()) + QLatin1Char(',') + positionName(n) + QStringLiteral(",") +
                word + QStringLiteral(" Bias:,") + format(r.bias(0)) + QLatin1Char(',') + format(r.bias(1)) +
                QLatin1Char(',') + format(r.bias(2)) + QLatin1Char(',') + word + QStringLiteral(" Scall:,") +
                scale.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    trace(text);
    return text;
}

QString ActorListDock::onReqAllAccelCfg() { return collectConfigSection(SensorQuantity::Accel); }
QString ActorListDock::onReqAllGyroBiasScallCfg() { return collectConfigSection(SensorQuantity::Gyro); }
QString ActorListDock::onReqAllMagCfg() { return collectConfigSection(SensorQuantity::Mag); }

// Sends the 100 Hz command five times with short pauses, mirroring the way onReqAllCfg lowers the
// rate.
void ActorListDock::restoreFullRate()
{
    for (int i = 0; i < 5; ++i) {
        onWriteAllRtTrans100Hz();
        sleepMs(20);
    }
}

// Lowers the transfer rate, gathers all sections, asks for a path, writes the report and opens it.
// The user sees the save dialog only after the measurements are finished.
void ActorListDock::onReqAllCfg()
{
    const Target t = currentTarget();
    if (!t.valid)
        return;
    // The rate has to be lowered before any section is gathered; from here on each return must be
    // preceded by restoreFullRate.
    for (int i = 0; i < 5; ++i) {
        onWriteRtTrans10Hz();
        sleepMs(20);
    }
    // The report lists the static test first, then accelerometer, gyro and magnetometer.
    // Cancelling the save dialog afterwards discards all of it.
    const QString sections =
        onCheckIfNotIMUCali() + onReqAllAccelCfg() + onReqAllGyroBiasScallCfg() + onReqAllMagCfg();
    // The suffix is joined as text, not added as a number: device 0x12 gives 123E.
    const QString serial = hex(t.deviceId) + QStringLiteral("3E");
    const QString start = QStringLiteral("VORANTE_N6_Sensor_diagnostic_report_SN_0x") + serial;
    const QString filter = QStringLiteral("Excel Comma-Separated Values(*.csv)");
    // A chooser set in m_saveChooser takes the place of the file dialog; an empty path from either
    // means cancelled.
    const QString path = m_saveChooser ? m_saveChooser(this, QStringLiteral("Save File"), start, filter)
                                       : filechooser::saveFileName(this, QStringLiteral("Save File"), start, filter);
    // Every way out after the rate was lowered puts the sensors back to 100 Hz.
    if (path.isEmpty()) {
        restoreFullRate();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (m_warningBox)
            m_warningBox(this, QStringLiteral("error"), QStringLiteral("Save File Error!"));
        else
            QMessageBox::warning(this, QStringLiteral("error"), QStringLiteral("Save File Error!"), QMessageBox::Ok);
        restoreFullRate();
        return;
    }
    QString text = QStringLiteral("VORANTE N6 Inertial Motion Capture System Diagnostic Report\n");
    text += QStringLiteral("SN:") + serial + QLatin1Char('\n');
    text += QDateTime::currentDateTime().toString(Qt::TextDate) + QLatin1Char('\n');
    text += sections;
    // Line ends are converted once, for the whole report. The file is opened without the Text
    // flag, which on Windows would expand each LF again and give CR CR LF.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    file.write(text.toUtf8());
    // Closing first makes sure the full text is on disk before another program opens the file.
    file.close();
    if (m_fileOpener)
        m_fileOpener(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    restoreFullRate();
}
