/*
 * Turns the choices in the export form into one run of the export driver and shows how that run
 * goes. The caller hands in the driver, replay and timeline, then the take; the range is held in
 * seconds and shown as frames at the chosen rate. A click on Export builds the path, selects the
 * take again in the replay, passes source, target and options to the driver and starts it. The
 * driver answers with progress and result signals, and m_cancelling tells a run the user stopped
 * from one that failed. The choices are read from the settings on show and written back on close.
 */
#include "docks/ExportFileDialog.h"
#include "docks/FrameRates.h"

#include "ui_ExportFileDialog.h"

#include "core/ConfigWriteSession.h"
#include "core/FaultLog.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "export/ExportData.h"
#include "export/ExportJoints.h"
#include "export/FbxWriter.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeMarksText.h"
#include "platform/DesktopOpen.h"
#include "takes/AnimationReplay.h"
#include "takes/PlaybackControl.h"
#include "widgets/LCDNumber.h"
#include "widgets/FileChooser.h"
#include "widgets/ModalRunner.h"
#include "widgets/TextRoom.h"
#include "widgets/WindowPlacement.h"

#include <QIcon>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kTypeCount = 11;
// The index of a text is the export type number that the combo box carries and the driver
// receives. The order is therefore fixed: extension() and updateOptionControls() test for these
// numbers, 1 for the biped BVH and 2 to 7 for FBX.
const char* const kTypeTexts[kTypeCount] = {
    "Biovision BVH (*.bvh)",     "3Ds Max Biped BVH (*.bvh)", "FBX binary (*.fbx)",
    "FBX ascii (*.fbx)",         "FBX encrypted (*.fbx)",     "FBX 6.0 binary (*.fbx)",
    "FBX 6.0 ascii (*.fbx)",     "FBX 6.0 encrypted (*.fbx)", "C3D(*.c3d)",
    "glTF 2.0 binary (*.glb)",   "glTF 2.0 (*.gltf)"};
}  // namespace

ExportFileDialog::ExportFileDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::ExportFileDialog>())
{
    ui->setupUi(this);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Every type is offered; those without a writer (encrypted FBX) are refused with the
    // exporter's reason when Export is clicked, and nothing is written.
    for (int type = 0; type < kTypeCount; ++type)
        ui->typeBox->addItem(fbxWriter::formatName(kTypeTexts[type]), type);
    framerates::addEntries(ui->rateBox, true);
    ui->rateBox->setCurrentIndex(1);
    // The pattern also matches an empty name, which onExportBtnClicked() turns away itself.
    ui->newNameEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9_]*$")), ui->newNameEdit));
    ui->newNameEdit->installEventFilter(this);
    m_isWholeTake = 0;
    // The signals are connected further down, so filling the box has not run its slot and the type
    // is read here directly.
    m_exportType = ui->typeBox->currentData().toInt();
    ui->directoryEdit->setText(TakeFolder());
    // The frame fields hold up to seven digits; the labels and buttons their texts, in any language.
    // They take typing: a start, end or total typed there is the range exported.
    for (QLineEdit* frames : {ui->LE_StartFrame, ui->LE_EndFrame, ui->LE_TotalFrame}) {
        textroom::fitLineEdit(frames, QStringLiteral("0000000"));
        frames->setValidator(new QIntValidator(0, 9999999, frames));
        connect(frames, &QLineEdit::editingFinished, this, [this, frames] {
            // editingFinished also comes when the focus merely leaves the field; without this
            // test, tabbing through would count as typing a range.
            if (frames->isModified())
                applyTypedFrames(frames);
        });
    }
    textroom::fitTexts(this);

    connect(ui->CBX_existFilePolicy, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportFileDialog::onExistFilePolicyIdxChanged);
    connect(ui->typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportFileDialog::onTypeBoxIdxChanged);
    connect(ui->rateBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportFileDialog::onRateBoxIdxChanged);
    connect(ui->CBX_bipedSuffix, &QCheckBox::stateChanged, this, &ExportFileDialog::onBipedSuffixStateChanged);
    connect(ui->selectDirectoryBtn, &QPushButton::clicked, this, &ExportFileDialog::onSelectDirectory);
    connect(ui->cancleBtn, &QPushButton::clicked, this, &ExportFileDialog::onCancelBtnClicked);
    connect(ui->exportBtn, &QPushButton::clicked, this, &ExportFileDialog::onExportBtnClicked);
}

