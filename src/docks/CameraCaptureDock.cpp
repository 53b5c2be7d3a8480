/*
 * Shows either live camera frames or frames of a loaded movie in one label, and connects the
 * form's controls to the camera and the movie player. m_playMode picks the source: slotShowImage
 * drops frames from the other one. Filling or changing the device box starts a capture, after the
 * running one was asked to stop. The slider is the shared playback position: the step buttons move
 * it, its valueChanged drives the player, and the player's current index moves it back.
 */
#include "docks/CameraCaptureDock.h"

#include "ui_CameraCaptureDock.h"

#include "video/CameraForOpenCV.h"
#include "video/MovieForOpenCV.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <climits>
#include <cstdio>

// The form's button icons live in this library's resources.
static void initCameraDockResources() { Q_INIT_RESOURCE(cameradock); }

namespace {

constexpr int kShownWidth = 1280;
constexpr int kShownHeight = 720;
constexpr int kFrameMargin = 10;

// Negative values become 0 and values above INT_MAX become INT_MAX, so a large frame number cannot
// wrap to a negative slider position.
int toSliderValue(qint64 value) { return int(std::clamp<qint64>(value, 0, INT_MAX)); }

}  // namespace

CameraCaptureDock::CameraCaptureDock(QWidget* parent)
    : QDockWidgetHelp(true, parent), ui(std::make_unique<Ui::CameraCaptureDock>()), m_sources(video::defaultFrameSourceFactory())
{
    // Registered before setupUi, which looks the icons up while it builds the form.
    initCameraDockResources();
    ui->setupUi(this);
    m_camera = new CameraForOpenCV(this);
    m_player = new MovieForOpenCV(this);
    // The label stretches its pixmap to its own size, so resizing the label between two frames
    // also resizes the picture shown.
    ui->label_bmp->setScaledContents(true);
    m_playMode = 0;
    ui->widget_bmp->installEventFilter(this);

    ui->HS_playControl->hide();
    // Grid cells that are empty or hold a layout or spacer instead of a widget are passed over.
    for (int row = 0; row < ui->GL_Debug->rowCount(); ++row)
        for (int column = 0; column < ui->GL_Debug->columnCount(); ++column)
            if (QLayoutItem* item = ui->GL_Debug->itemAtPosition(row, column))
                if (QWidget* widget = item->widget())
                    widget->hide();

    connect(ui->pushButton_check, &QPushButton::clicked, this, &CameraCaptureDock::slotClickCheckDevice);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CameraCaptureDock::slotClickCloseDevice);
    connect(m_camera, &CameraForOpenCV::sigTips, this, &CameraCaptureDock::slotShowTips);
    connect(m_player, &MovieForOpenCV::sigTips, this, &CameraCaptureDock::slotShowTips);
    connect(m_camera, &CameraForOpenCV::sigImageShow, this, &CameraCaptureDock::slotShowImage);
    connect(m_player, &MovieForOpenCV::sigCurrentTimeImage, this, &CameraCaptureDock::slotShowImage);
    // Recording, loading and seeking reach the camera and the player through the dock's own
    // signals; the public slots below only emit them.
    connect(this, &CameraCaptureDock::sigBeginRecordMovie, m_camera, &CameraForOpenCV::slotBeginRecordFile);
    connect(this, &CameraCaptureDock::sigEndRecordMovie, m_camera, &CameraForOpenCV::slotEndRecordFile);
    connect(this, &CameraCaptureDock::sigLoadMovieFile, m_player, &MovieForOpenCV::slotLoadMovie);
    connect(this, &CameraCaptureDock::sigPalyFrameTime, m_player, &MovieForOpenCV::slotSetCurrentTime);
    connect(ui->comboBox_dev, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CameraCaptureDock::slotSelectDevice);
    connect(m_player, &MovieForOpenCV::sigCurrentIndex, this, &CameraCaptureDock::slotSetCurrentIndex);
    connect(ui->pushButton_up, &QPushButton::clicked, this, &CameraCaptureDock::slotPlayUp);
    connect(ui->pushButton_next, &QPushButton::clicked, this, &CameraCaptureDock::slotPlayNext);
    connect(ui->pushButton_up10, &QPushButton::clicked, this, &CameraCaptureDock::slotPlayUp10);
    connect(ui->pushButton_next10, &QPushButton::clicked, this, &CameraCaptureDock::slotPlayNext10);
    connect(ui->pushButton_set_index, &QPushButton::clicked, this, &CameraCaptureDock::slotSetBeginIndex);
    connect(ui->pushButton_reset_index, &QPushButton::clicked, this, &CameraCaptureDock::slotPlayFrame0);
    connect(ui->checkBox_newPos, &QCheckBox::stateChanged, this, &CameraCaptureDock::slotStateChange_newPos);
    connect(ui->checkBox_readAll, &QCheckBox::stateChanged, this, &CameraCaptureDock::slotStateChange_readALL);
    connect(ui->CBX_frameRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CameraCaptureDock::slotFrameRateIndexChanged);
    // valueChanged fires for each change of value, whether it comes from the user, a step button
    // or slotSetCurrentIndex.
    connect(ui->HS_playControl, &QSlider::valueChanged, m_player, &MovieForOpenCV::slotSliderValueChanged);
    connect(ui->PB_resetOffset, &QPushButton::clicked, this, &CameraCaptureDock::slotResetOffset);
}

