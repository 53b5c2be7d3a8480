/*
 * Gathers the ticked takes, a format and a target file into a request and runs the scene export on
 * a worker thread. The worker gets a copy of the request and posts log lines, progress and the
 * result back to the GUI thread, where finish() ends the run. The thread must be joined before it
 * is replaced or the dialog goes, so starting, closing and destroying all pass through
 * stopWorker().
 */
#include "docks/SceneExportDialog.h"

#include "export/ExportData.h"
#include "export/cli/SceneTakes.h"
#include "widgets/FileChooser.h"

#include "ui_SceneExportDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidgetItem>

namespace {

// The formats a scene can be written in: shown name, export type.
struct SceneFormat
{
    const char* name;
    int type;
};
// The first entry is the one selected once the box is filled, and it matches the .glb ending of
// the file name proposed in the constructor.
const SceneFormat kSceneFormats[] = {{"glTF 2.0 binary (*.glb)", 9}, {"glTF 2.0 (*.gltf)", 10},
                                     {"FBX binary (*.fbx)", 2},       {"FBX ascii (*.fbx)", 3},
                                     {"C3D(*.c3d)", 8}};

}  // namespace

SceneExportDialog::SceneExportDialog(const std::vector<Take>& listed, const QStringList& chosen, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SceneExportDialog>())
{
    ui->setupUi(this);
    std::vector<RecordingMember> members;
    for (const Take& t : listed)
        members.push_back({t.path, t.hasStart, t.firstFrameUtcMs});
    // A chosen take also ticks the takes that belong to the same recording. Duplicates in this
    // list do no harm, as it is only searched; a chosen path that is not listed ticks nothing.
    QStringList ticked;
    for (const QString& path : chosen)
        for (const RecordingMember& m : members)
            if (m.path == path)
                ticked << takesOfRecording(m, members);
    for (const Take& t : listed) {
        auto* item = new QListWidgetItem(QFileInfo(t.path).fileName(), ui->takesList);
        item->setData(Qt::UserRole, t.path);
        item->setToolTip(QDir::toNativeSeparators(t.path));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(t.path) ? Qt::Checked : Qt::Unchecked);
    }
    for (const SceneFormat& f : kSceneFormats)
        ui->formatBox->addItem(QString::fromLatin1(f.name), f.type);
    if (!chosen.isEmpty()) {
        const QFileInfo first(chosen.front());
        // Choosing /takes/walk.RAW proposes /takes/walk_scene.glb.
        ui->fileEdit->setText(first.absoluteDir().filePath(first.completeBaseName() + QStringLiteral("_scene.glb")));
    }
    // Connected after the box is filled, so filling it does not rewrite the name. Only the last
    // ending is replaced: a.b.glb becomes a.b.fbx.
    connect(ui->formatBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // The file keeps its name with the format's ending.
        const QFileInfo f(ui->fileEdit->text());
        if (!ui->fileEdit->text().isEmpty())
            ui->fileEdit->setText(f.absoluteDir().filePath(f.completeBaseName()
                                                           + exportFileEnding(ui->formatBox->currentData().toInt())));
    });
    connect(ui->browseButton, &QPushButton::clicked, this, &SceneExportDialog::browse);
    connect(ui->exportButton, &QPushButton::clicked, this, &SceneExportDialog::startExport);
    connect(ui->closeButton, &QPushButton::clicked, this, &SceneExportDialog::reject);
}

// Destroying a std::thread that is still joinable ends the program, and the worker uses this
// object until it returns.
SceneExportDialog::~SceneExportDialog()
{
    stopWorker();
}

QStringList SceneExportDialog::checkedTakes() const
{
    QStringList paths;
    for (int i = 0; i < ui->takesList->count(); ++i)
        if (ui->takesList->item(i)->checkState() == Qt::Checked)
            paths << ui->takesList->item(i)->data(Qt::UserRole).toString();
    return paths;
}

void SceneExportDialog::browse()
{
    const int type = ui->formatBox->currentData().toInt();
    const QString path = filechooser::saveFileName(this, windowTitle(), ui->fileEdit->text(),
                                                   QStringLiteral("*") + exportFileEnding(type));
    if (!path.isEmpty())
        ui->fileEdit->setText(path);
}

// False means nothing was started; when the input is at fault the log gives the reason. True means
// only that the worker runs, and the outcome follows with exportFinished.
bool SceneExportDialog::startExport()
{
    if (m_running)
        return false;
    // A finished worker stays joinable until joined, and assigning a new thread over it would end
    // the program. This call also sets m_cancel, so the flag has to be cleared again below.
    stopWorker();
    const int type = ui->formatBox->currentData().toInt();
    QString out = ui->fileEdit->text().trimmed();
    const QString ending = exportFileEnding(type);
    // With .glb chosen, walk.GLB is kept as it is and walk.fbx becomes walk.fbx.glb.
    if (!out.isEmpty() && !out.endsWith(ending, Qt::CaseInsensitive))
        out += ending;
    ui->logView->clear();
    if (checkedTakes().isEmpty()) {
        append(tr("请至少勾选一个录制文件。"));
        return false;
    }
    if (out.isEmpty() || !QFileInfo(QFileInfo(out).absolutePath()).isDir()) {
        append(tr("请选择一个已存在的文件夹中的文件。"));
        return false;
    }
    ui->fileEdit->setText(out);
    SceneTakesRequest request;
    request.takes = checkedTakes();
    request.exportType = type;
    request.out = out;
    request.overlap = ui->overlapBox->isChecked();
    m_running = true;
    m_cancel = false;
    ui->exportButton->setEnabled(false);
    ui->progressBar->setValue(0);
    m_worker = std::thread([this, request] {
        // Handed back queued: the dialog waits for this thread before it goes.
        const bool written = exportSceneTakes(
            request,
            [this](const QString& text) { QMetaObject::invokeMethod(this, [this, text] { append(text); }, Qt::QueuedConnection); },
            [this](int percent) {
                QMetaObject::invokeMethod(this, [this, percent] { ui->progressBar->setValue(percent); },
                                          Qt::QueuedConnection);
            },
            &m_cancel);
        // Posted last, so finish() runs after the log and progress calls posted before it.
        QMetaObject::invokeMethod(this, [this, written] { finish(written); }, Qt::QueuedConnection);
    });
    return true;
}

void SceneExportDialog::append(const QString& text)
{
    ui->logView->appendPlainText(text);
}

void SceneExportDialog::finish(bool written)
{
    m_running = false;
    ui->exportButton->setEnabled(true);
    emit exportFinished(written);
}

// Blocks until the worker has returned. Its calls already posted can still run afterwards if the
// dialog object lives on, and finish() then makes the dialog ready for another export.
void SceneExportDialog::reject()
{
    stopWorker();
    QDialog::reject();
}

void SceneExportDialog::stopWorker()
{
    if (!m_worker.joinable())
        return;
    // Set before the join, which would otherwise wait for the whole export. The join cannot
    // deadlock on the worker's messages, since they are queued and do not wait for the GUI thread.
    m_cancel = true;
    m_worker.join();
}