ExportFileDialog::~ExportFileDialog() = default;

void ExportFileDialog::setVisible(bool visible)
{
    // Before the window is placed (when it is shown), so that it is placed at the size it takes.
    if (visible && !isVisible()) {
        // Side by side is restored before measuring, because the minimum width depends on the
        // current direction. A dialog stacked at its last opening would otherwise measure too
        // narrow.
        ui->horizontalLayout->setDirection(QBoxLayout::LeftToRight);
        if (!placement::fitsScreenWidth(this, textroom::layoutMinimumSize(this).width()))
            ui->horizontalLayout->setDirection(QBoxLayout::TopToBottom);
    }
    QDialog::setVisible(visible);
    // However it was closed (Export, Cancel, Escape, its close box), the next opening chooses again.
    if (!visible)
        m_isWholeTake = 0;
}

void ExportFileDialog::setExporter(exportData* exporter)
{
    // Without this, setting the same driver twice would deliver each of its signals twice.
    if (m_exporter)
        disconnect(m_exporter, nullptr, this, nullptr);
    m_exporter = exporter;
    if (!exporter)
        return;
    // Queued, because the slots touch widgets and so have to run in the GUI thread.
    connect(exporter, &exportData::onSendProgressBarValue, this, &ExportFileDialog::onSetProgressBarValue,
            Qt::QueuedConnection);
    connect(exporter, &exportData::sigExportFinished, this, &ExportFileDialog::onExportFinished,
            Qt::QueuedConnection);
}

// The folder has to end with a slash, since onExportBtnClicked() joins it to the file name without
// adding one.
void ExportFileDialog::setFolder(const QString& folder)
{
    ui->directoryEdit->setText(folder);
}

void ExportFileDialog::setTakeName(const QString& name)
{
    ui->newNameEdit->setText(name);
}

// Falls back to 24 when no listed rate is selected, because the callers divide by the result.
double ExportFileDialog::rate() const
{
    const int i = ui->rateBox->currentIndex();
    return i >= 0 && i < framerates::kCount ? framerates::rate(i) : 24.0;
}

// Sets the range from the whole take or from the timeline and forgets a typed one. The whole-take
// flag and the timeline are consulted here, so they have to be set before this call for the fields
// to show the right range.
void ExportFileDialog::setTakeDuration(const double& seconds)
{
    m_takeDuration = seconds;
    m_typedRange = false;
    if (m_isWholeTake || !m_timeline) {
        m_beginTime = 0.0;
        m_endTime = m_takeDuration;
    } else {
        // The timeline counts in key frames, so dividing by its rate gives seconds: a range of 120
        // to 300 at 60 per second becomes 2.0 to 5.0. A rate of zero gives an empty range at 0
        // instead of a division by zero.
        const double k = m_timeline->getKeyFrameRate();
        m_beginTime = k > 0.0 ? m_timeline->getRangeStart() / k : 0.0;
        m_endTime = k > 0.0 ? m_timeline->getRangeEnd() / k : 0.0;
    }
    m_rangeLength = m_endTime - m_beginTime;
    updateFrameFields();
}

void ExportFileDialog::updateFrameFields()
{
    // The frames the driver will write: its own step count over the range at this rate.
    const double r = rate();
    // A typed start frame is kept as its time, frame / rate: read back within a millionth.
    const long long start = static_cast<long long>(std::floor(m_beginTime * r + 1e-6));
    const int total = exportStepCount(m_beginTime, m_endTime, 1.0 / r);
    ui->LE_StartFrame->setText(QString::number(start));
    // The end frame is included in the range: start 10 with a total of 5 ends at 14.
    ui->LE_EndFrame->setText(QString::number(start + total - 1));
    ui->LE_TotalFrame->setText(QString::number(total));
}

