/*
 * Both constructors build the same form and the same downloader; they differ in where the
 * installer address comes from. The checking form leaves it unset until the checker's finished
 * signal arrives, while the prompt form receives it ready-made and has no checker at all. From
 * there a click leads to a new folder, the download and slotDownloadFinished, which either names
 * the saved file or opens the way for another try. The outcome is carried by the status label, the
 * enabled state of the download button and m_installer.
 */
#include "shell/CheckUpdateVersion.h"

#include "ui_CheckUpdateVersion.h"

#include "core/MakerAddresses.h"
#include "core/SoftwareVersion.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StyleSheets.h"
#include "shell/CheckManager.h"
#include "shell/DownloadManager.h"

#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QTemporaryDir>

CheckUpdateVersion::CheckUpdateVersion(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CheckUpdateVersion>())
{
    ui->setupUi(this);
    initDialog();
    // Created without a parent, so the destructor has to delete it. It comes after initDialog,
    // which sets the pointer to null.
    m_checker = new CheckManager;
    createDownloader();
    connect(m_checker, &CheckManager::finished, this, &CheckUpdateVersion::slotCheckFinished);
    connect(m_checker, &CheckManager::process, this, &CheckUpdateVersion::slotProcess);
    ui->pushButton->setEnabled(false);
    ui->stackedWidget->setCurrentIndex(0);
    for (QPushButton* b : {ui->pushButton, ui->pushButton_cancel, ui->QTB_switchBeta})
        b->setStyleSheet(PushButtonStyleRadius5);
    auto* menu = new QMenu(ui->QTB_switchBeta);
    connect(menu->addAction(tr("正式版")), &QAction::triggered, this, &CheckUpdateVersion::onOfficialVersion);
    connect(menu->addAction(tr("测试版")), &QAction::triggered, this, &CheckUpdateVersion::onBetaVersion);
    ui->QTB_switchBeta->setMenu(menu);
    // Last, so that the signals are connected and the button is disabled before any answer can
    // come.
    startCheck();
}

// No check runs here: m_checking stays false and m_checker null, so the button depends on the
// address alone.
CheckUpdateVersion::CheckUpdateVersion(const QUrl& installer, const QString& versionText, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CheckUpdateVersion>())
{
    ui->setupUi(this);
    initDialog();
    m_installer = installer;
    ui->label_newVersion->setText(tr("请更新到最新版本：") + versionText);
    createDownloader();
    ui->pushButton->setEnabled(m_installer.isValid());
}

CheckUpdateVersion::~CheckUpdateVersion()
{
    if (m_checker) {
        // The thread is joined before the object goes, and the null pointer marks the prompt form,
        // which has nothing to stop.
        m_checker->stopThread();
        delete m_checker;
        m_checker = nullptr;
    }
    delete m_downloader;
    m_downloader = nullptr;
}

// Call once, before the checker and downloader are created: it clears both pointers and connects
// the two buttons.
void CheckUpdateVersion::initDialog()
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    m_checking = false;
    m_checker = nullptr;
    m_downloader = nullptr;
    ui->progressBar->setRange(0, 100);
    ui->TW_betaVersion->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->TW_betaVersion->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->label_speed->clear();
    connect(ui->pushButton, &QPushButton::clicked, this, &CheckUpdateVersion::slotClickDownload);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &CheckUpdateVersion::slotClickCancel);
}

void CheckUpdateVersion::createDownloader()
{
    m_downloader = new DownloadManager(this);
    connect(m_downloader, &DownloadManager::finished, this, &CheckUpdateVersion::slotDownloadFinished);
    connect(m_downloader, &DownloadManager::dspeed, this, &CheckUpdateVersion::slotDownloadSpeed);
    connect(m_downloader, &DownloadManager::process, this, &CheckUpdateVersion::slotProcess);
}

void CheckUpdateVersion::startCheck()
{
    m_checking = true;
    m_checker->append(MakerAddresses::downloadPage());
}

QString CheckUpdateVersion::statusText() const { return ui->label_newVersion->text(); }
bool CheckUpdateVersion::isDownloadEnabled() const { return ui->pushButton->isEnabled(); }

// With found, version is the newer one. Otherwise it only tells two outcomes apart: 1 means the
// page listed versions but none newer, 0 that nothing could be read.
void CheckUpdateVersion::slotCheckFinished(bool found, uint32_t version)
{
    m_checking = false;
    if (found) {
        const QString text = QString::fromStdString(versionToString(version));
        m_installer = MakerAddresses::installerUrl(text);
        ui->label_newVersion->setText(tr("请更新到最新版本：") + text);
        ui->pushButton->setEnabled(m_installer.isValid());
    } else if (version != 0) {
        ui->pushButton->setEnabled(false);
        ui->label_newVersion->setText(tr("当前已是最新版本。"));
    } else {
        ui->pushButton->setEnabled(false);
        ui->label_newVersion->setText(tr("网络连接失败！"));
    }
}

void CheckUpdateVersion::slotClickDownload()
{
    // The slot is public, so it tests the conditions itself and does not rely on the button being
    // disabled.
    if (m_checking || !m_installer.isValid() || !m_downloader)
        return;
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/Kinovara-update-XXXXXX"));
    if (!folder.isValid()) {
        slotDownloadFinished(false, QString());
        return;
    }
    // Otherwise the folder would be deleted when this function returns, with the download still
    // running.
    folder.setAutoRemove(false);
    m_downloadFolder = folder.path();
    // Disabled before download(), which can emit finished(false) before it returns when the file
    // cannot be opened. The slot then enables the button again, and disabling it afterwards would
    // block the retry.
    ui->pushButton->setEnabled(false);
    m_downloader->download(m_installer, m_downloadFolder);
}

// After a success the button stays disabled. After a failure it is enabled, and the next click
// makes a new folder.
void CheckUpdateVersion::slotDownloadFinished(bool ok, QString path)
{
    m_checking = false;
    if (ok) {
        ui->label_newVersion->setText(tr("下载成功！") + QLatin1Char(' ') + QDir::toNativeSeparators(path));
        return;
    }
    if (!m_downloadFolder.isEmpty())
        QDir().rmdir(m_downloadFolder);  // only when empty: the failed file is already gone
    ui->pushButton->setEnabled(true);
    ui->label_newVersion->setText(tr("下载失败，请尝试重新下载！"));
}

// Serves the checker and the downloader alike, so the bar starts again from low values when a
// download follows a check.
void CheckUpdateVersion::slotProcess(int percent) { ui->progressBar->setValue(percent); }
void CheckUpdateVersion::slotDownloadSpeed(QString text) { ui->label_speed->setText(text); }
void CheckUpdateVersion::slotClickCancel() { reject(); }
void CheckUpdateVersion::onOfficialVersion() { ui->stackedWidget->setCurrentIndex(0); }
void CheckUpdateVersion::onBetaVersion() { ui->stackedWidget->setCurrentIndex(1); }
