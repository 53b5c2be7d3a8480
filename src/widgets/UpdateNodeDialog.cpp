/*
 * Runs a firmware update for the nodes of one suit. An image comes from a download or a local file
 * and is judged as a byte array; both routes then meet in sendImageAndStart(), which picks the
 * nodes, hands the image to the receiver and asks the user. Once started, a timer polls the
 * receiver and feeds m_progress until it reports finished. m_reply holds the one network request
 * in flight, and m_updating decides whether closing the window has to ask first. setSuitNumber()
 * must come before an update, since it builds the progress bars that polling indexes by node.
 */
#include "widgets/UpdateNodeDialog.h"

#include "ui_UpdateNodeDialog.h"

#include "core/NumericUtils.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SensorTables.h"
#include "platform/zkusb.h"
#include "widgets/FileChooser.h"
#include "widgets/MessageBoxes.h"
#include "widgets/RouterParaPage.h"
#include "widgets/USBManager.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QThread>

#include <cstdio>

namespace {

void debugLine(const QString& text)
{
    std::printf("%s\r\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString nodeVersionText(std::uint32_t packed) { return QStringLiteral("V") + nodefw::versionText(packed); }

bool isHttps(const QUrl& url) { return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(); }

const char* const FailedBarStyle = "QProgressBar::chunk { background-color: rgb(220, 40, 40); }";

}  // namespace

// initUsb has no default: when it is empty, the constructor lets USBManager call libusb_init
// itself.
UpdateNodeDialog::Hooks UpdateNodeDialog::defaultHooks()
{
    Hooks h;
    h.ask = [](const QString& title, const QString& text) { return showYesNoBox(text, title) == QMessageBox::Yes; };
    h.info = [](const QString& text) { showInfoBox(text); };
    h.browse = [] {
        return filechooser::openFileName(nullptr, QStringLiteral("Select File"), QString(),
                                         QStringLiteral("All Files (*.*)"));
    };
    h.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    h.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return h;
}

UpdateNodeDialog::UpdateNodeDialog(zkusb* usb, const QUrl& versionTextUrl, Hooks hooks, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::UpdateNodeDialog>()), m_usb(usb), m_hooks(std::move(hooks))
{
    // Missing hooks are filled one by one, so a caller may replace only some. The rest of the
    // class calls them without a null check, except initUsb.
    const Hooks defaults = defaultHooks();
    if (!m_hooks.ask)
        m_hooks.ask = defaults.ask;
    if (!m_hooks.info)
        m_hooks.info = defaults.info;
    if (!m_hooks.browse)
        m_hooks.browse = defaults.browse;
    if (!m_hooks.sleep)
        m_hooks.sleep = defaults.sleep;
    if (!m_hooks.now)
        m_hooks.now = defaults.now;

    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    m_ui->PB_offlineUpdate->setEnabled(true);
    m_ui->NodeSlotTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_ui->NodeSlotTable->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setAcceptDrops(true);
    m_ui->TBX_Router->removeItem(1);

    auto* menu = new QMenu(m_ui->QTB_switchOffline);
    connect(menu->addAction(tr("在线更新")), &QAction::triggered, this, &UpdateNodeDialog::onSwitchOnlineUpdate);
    connect(menu->addAction(tr("离线更新")), &QAction::triggered, this, &UpdateNodeDialog::onSwitchOfflineUpdate);
    m_ui->QTB_switchOffline->setMenu(menu);
    m_ui->stackedWidget->setCurrentIndex(0);
    // Two-digit hexadecimal numbers from 00 to fe: 10 becomes 0a, and 255 is left out.
    for (int i = 0; i < 255; ++i)
        m_ui->CBX_SN->addItem(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')));
    m_ui->CBX_SN->setCurrentIndex(0);
    m_ui->TW_Main->setCurrentIndex(0);
    m_ui->TBX_Router->setCurrentIndex(0);
    m_router = new RouterParaPage(m_usb, m_ui.get(),
                                  {[this](int ms) { m_hooks.sleep(ms); }, [this](const QString& t) { m_hooks.info(t); }},
                                  this);
    connect(m_ui->TW_Main, &QTabWidget::currentChanged, this, [this](int index) {
        debugLine(QStringLiteral("Current Index:%1").arg(index));
        if (index == 1)
            m_router->shown();
    });

    connect(m_ui->PB_onlineUpdate, &QPushButton::clicked, this, &UpdateNodeDialog::onOnlineUpdate);
    connect(m_ui->PB_browseOfflineFile, &QPushButton::clicked, this, &UpdateNodeDialog::onBrowseOfflineUpdateFile);
    connect(m_ui->PB_offlineUpdate, &QPushButton::clicked, this, &UpdateNodeDialog::onOfflineUpdate);
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));
    m_pollTimer->setInterval(500);
    connect(m_pollTimer, &QTimer::timeout, this, &UpdateNodeDialog::onCheckSensorUpdatePercent);

    // The hook is called inside the manager's constructor. It sets no context, and USBManager
    // releases none when it was given an init function.
    USBManager::Init init;
    if (m_hooks.initUsb)
        init = [this](libusb_context**) { return m_hooks.initUsb(); };
    // A USB environment that cannot be used is reported in the manager's own warning box.
    m_usbManager = new USBManager(this, init);
    m_ui->PB_onlineUpdate->setEnabled(false);

    m_network = new QNetworkAccessManager(this);
    if (isHttps(versionTextUrl)) {
        m_reply = m_network->get(QNetworkRequest(versionTextUrl));
        connect(m_reply, &QNetworkReply::finished, this, &UpdateNodeDialog::onVersionTextFinished);
    }
}

UpdateNodeDialog::~UpdateNodeDialog()
{
    m_pollTimer->stop();
    if (m_reply)
        m_reply->abort();
}

void UpdateNodeDialog::setSuitNumber(std::uint32_t suitNumber, const QString&)
{
    m_suitNumber = suitNumber;
    fillNodeTable();
    // Without this, a second call would leave the former suit's statuses arriving in the same
    // table.
    disconnect(m_statusConnection);
    if (MotionCaptureSuit* suit = m_usb ? m_usb->getMotionCaptureSuit(suitNumber) : nullptr)
        m_statusConnection = connect(suit, &MotionCaptureSuit::sensorStatusChanged, this,
                                     &UpdateNodeDialog::onSensorStatusChanged);
}

void UpdateNodeDialog::fillNodeTable()
{
    QTableWidget* table = m_ui->NodeSlotTable;
    // The index in m_bars equals the node and the table row. The table deletes the bars it held
    // when new ones are set, so the old pointers have to go as well.
    m_bars.clear();
    for (int row = 0; row < nodefw::BodyNodeCount; ++row) {
        // The second column joins suit and row in hexadecimal: suit 0x12 and row 5 give 18 * 256 +
        // 5 = 4613, shown as 1205.
        const QString texts[3] = {QString::fromStdString(SensorPositionNames47[std::size_t(row)]),
                                  QString::number(m_suitNumber * 256u + std::uint32_t(row), 16), tr("未上线")};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, item);
        }
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setAlignment(Qt::AlignCenter);
        table->setCellWidget(row, 3, bar);
        m_bars.push_back(bar);
    }
}