// Turns the typed frames into m_beginTime and m_endTime, then rewrites all three fields from them.
// That rewriting also clears the fields' modified flags, because QLineEdit::setText() resets them,
// so one typing is applied once.
void ExportFileDialog::applyTypedFrames(const QLineEdit* edited)
{
    // Frames of the export rate, within the take: a total counts from the start, an end before
    // the start takes the start.
    const double r = rate();
    // A take of 10 seconds at 24 frames per second gives 240 as the last frame. With no known
    // duration the limit is the largest int.
    const long long last = m_takeDuration > 0.0 ? static_cast<long long>(std::floor(m_takeDuration * r + 1e-6))
                                                 : std::numeric_limits<int>::max();
    const long long start = std::clamp(ui->LE_StartFrame->text().toLongLong(), 0LL, last);
    long long end = ui->LE_EndFrame->text().toLongLong();
    // Start 10 and a typed total of 50 give end 59. An empty or zero total counts as 1.
    if (edited == ui->LE_TotalFrame)
        end = start + std::max(1LL, ui->LE_TotalFrame->text().toLongLong()) - 1;
    end = std::clamp(end, start, last);
    m_beginTime = double(start) / r;
    m_endTime = double(end) / r;
    m_rangeLength = m_endTime - m_beginTime;
    m_typedRange = true;
    updateFrameFields();
}

// The range is held in seconds, so a new rate changes the frame numbers but not the stretch
// exported: 1.0 seconds is frame 24 at 24 and frame 60 at 60.
void ExportFileDialog::onRateBoxIdxChanged(int)
{
    updateFrameFields();
}

QString ExportFileDialog::extension() const
{
    if (m_exportType == 1 && !m_addBipedSuffix)
        return QStringLiteral(".bvh");
    return exportFileEnding(m_exportType);
}

void ExportFileDialog::onTypeBoxIdxChanged(int index)
{
    m_exportType = ui->typeBox->itemData(index).toInt();
    ui->CBX_bipedSuffix->setEnabled(m_exportType == 1);
    ui->LBL_mainFileSuffix->setText(extension());
    updateOptionControls();
}

void ExportFileDialog::updateOptionControls()
{
    // The biped BVH has names of its own; only BVH and FBX files choose their unit and axis.
    const bool named = m_exportType != 1;
    // That is plain BVH and the six FBX entries; C3D and the two glTF types are left with the
    // naming alone.
    const bool scaled = m_exportType == 0 || (m_exportType >= 2 && m_exportType <= 7);
    ui->label_naming->setEnabled(named);
    ui->CBX_naming->setEnabled(named);
    // The casts give the list a single element type, which the loop needs to deduce it from
    // different widget classes.
    for (QWidget* w : {static_cast<QWidget*>(ui->label_unit), static_cast<QWidget*>(ui->CBX_unit),
                       static_cast<QWidget*>(ui->label_upAxis), static_cast<QWidget*>(ui->CBX_upAxis)})
        w->setEnabled(scaled);
}

// Reads the boxes whether or not they are enabled. A naming index out of range keeps the default
// of ExportOptions, and an empty selection in the other two boxes counts as centimetres and Y up.
ExportOptions ExportFileDialog::exportOptions() const
{
    ExportOptions options;
    const int naming = ui->CBX_naming->currentIndex();
    if (naming >= 0 && naming < SkeletonNamingCount)
        options.naming = static_cast<SkeletonNaming>(naming);
    options.centimetres = ui->CBX_unit->currentIndex() != 1;
    options.yUp = ui->CBX_upAxis->currentIndex() != 1;
    return options;
}

void ExportFileDialog::onBipedSuffixStateChanged(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    m_addBipedSuffix = state == Qt::Checked;
    ui->LBL_mainFileSuffix->setText(m_addBipedSuffix ? QStringLiteral("_biped.bvh") : QStringLiteral(".bvh"));
}

