/*
 * Turns the ticked boxes and the save path into one packing job and shows how it goes. choices()
 * pairs each box with its file, and both chosenFiles() and updatePackButton() build on it, so the
 * button, the note and the packed list follow the same rule. Ticking a box or picking a path
 * stores the setting and then refreshes the button. The job answers through queued signals:
 * progress moves the bar, and the end of the job either closes the dialog or leaves it open for
 * another try.
 */
#include "docks/PackageFileDlg.h"

#include "ui_PackageFileDlg.h"

#include "core/ConfigWriteSession.h"
#include "core/tables/ResourcePaths.h"
#include "takes/TakeFiles.h"
#include "takes/TakePackager.h"
#include "widgets/FileChooser.h"
#include "widgets/ModalRunner.h"
#include "widgets/TextRoom.h"

#include <QIcon>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {
// The save path's field grows with the path up to this width, then shows the path's beginning.
constexpr int PathFieldWidest = 480;
}  // namespace

PackageFileDlg::PackageFileDlg(const QString& takePath, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PackageFileDlg>()), m_takePath(takePath), m_job(new TakePackJob(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->progressBar_pack->hide();
    ui->lineEdit_savePath->setReadOnly(true);

    const auto settings = ConfigWriteSession::openForReading();
    const int slash = takePath.lastIndexOf('/');
    const QString folder = settings->value(QStringLiteral("PackageZIP/LastPath"), takePath.left(slash)).toString();
    // For /takes/a.RAW with no stored folder, folder is /takes and fileName is /a.RAW; cutting 3
    // characters leaves "/a." and the field shows /takes/a.zip. The cut counts on a three-letter
    // ending.
    const QString fileName = takePath.mid(slash);  // from the last "/" on
    ui->lineEdit_savePath->setText(folder + fileName.left(fileName.size() - 3) + QStringLiteral("zip"));
    textroom::fitNameField(ui->lineEdit_savePath, PathFieldWidest);

    connect(ui->pushButton_browse, &QPushButton::clicked, this, &PackageFileDlg::slotClickBrowse);
    connect(ui->checkBox_raw, &QCheckBox::stateChanged, this, &PackageFileDlg::slotClickCheck_raw);
    connect(ui->checkBox_tre, &QCheckBox::stateChanged, this, &PackageFileDlg::slotClickCheck_tre);
    connect(ui->checkBox_csv, &QCheckBox::stateChanged, this, &PackageFileDlg::slotClickCheck_csv);
    connect(ui->checkBox_avi, &QCheckBox::stateChanged, this, &PackageFileDlg::slotClickCheck_avi);
    connect(ui->pushButton_pack, &QPushButton::clicked, this, &PackageFileDlg::slotClickPackage);
    // Queued, so both slots run from the GUI thread's event loop even when the job emits from its
    // worker; widgets may be touched only there.
    connect(m_job, &TakePackJob::progress, this, &PackageFileDlg::onProgress, Qt::QueuedConnection);
    connect(m_job, &TakePackJob::finished, this, &PackageFileDlg::onFinished, Qt::QueuedConnection);

    // The slots are already connected, so a box whose state changes here also runs its slot, which
    // stores the value again and refreshes the button.
    ui->checkBox_raw->setChecked(settings->value(QStringLiteral("PackageFiles/RAW"), true).toBool());
    ui->checkBox_tre->setChecked(settings->value(QStringLiteral("PackageFiles/TRE"), true).toBool());
    ui->checkBox_csv->setChecked(settings->value(QStringLiteral("PackageFiles/CSV"), true).toBool());
    ui->checkBox_avi->setChecked(settings->value(QStringLiteral("PackageFiles/avi"), true).toBool());
    // Still needed when no box changed state above, because then no slot has set the button and
    // the note.
    updatePackButton();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// forward-declares it.
PackageFileDlg::~PackageFileDlg() = default;

// Built afresh on each call rather than cached, so a take file that vanishes while the dialog is
// open yields an empty entry the next time.
std::vector<PackageFileDlg::Choice> PackageFileDlg::choices() const
{
    std::vector<Choice> list{{ui->checkBox_raw, QFileInfo(m_takePath).isFile() ? m_takePath : QString()}};
    const std::pair<QCheckBox*, const char*> companions[] = {
        {ui->checkBox_tre, "TRE"}, {ui->checkBox_csv, "csv"}, {ui->checkBox_avi, "avi"}};
    for (const auto& c : companions)
        list.push_back({c.first, findCompanionFile(m_takePath, QString::fromLatin1(c.second))});
    return list;
}

QStringList PackageFileDlg::chosenFiles() const
{
    QStringList files;
    for (const Choice& c : choices())
        if (c.box->isChecked() && !c.file.isEmpty())
            files << c.file;
    return files;
}

// A failed write is only logged: the tick still counts in this dialog but is not remembered for
// the next one.
void PackageFileDlg::storeChoice(const char* key, int state)
{
    ConfigWriteSession settings;
    settings.setValue(QString::fromLatin1(key), state == Qt::Checked);
    QString error;
    if (!settings.commit(&error))
        qWarning() << "package dialog:" << error;
    updatePackButton();
}

void PackageFileDlg::slotClickCheck_raw(int state)
{
    storeChoice("PackageFiles/RAW", state);
}

void PackageFileDlg::slotClickCheck_tre(int state)
{
    storeChoice("PackageFiles/TRE", state);
}

void PackageFileDlg::slotClickCheck_csv(int state)
{
    storeChoice("PackageFiles/CSV", state);
}

void PackageFileDlg::slotClickCheck_avi(int state)
{
    storeChoice("PackageFiles/avi", state);
}

// Ready means no job running, a save path set and at least one ticked file present. With RAW
// present and TRE ticked but absent, the note names TRE and the button stays on; with only the
// absent TRE ticked, a second line says there is nothing to pack. While a job runs the button is
// off and only the first kind of note can appear.
void PackageFileDlg::updatePackButton()
{
    QStringList missing;
    bool ticked = false;
    for (const Choice& c : choices()) {
        ticked = ticked || c.box->isChecked();
        if (c.box->isChecked() && c.file.isEmpty())
            missing << c.box->text();
    }
    const bool running = m_job->isRunning();
    const bool noPath = ui->lineEdit_savePath->text().isEmpty();
    const bool ready = !running && !noPath && !chosenFiles().isEmpty();
    QStringList notes;
    if (!missing.isEmpty())
        notes << tr("这个录制文件没有 %1 文件，不会打包。").arg(missing.join(tr("、")));
    if (!running && !ready)
        notes << (noPath ? tr("请选择保存路径。") : !ticked ? tr("请至少勾选一种文件。") : tr("没有可打包的文件。"));
    ui->label_note->setText(notes.join(QLatin1Char('\n')));
    ui->label_note->setVisible(!notes.isEmpty());
    ui->pushButton_pack->setEnabled(ready);
}

void PackageFileDlg::slotClickBrowse()
{
    QFileDialog chooser(this, tr("保存文件"), ui->lineEdit_savePath->text(), QStringLiteral("Zip (*.zip)"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(QStringLiteral("zip"));
    chooser.selectFile(ui->lineEdit_savePath->text());
    filechooser::fitToTexts(chooser);
    if (ModalRunner::run(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString path = chooser.selectedFiles().first();
    ConfigWriteSession settings;
    // Only the folder is kept, D:/out for D:/out/a.zip, and it is stored as soon as the path is
    // picked, whether or not packing follows.
    settings.setValue(QStringLiteral("PackageZIP/LastPath"), path.left(path.lastIndexOf('/')));
    QString error;
    if (!settings.commit(&error))
        qWarning() << "package dialog:" << error;
    ui->lineEdit_savePath->setText(path);
    textroom::fitNameField(ui->lineEdit_savePath, PathFieldWidest);
    updatePackButton();
}

void PackageFileDlg::slotClickPackage()
{
    const QStringList files = chosenFiles();
    if (files.isEmpty() || m_job->isRunning())
        return;
    ui->progressBar_pack->setValue(0);
    ui->progressBar_pack->show();
    // The button goes off only when the job has really started; onFinished() brings it back
    // through updatePackButton().
    if (m_job->start(ui->lineEdit_savePath->text(), files))
        ui->pushButton_pack->setEnabled(false);
}

void PackageFileDlg::onProgress(int percent)
{
    ui->progressBar_pack->setValue(percent);
}

// Success fills the bar and closes the dialog. A failure shows its reason and keeps the dialog
// open, while a cancelled job just resets the bar without a message.
void PackageFileDlg::onFinished(int result, const QString& error)
{
    updatePackButton();
    if (result == int(takepack::Result::Ok)) {
        ui->progressBar_pack->setValue(100);
        accept();
        return;
    }
    ui->progressBar_pack->setValue(0);
    if (result == int(takepack::Result::Failed)) {
        QMessageBox box(QMessageBox::Warning, tr("打包文件"), tr("打包失败：%1").arg(error), QMessageBox::Ok, this);
        ModalRunner::run(box);
    }
}

void PackageFileDlg::reject()
{
    if (m_job->isRunning())
        m_job->cancel();  // the job ends with Cancelled and leaves nothing behind
    QDialog::reject();
}