void UpdateNodeDialog::onSensorStatusChanged(std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses)
{
    // A list that is too short is dropped whole, so the battery and version arrays keep the last
    // complete status.
    if (statuses.size() < std::size_t(nodefw::BodyNodeCount))
        return;
    for (std::size_t i = 0; i < std::size_t(nodefw::BodyNodeCount); ++i) {
        // These bytes are stored for each node, online or not; chooseNodes() joins them with the
        // online state at the moment of the update.
        m_battery[i] = statuses[i].raw[2];
        m_firmware[i] = nodefw::packVersion(statuses[i].raw[22], statuses[i].raw[21], statuses[i].raw[20]);
    }
    m_statusSeen = true;
    refreshVersionColumn();
    offerOnlineUpdate();
}

void UpdateNodeDialog::refreshVersionColumn()
{
    if (!m_statusSeen)
        return;
    // Zero stands for no release: no unsigned version is below it, so no row shows an arrow until
    // the version text is known.
    const std::uint32_t online = m_releaseKnown ? m_release.version : 0;
    for (int row = 0; row < nodefw::BodyNodeCount; ++row) {
        const std::uint32_t v = m_firmware[std::size_t(row)];
        QTableWidgetItem* item = m_ui->NodeSlotTable->item(row, 2);
        if (!item)
            continue;
        // The lower limit is included and the release itself is not, so a node already at the
        // release shows its version alone.
        const bool qualifies = v >= nodefw::MinUpdatableVersion && v < online;
        item->setText(qualifies ? nodeVersionText(v) + QStringLiteral(" -> ") + nodeVersionText(online)
                                : nodeVersionText(v));
        // A version that does not qualify in the table's own text colour: readable on any theme.
        item->setForeground(qualifies ? QColor(0, 255, 0) : m_ui->NodeSlotTable->palette().color(QPalette::Text));
    }
}