CameraCaptureDock::~CameraCaptureDock()
{
    CameraForOpenCV* camera = m_camera;
    // Cleared before the stop, so that the null checks in closeDevices and slotShowImage hold for
    // anything that runs meanwhile.
    m_camera = nullptr;
    CameraForOpenCV::stopAndDelete(camera);
}

void CameraCaptureDock::setCameraSources(video::FrameSourceFactory factory)
{
    // Kept here for probing and handed to the camera for capturing, so that a listed device is
    // opened through the same factory that found it.
    m_sources = std::move(factory);
    m_camera->setFrameSourceFactory(m_sources);
}

void CameraCaptureDock::setCaptureControlsEnabled(bool enabled) { ui->widget_title->setEnabled(enabled); }

bool CameraCaptureDock::captureControlsEnabled() const { return ui->widget_title->isEnabled(); }

void CameraCaptureDock::releaseMovie() { m_player->release(); }

void CameraCaptureDock::closeDevices()
{
    releaseMovie();
    if (m_camera)
        m_camera->stopCapture();
}

void CameraCaptureDock::stopCamera()
{
    // The interruption request is for a loop that polls it, quit for an event loop. The wait is
    // bounded so that a blocked device cannot freeze the window for good; after a timeout the
    // thread may still be running when this returns.
    m_camera->requestInterruption();
    m_camera->quit();
    if (!m_camera->wait(unsigned(CameraForOpenCV::kStopWaitMs)))
        qWarning("camera: the capture loop did not end within %d ms; it ends by itself", CameraForOpenCV::kStopWaitMs);
}

void CameraCaptureDock::slotClickCheckDevice()
{
    stopCamera();
    // Clearing the box changes its index to -1, which slotSelectDevice ignores, so no capture
    // starts here.
    ui->comboBox_dev->clear();
    // Adding the first entry makes it current, which starts that camera.
    for (const video::CameraEntry& entry : video::probeCameras(m_sources, m_withTestPattern))
        ui->comboBox_dev->addItem(entry.name, entry.deviceIndex);
}

void CameraCaptureDock::slotClickCloseDevice()
{
    stopCamera();
    ui->comboBox_dev->clear();
}

void CameraCaptureDock::slotSelectDevice(int index)
{
    if (index < 0)
        return;
    // The previous capture is stopped before the next begins. The device number comes from the
    // entry's user data, because the row in the box need not equal it.
    stopCamera();
    m_camera->startCapture(ui->comboBox_dev->itemData(index, Qt::UserRole).toInt());
}