void ExportFileDialog::onExistFilePolicyIdxChanged(int index)
{
    // 0 renames the new file, 2 asks before overwriting, and 1 goes on with the path as it is.
    m_existFilePolicy = index;
    if (index == 0)
        ui->CBX_existFilePolicy->setToolTip(tr("例如：已存在文件Actor.bvh，则自动重命名为Actor_1.bvh"));
}

// The suffix is added to the previous attempt, so with Actor.bvh and Actor_1.bvh both present the
// result is Actor_1_1.bvh.
QString ExportFileDialog::autoRenameFile(const QString& path)
{
    QString p = path;
    while (QFileInfo::exists(p)) {
        const int dot = p.lastIndexOf('.');
        const int slash = p.lastIndexOf('/');
        // A dot before the last slash belongs to a folder: /a.b/Actor becomes /a.b/Actor_1, not
        // /a_1.b/Actor.
        p = dot > slash ? p.left(dot) + QStringLiteral("_1") + p.mid(dot) : p + QStringLiteral("_1");
    }
    return p;
}

void ExportFileDialog::onSelectDirectory()
{
    QFileDialog chooser(this, tr("选择保存目录"), QStringLiteral("/home"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    filechooser::fitToTexts(chooser);
    if (ModalRunner::run(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    ui->directoryEdit->setText(chooser.selectedFiles().first() + QLatin1Char('/'));
}

// Puts the form back into its state before the click and then shows the message. Serves both an
// export that could not start and one that failed while running.
void ExportFileDialog::refuse(const QString& message)
{
    ui->exportBtn->setEnabled(true);
    ui->progressBar->setValue(0);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kinovara"), message, QMessageBox::Ok, this);
    ModalRunner::run(box);
}

// Checks the name, settles the path, prepares the driver and starts it. The button is disabled
// first to keep out a second click, so each early return has to enable it again, directly or
// through refuse(). After a successful start it stays disabled until the driver reports the end or
// the user cancels.
void ExportFileDialog::onExportBtnClicked()
{
    ui->exportBtn->setEnabled(false);
    const QString folder = ui->directoryEdit->text();
    const QString name = ui->newNameEdit->text();
    if (folder.isEmpty() || name.isEmpty()) {
        ui->exportBtn->setEnabled(true);
        return;
    }
    QString path = folder + name + extension();
    if (m_existFilePolicy == 0) {
        path = autoRenameFile(path);
    } else if (m_existFilePolicy == 2 && QFileInfo::exists(path)) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Kinovara"), tr("覆盖同名文件？"),
                        QMessageBox::Yes | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(tr("覆盖"));
        box.button(QMessageBox::Cancel)->setText(tr("取消"));
        box.setWindowIcon(QIcon(resourcePath(WindowIconPath)));
        box.setStyleSheet(QStringLiteral("QPushButton {font-size:12px; width:50px; height:20px; }"));
        if (ModalRunner::run(box) != QMessageBox::Yes) {
            ui->exportBtn->setEnabled(true);
            return;
        }
    }
    // The source: the row's take, selected again now with its current replay offset.
    if (!m_exporter || !m_replay || m_takePath.isEmpty() || !m_replay->findReplayActor(m_takePath.toStdString())) {
        refuse(tr("该文件未加载，请先将其加入播放列表再导出"));
        return;
    }
    // The selection comes before exportSource() is fetched below, so that the driver gets this
    // take and not the one played last.
    m_replay->setCurrentAnimation(m_takePath.toStdString());
    m_exporter->setExportSource(&m_replay->exportSource());
    m_exporter->setExportTarget(m_exportType, path.toUtf8().toStdString());
    m_exporter->setExportOptions(exportOptions());
    m_exporter->setTakeName(QFileInfo(m_takePath).completeBaseName().toStdString());
    const TakeMarks marks = HFileBufferInputStream::readAnimationDetail(m_takePath).marks;
    // A take without a recorded start time is passed as -1.
    m_exporter->setTakeStart(marks.hasStartTime ? marks.firstFrameUtcMs : -1, takemarks::takeFrameRate());

    // A range typed in the frame fields (Export may be clicked before their typing is finished).
    for (QLineEdit* frames : {ui->LE_StartFrame, ui->LE_EndFrame, ui->LE_TotalFrame})
        if (frames->isModified())
            applyTypedFrames(frames);
    // The range is chosen in this order: typed frames, the whole take, the timeline's range. The
    // timeline is read again here because its range may have moved since setTakeDuration() filled
    // the fields.
    double begin = 0.0, end = m_takeDuration;
    if (m_typedRange) {
        begin = m_beginTime;
        end = m_endTime;
    } else if (!m_isWholeTake && m_timeline) {
        const double k = m_timeline->getKeyFrameRate();
        begin = k > 0.0 ? m_timeline->getRangeStart() / k : 0.0;
        end = k > 0.0 ? m_timeline->getRangeEnd() / k : 0.0;
    }
    if (m_display)
        m_display->displayTime(float(begin));
    ui->progressBar->setValue(0);
    // Cleared before the start, so that a cancel left over from an earlier run does not silence a
    // failure of this one.
    m_cancelling = false;
    m_exportPath = path;
    QString error;
    if (!m_exporter->startExport(begin, end, rate(), &error)) {
        refuse(error);
        return;
    }
    // Reached only after a successful start; a refused one keeps the flag, and the next click
    // still exports the whole take.
    m_isWholeTake = 0;
}

void ExportFileDialog::onSetProgressBarValue(int value)
{
    // With the bar at 40, a value of 35 is dropped. Zero passes, so the bar can be reset.
    if (value <= ui->progressBar->value() && value != 0)
        return;  // the bar only rises while an export runs
    ui->progressBar->setValue(value);
    if (value == 100) {
        // Closing also saves the choices through closeEvent(). The bar and the button are then
        // made ready for the next opening.
        close();
        ui->progressBar->setValue(0);
        ui->exportBtn->setEnabled(true);
    }
}

// Success is tested before the cancel flag: a run that completed although Cancel was pressed has
// written its file, and it is announced.
void ExportFileDialog::onExportFinished(bool ok, const QString& message)
{
    ui->exportBtn->setEnabled(true);
    if (ok) {
        announceExportedFile();
        return;
    }
    ui->progressBar->setValue(0);
    // The user asked for this end, so it is neither logged as a fault nor shown in a message.
    if (m_cancelling) {
        m_cancelling = false;
        return;
    }
    FaultReport fault;
    fault.subject = tr("导出失败，未写入文件");
    fault.reason = message;
    fault.stillWorks = tr("录制文件本身不受影响；同名的旧导出文件保持不变。");
    fault.action = tr("按原因处理（磁盘空间、写入权限、目标文件夹）后重新导出。");
    reportFault(fault);
    refuse(message);
}

void ExportFileDialog::announceExportedFile()
{
    // Where the file went, as an absolute folder: in the main window's status bar and in a notice
    // that offers to open the folder (shown without waiting; the dialog has closed by now).
    const QFileInfo file(m_exportPath);
    const QString folder = file.absolutePath();
    const QString text = tr("已导出 %1 到 %2").arg(file.fileName(), QDir::toNativeSeparators(folder));
    const GlobalContext* context = GlobalContext::existingInstance();
    if (QStatusBar* bar = context ? context->getStatusBar() : nullptr)
        bar->showMessage(text);
    // Keeps at most one notice open. The pointer is a QPointer, which turns null when a closed
    // notice deletes itself, so deleting through it here is harmless.
    delete m_exportedNotice;
    m_exportedNotice = new QMessageBox(QMessageBox::Information, QStringLiteral("Kinovara"),
                                       tr("已导出 %1。").arg(file.fileName()), QMessageBox::Ok,
                                       parentWidget() ? parentWidget() : this);
    m_exportedNotice->setAttribute(Qt::WA_DeleteOnClose);
    m_exportedNotice->setInformativeText(tr("文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    m_exportedNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* open = m_exportedNotice->addButton(tr("打开文件夹"), QMessageBox::ActionRole);
    // The folder is captured by value, since the notice stays open after this method has returned.
    connect(open, &QPushButton::clicked, this, [folder] { openFolderInDesktop(folder); });
    m_exportedNotice->open();
    emit sigExported(m_exportPath);
}

void ExportFileDialog::onCancelBtnClicked()
{
    if (m_exporter && m_exporter->isExporting()) {
        // Set before the driver is told to stop, so that onExportFinished() already finds it when
        // the result of the stopped run arrives.
        m_cancelling = true;
        m_exporter->cancelExport();
    }
    ui->exportBtn->setEnabled(true);
    ui->progressBar->setValue(0);
    close();
}

bool ExportFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->newNameEdit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, ui->newNameEdit, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

// Loads the saved choices into the form before the base class handles the event. A stored policy
// outside 0 to 2 falls back to renaming, which overwrites nothing.
void ExportFileDialog::showEvent(QShowEvent* event)
{
    const auto settings = ConfigWriteSession::openForReading();
    m_existFilePolicy = settings->value(QStringLiteral("ExportFileDlg/ExistFilePolicy"), 0).toInt();
    m_addBipedSuffix = settings->value(QStringLiteral("ExportFileDlg/BipedSuffix"), true).toBool();
    if (m_existFilePolicy < 0 || m_existFilePolicy > 2)
        m_existFilePolicy = 0;
    ui->CBX_existFilePolicy->setCurrentIndex(m_existFilePolicy);
    ui->CBX_bipedSuffix->setChecked(m_addBipedSuffix);
    loadExportOptions(*settings);
    QDialog::showEvent(event);
}

void ExportFileDialog::loadExportOptions(const QSettings& settings)
{
    SkeletonNaming naming = SkeletonNaming::Own;
    const QString key = settings.value(QStringLiteral("ExportFileDlg/Naming"), QStringLiteral("own")).toString();
    if (!skeletonNamingFromKey(key.toStdString(), naming))
        naming = SkeletonNaming::Own;   // an unknown key: our own names
    // The box entries have to stand in the order of SkeletonNaming, because the value is used as
    // the index here and exportOptions() casts the index back.
    ui->CBX_naming->setCurrentIndex(static_cast<int>(naming));
    const QString unit = settings.value(QStringLiteral("ExportFileDlg/Unit"), QStringLiteral("cm")).toString();
    // Only the exact text "m" selects metres; an unknown or missing value gives centimetres. The
    // up axis below works the same way with "Z".
    ui->CBX_unit->setCurrentIndex(unit == QLatin1String("m") ? 1 : 0);
    const QString up = settings.value(QStringLiteral("ExportFileDlg/UpAxis"), QStringLiteral("Y")).toString();
    ui->CBX_upAxis->setCurrentIndex(up == QLatin1String("Z") ? 1 : 0);
    updateOptionControls();
}

// Writes the same keys and texts that showEvent() and loadExportOptions() read, so a change to one
// side needs the other. A failed commit is only logged, and the dialog closes all the same.
void ExportFileDialog::closeEvent(QCloseEvent* event)
{
    ConfigWriteSession settings;
    settings.setValue(QStringLiteral("ExportFileDlg/ExistFilePolicy"), m_existFilePolicy);
    settings.setValue(QStringLiteral("ExportFileDlg/BipedSuffix"), m_addBipedSuffix);
    const ExportOptions options = exportOptions();
    settings.setValue(QStringLiteral("ExportFileDlg/Naming"), QString::fromLatin1(skeletonNamingKey(options.naming)));
    settings.setValue(QStringLiteral("ExportFileDlg/Unit"), options.centimetres ? QStringLiteral("cm") : QStringLiteral("m"));
    settings.setValue(QStringLiteral("ExportFileDlg/UpAxis"), options.yUp ? QStringLiteral("Y") : QStringLiteral("Z"));
    QString error;
    if (!settings.commit(&error))
        qWarning() << "export dialog:" << error;
    QDialog::closeEvent(event);
}