void UpdateNodeDialog::onVersionTextFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared before the rest because offerOnlineUpdate() takes a set m_reply as a request still
    // running. The reply is emitting the signal that runs this slot, so it is deleted later and
    // not here.
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    const nodefw::VersionTextResult text = nodefw::parseVersionText(reply->read(4096));
    if (!text.ok) {
        debugLine(QStringLiteral("firmware version text refused: ") + text.error);
        return;
    }
    m_release = text.release;
    m_releaseKnown = true;
    refreshVersionColumn();
    offerOnlineUpdate();
}

void UpdateNodeDialog::offerOnlineUpdate()
{
    // Offered once a node is known that the release would update: the version text may come
    // before the nodes' first status.
    if (!m_releaseKnown || m_onlineOffered)
        return;
    bool anyQualifies = false;
    for (std::uint32_t v : m_firmware)
        anyQualifies = anyQualifies || (v >= nodefw::MinUpdatableVersion && v < m_release.version);
    if (!anyQualifies)
        return;
    // Set once and never cleared, so later statuses do not rewrite the button; setButtonsEnabled()
    // reads it too.
    m_onlineOffered = true;
    m_ui->PB_onlineUpdate->setText(tr("开始更新（版本：") + m_release.versionLabel + tr("）"));
    // An offer made during an offline update leaves the button disabled; finishUpdate() enables
    // it.
    m_ui->PB_onlineUpdate->setEnabled(!m_updating && !m_reply);
}

void UpdateNodeDialog::onOnlineUpdate()
{
    if (!m_onlineOffered || m_reply)
        return;
    m_ui->PB_onlineUpdate->setEnabled(false);
    m_reply = m_network->get(QNetworkRequest(m_release.imageAddress));
    connect(m_reply, &QNetworkReply::finished, this, &UpdateNodeDialog::onImageFinished);
    // No image is larger: a longer answer is cut off and judged as it stands (refused).
    connect(m_reply, &QNetworkReply::downloadProgress, this, [reply = m_reply](qint64 received, qint64) {
        if (received > qint64(nodefw::MaxImageSize))
            reply->abort();
    });
}

// A failed request yields an empty image that goes through the same check as a received one. One
// byte beyond MaxImageSize is read so that an answer that is too long still shows as too long.
void UpdateNodeDialog::onImageFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    // Read once, bounded; the bytes judged are the bytes sent.
    const QByteArray image = reply->error() == QNetworkReply::NoError
                                 ? reply->read(qint64(nodefw::MaxImageSize) + 1)
                                 : QByteArray();
    const nodefw::ImageVerdict verdict = nodefw::checkOnlineImage(image, m_release);
    if (!verdict.valid()) {
        debugLine(QStringLiteral("firmware image refused: ") + verdict.reason());
        m_hooks.info(tr("文件校验失败，请重新更新！"));
        return;
    }
    debugLine(QStringLiteral("MD5 Check success:."));
    sendImageAndStart(image, verdict.header.checkA);
}

// Combines the online state of this moment with versions and battery levels from the last status.
// Without a suit the loop does not run and every node counts as offline.
nodefw::NodeChoice UpdateNodeDialog::chooseNodes() const
{
    std::array<bool, nodefw::BodyNodeCount> online{};
    MotionCaptureSuit* suit = m_usb ? m_usb->getMotionCaptureSuit(m_suitNumber) : nullptr;
    for (int i = 0; suit && i < nodefw::BodyNodeCount; ++i)
        online[std::size_t(i)] = suit->getOnlineStatusByIndexInSuit(i);
    return nodefw::chooseNodes(online, m_firmware, m_battery);
}