void CameraCaptureDock::slotRecordData(QString filePath) { emit sigBeginRecordMovie(filePath); }

void CameraCaptureDock::slotEndRecordData() { emit sigEndRecordMovie(); }

void CameraCaptureDock::slotLoadMovieFile(QString filePath, double totleTime)
{
    // The player is a child of the dock and lives in its thread, so the emit runs slotLoadMovie
    // before it returns. The frame total read next therefore belongs to the new movie.
    emit sigLoadMovieFile(filePath, totleTime);
    ui->HS_playControl->setMaximum(toSliderValue(qint64(m_player->getTotalFrames())));
}

void CameraCaptureDock::slotSetReplayTime(float time) { emit sigPalyFrameTime(double(time)); }

void CameraCaptureDock::slotShowTips(QString tips) { ui->label->setText(tips); }

void CameraCaptureDock::slotShowImage(QImage img)
{
    if (img.isNull())
        return;
    // The sender decides, so this works only as a slot: called directly, it has no sender and
    // shows nothing. Camera frames also need a capture in progress.
    const QObject* from = sender();
    const bool cameraFrame = m_playMode == 0 && from == m_camera && m_camera && m_camera->isCapturing();
    const bool videoFrame = m_playMode == 1 && from == m_player;
    if (!cameraFrame && !videoFrame)
        return;
    // Each frame is first brought to 1280x720 whatever its own shape, so frameFit works with 16:9
    // here. If the area has no room, this size goes into the label, whose geometry then stays as
    // it was.
    QImage shown = img.scaled(kShownWidth, kShownHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QRect place = frameFit(ui->widget_bmp->size(), shown.size());
    if (!place.isEmpty()) {
        shown = shown.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        ui->label_bmp->resize(place.size());
        ui->label_bmp->move(place.topLeft());
    }
    ui->label_bmp->setPixmap(QPixmap::fromImage(shown));
}

// Scales the image to the limiting side, then takes kFrameMargin off both sides and centres it
// along the other axis only. A 1280x720 image in a 960x360 area: 2.67 is wider than 1.78, so s =
// 360/720 = 0.5, w = 640 - 10 = 630, h = 360 - 10 = 350, x = (960 - 630) / 2 = 165 and y = 0.
QRect CameraCaptureDock::frameFit(QSize areaSize, QSize imageSize)
{
    if (areaSize.isEmpty() || imageSize.isEmpty())
        return {};
    const float W = float(areaSize.width());
    const float H = float(areaSize.height());
    const float w0 = float(imageSize.width());
    const float h0 = float(imageSize.height());
    const bool wider = W / H > w0 / h0;
    const float s = wider ? H / h0 : W / w0;
    const int w = int(w0 * s - float(kFrameMargin));
    const int h = int(h0 * s - float(kFrameMargin));
    // In a tiny area the margin can use up a whole side; the empty result tells the caller to
    // leave the label alone.
    if (w <= 0 || h <= 0)
        return {};
    const int x = wider ? int((W - float(w)) * 0.5f) : 0;
    const int y = wider ? 0 : int((H - float(h)) * 0.5f);
    return QRect(x, y, w, h);
}

// The largest centred 16:9 rectangle, without a margin. An area of 960x360 gives 640x360 at x =
// 160; one of 640x480 gives 640x360 at y = 60.
QRect CameraCaptureDock::resizeFit(QSize areaSize)
{
    if (areaSize.isEmpty())
        return {};
    const float W = float(areaSize.width());
    const float H = float(areaSize.height());
    float w = W, h = H, x = 0.0f, y = 0.0f;
    if (W / H > 1.7777778f) {
        w = H * float(kShownWidth) / float(kShownHeight);
        x = (W - w) / 2.0f;
    } else {
        h = W * float(kShownHeight) / float(kShownWidth);
        y = (H - h) / 2.0f;
    }
    return QRect(int(x), int(y), int(w), int(h));
}

void CameraCaptureDock::slotSetPlayMode(int mode)
{
    // slotShowImage takes camera frames in mode 0 and movie frames in mode 1.
    m_playMode = mode;
    slotShowTips(mode != 0 ? QObject::tr("回放模式/640x480/30fps") : QObject::tr("录像模式/640x480/30fps"));
}

void CameraCaptureDock::slotSetCurrentIndex(uint index)
{
    ui->lineEdit_cur_index->setText(QString::number(index));
    // A slider emits nothing when its value stays the same, which ends the round trip between
    // player and slider.
    ui->HS_playControl->setValue(toSliderValue(qint64(index)));
}

void CameraCaptureDock::slotSetBeginIndex() { ui->label_begin_index->setText(QString::number(m_player->SetBeginIndex())); }

void CameraCaptureDock::slotResetOffset() { ui->label_begin_index->setText(QString::number(m_player->ResetOffset())); }

void CameraCaptureDock::slotStateChange_newPos(int state) { m_player->SetNewPosPlay(state != 0); }

void CameraCaptureDock::slotStateChange_readALL(int state) { m_player->SetReadAll(state != 0); }

void CameraCaptureDock::slotFrameRateIndexChanged(int)
{
    // The rate is read from the entry's text, not its index; text that is not a number gives 0.
    const double rate = ui->CBX_frameRate->currentText().toDouble();
    m_player->SetRate(rate);
    std::printf("rate:%f\r\n", rate);
}

void CameraCaptureDock::stepSlider(int delta)
{
    // Added in 64 bits so that the sum cannot overflow an int. The slider then holds it within its
    // own range: from 5, a step of -10 asks for -5 and ends at the slider's minimum if that is
    // higher.
    const qint64 value = qint64(ui->HS_playControl->value()) + delta;
    ui->HS_playControl->setValue(int(std::clamp<qint64>(value, INT_MIN, INT_MAX)));
}

void CameraCaptureDock::slotPlayFrame0() { ui->HS_playControl->setValue(0); }
void CameraCaptureDock::slotPlayUp() { stepSlider(-1); }
void CameraCaptureDock::slotPlayNext() { stepSlider(1); }
void CameraCaptureDock::slotPlayUp10() { stepSlider(-10); }
void CameraCaptureDock::slotPlayNext10() { stepSlider(10); }

bool CameraCaptureDock::event(QEvent* event)
{
    // The native title bar of the floating dock: a double click maximizes instead of docking.
    if (event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
        showMaximized();
        return true;
    }
    return QDockWidget::event(event);
}

void CameraCaptureDock::resizeEvent(QResizeEvent* event)
{
    QDockWidgetHelp::resizeEvent(event);
    fitPictureToArea();
}

bool CameraCaptureDock::eventFilter(QObject* watched, QEvent* event)
{
    // The image area is laid out after the dock's own resize: fit again once it has its size.
    if (watched == ui->widget_bmp && event->type() == QEvent::Resize)
        fitPictureToArea();
    return QDockWidgetHelp::eventFilter(watched, event);
}

void CameraCaptureDock::fitPictureToArea()
{
    // Places the label for the current area without waiting for a frame; the next frame shown
    // places it again through frameFit, with the margin.
    const QRect place = resizeFit(ui->widget_bmp->size());
    if (place.isEmpty())
        return;
    ui->label_bmp->resize(place.size());
    ui->label_bmp->move(place.topLeft());
}

void CameraCaptureDock::closeEvent(QCloseEvent* event)
{
    // Sent before the base class handles the event, so receivers run while the dock is still open.
    emit sigCameraCaptureDockClose();
    QDockWidgetHelp::closeEvent(event);
}

void CameraCaptureDock::onClickHelp() {}