// Both update routes end here. Nodes and batteries are judged first, so a failed choice ends
// before the transfer. The image goes to the receiver before the question is asked: a refusal
// comes after the transfer, but startSensorUpdate() is not reached.
bool UpdateNodeDialog::sendImageAndStart(const QByteArray& image, const std::array<std::uint8_t, 16>& checkA)
{
    if (!m_usb || !m_usb->getMotionCaptureSuit(m_suitNumber))
        return false;
    const nodefw::NodeChoice choice = chooseNodes();
    if (!choice.any()) {
        debugLine(QStringLiteral("No sensor Online."));
        return false;
    }
    if (!choice.lowBattery.isEmpty()) {
        m_hooks.info(tr("请将所有传感器充电至50%以上，\r\n然后再次尝试更新。\r\n电量不足传感器：\r\n") +
                     choice.lowBattery.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        return false;
    }
    std::uint8_t digest[16];
    // The receiver gets two checks along with the bytes: the one from the image's header and an
    // MD5 over the whole array.
    md5Buffer(image.constData(), std::uint32_t(image.size()), digest);
    if (!m_usb->kd3420_Download_Stream(reinterpret_cast<const std::uint8_t*>(image.constData()),
                                       std::uint32_t(image.size()), checkA.data(), digest))
        return false;
    if (!m_hooks.ask(tr("确认更新"), tr("（1）固件更新过程大约需要20分钟。\r\n（2）固件更新过程中请勿关闭传感器。\r\n"
                                    "（3）传感器在更新完成后会自动关机。\r\n"))) {
        // onOnlineUpdate() disabled its button before the download, so a refusal has to enable it
        // again.
        setButtonsEnabled(true);
        return false;
    }
    setButtonsEnabled(false);
    // The progress must know its nodes before the timer starts, because the first poll already
    // works on it.
    m_progress.start(choice.selected, m_hooks.now());
    startSensorUpdate();
    return true;
}

void UpdateNodeDialog::setButtonsEnabled(bool on)
{
    m_ui->PB_offlineUpdate->setEnabled(on);
    m_ui->PB_onlineUpdate->setEnabled(on && m_onlineOffered);
}

void UpdateNodeDialog::startSensorUpdate()
{
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef request;
    request.setOperation(ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpWriteRate);
    request.setRate(20);
    // The rate request goes out five times and its outcome is not looked at; with the default
    // sleep the loop blocks the GUI for at least 100 ms. hubId() puts the suit above a fixed low
    // byte: suit 0x12 gives 0x123E.
    for (int i = 0; i < 5; ++i) {
        m_usb->reqRtTrans(hubId(), request);
        m_hooks.sleep(20);
    }
    std::uint8_t requests[nodefw::BodyNodeCount][2] = {};
    std::uint8_t results[nodefw::BodyNodeCount][2] = {};
    // The operation is passed to the call and repeated in the first byte of each node's entry: 1
    // here, 2 when polling. Stopping passes 128 and leaves the entries zero.
    for (auto& r : requests)
        r[0] = 1;
    int reply = 0;
    if (!m_usb->kd3420_UpdateSensor(hubId(), 1, requests, true, &reply, results)) {
        debugLine(QStringLiteral("onStartSensorUpdate fail."));
        setButtonsEnabled(true);
        return;
    }
    // A bar that failed in an earlier run still has the failed style; nothing else resets it on an
    // existing bar.
    for (QProgressBar* bar : m_bars) {
        bar->setValue(0);
        bar->setStyleSheet(QString());
    }
    m_updating = true;
    m_pollTimer->start();
    debugLine(QStringLiteral("onStartSensorUpdate success."));
    debugLine(QStringLiteral("cmdMainRec:%1").arg(reply));
}

void UpdateNodeDialog::onCheckSensorUpdatePercent()
{
    if (!m_updating)
        return;
    const std::int64_t now = m_hooks.now();
    std::uint8_t requests[nodefw::BodyNodeCount][2] = {};
    std::uint8_t results[nodefw::BodyNodeCount][2] = {};
    for (auto& r : requests)
        r[0] = 2;
    int reply = 0;
    if (!m_usb->getMotionCaptureSuit(m_suitNumber)) {
        m_progress.failRemaining();  // the receiver is gone
    } else if (m_usb->kd3420_UpdateSensor(hubId(), 2, requests, true, &reply, results) && reply == 2) {
        // A result counts only when the reply repeats the operation, 2. A failed poll changes
        // nothing by itself: the next one follows at the timer's interval, and stalled() ends a
        // series without progress.
        m_progress.apply(results, now);
    } else {
        debugLine(QStringLiteral("onCheckSensorUpdatePer fail."));
    }
    if (!m_progress.finished() && m_progress.stalled(now))
        m_progress.failRemaining();
    for (int i = 0; i < nodefw::BodyNodeCount; ++i) {
        QProgressBar* bar = m_bars[std::size_t(i)];
        bar->setValue(m_progress.percent(i));
        if (m_progress.isFailed(i))
            bar->setStyleSheet(QString::fromLatin1(FailedBarStyle));
    }
    // Comes last so that the bars have their final values before finishUpdate() gives its message.
    if (m_progress.finished())
        finishUpdate();
}

void UpdateNodeDialog::finishUpdate()
{
    // Polling has to end before the message: an open box can run the event loop, and another tick
    // would come back here and report again.
    m_pollTimer->stop();
    m_updating = false;
    setButtonsEnabled(true);
    const std::vector<int> failed = m_progress.failedNodes();
    if (failed.empty()) {
        debugLine(QStringLiteral("all sensor update success."));
        m_hooks.info(tr("固件更新完成。"));
        return;
    }
    QStringList names;
    for (int node : failed)
        names << QString::fromStdString(SensorPositionNames47[std::size_t(node)]);
    m_hooks.info(tr("固件更新失败的传感器：\r\n") + names.join(QStringLiteral("\r\n")));
}

void UpdateNodeDialog::stopSensorUpdate()
{
    std::uint8_t requests[nodefw::BodyNodeCount][2] = {};
    std::uint8_t results[nodefw::BodyNodeCount][2] = {};
    int reply = 0;
    m_pollTimer->stop();
    if (m_usb->kd3420_UpdateSensor(hubId(), 128, requests, true, &reply, results))
        debugLine(QStringLiteral("onStopSensorUpdate success."));
    else
        debugLine(QStringLiteral("onStopSensorUpdate fail."));
}

bool UpdateNodeDialog::confirmCancel()
{
    if (!m_updating)
        return true;
    if (!m_hooks.ask(tr("取消更新"), tr("关闭窗口会取消更新，确认取消？")))
        return false;
    stopSensorUpdate();
    const std::int64_t start = m_hooks.now();
    // Each round sleeps 25 ms, so the switch-off goes out up to 20 times in 500 ms, and at least
    // once. A replaced now hook must advance, or the loop does not end.
    do {
        m_hooks.sleep(25);
        m_usb->closeAllNodes(m_suitNumber);
    } while (m_hooks.now() - start < 500);
    m_updating = false;
    return true;
}

void UpdateNodeDialog::reject()
{
    // Esc takes the same path as the window's close button.
    if (confirmCancel())
        QDialog::reject();
}

void UpdateNodeDialog::closeEvent(QCloseEvent* event)
{
    if (!confirmCancel()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent() calls reject() while the dialog is visible, so confirmCancel() runs a
    // second time; m_updating is false by then, and the user is not asked again.
    QDialog::closeEvent(event);
}

void UpdateNodeDialog::onSwitchOnlineUpdate() { m_ui->stackedWidget->setCurrentIndex(0); }
void UpdateNodeDialog::onSwitchOfflineUpdate() { m_ui->stackedWidget->setCurrentIndex(1); }

void UpdateNodeDialog::onBrowseOfflineUpdateFile()
{
    const QString path = m_hooks.browse();
    if (!path.isEmpty())
        setImagePath(path);
}

void UpdateNodeDialog::setImagePath(const QString& path) { m_ui->lineEdit_filePath->setText(path); }

void UpdateNodeDialog::onOfflineUpdate()
{
    if (!m_usb || !m_usb->getMotionCaptureSuit(m_suitNumber))
        return;
    // The file is read at the click, not when it is chosen, so the text in the path field at this
    // moment counts. The bytes judged are the ones sent.
    const nodefw::LoadedImage loaded = nodefw::loadImageFile(m_ui->lineEdit_filePath->text());
    if (!loaded.verdict.valid()) {
        m_hooks.info(tr("固件文件无效：") + loaded.verdict.reason());
        return;
    }
    sendImageAndStart(loaded.bytes, loaded.verdict.header.checkA);
}

void UpdateNodeDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && m_ui->stackedWidget->currentIndex() == 1)
        event->acceptProposedAction();
    else
        event->ignore();
}

void UpdateNodeDialog::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // Only the first dropped item counts. A URL that is not a local file gives an empty path and
    // changes nothing.
    const QString path = urls.first().toLocalFile();
    if (!path.isEmpty())
        setImagePath(path);
}
