/*
 * Runs the report program as soon as a dialog is built and shows its standard output piece by
 * piece as it arrives. The stacked widget starts on page 1 and turns to page 0 with the first
 * output. Program, arguments and chunk count are file-level values shared by the dialogs, so a new
 * program takes effect only for dialogs built after setReportProgram.
 */
#include "shell/systeminfodialog.h"

#include "ui_systeminfodialog.h"

#include "core/tables/ResourcePaths.h"
#include "core/tables/RunFolders.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QPixmap>
#include <QTextCursor>

namespace {

int g_chunks = 0;
QString g_program;
QStringList g_arguments;

}  // namespace

void systeminfodialog::setReportProgram(const QString& program, const QStringList& arguments)
{
    g_program = program;
    g_arguments = arguments;
}

QString systeminfodialog::reportProgram()
{
    return g_program.isEmpty() ? runfolders::current().helpers + QStringLiteral("/kinovara-sysinfo") : g_program;
}

int systeminfodialog::chunkCount()
{
    return g_chunks;
}

systeminfodialog::systeminfodialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::systeminfodialog>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("系统信息"));
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->label->setPixmap(QPixmap(resourcePath(QStringLiteral("/Resources/Images/emptyGlove.png"))));
    connect(ui->PB_OK, &QPushButton::clicked, this, &systeminfodialog::onClose);
    connect(ui->PB_copyTo, &QPushButton::clicked, this, &systeminfodialog::onClickCopy);
    ui->stackedWidget->setCurrentIndex(1);
    ui->GBX_main->setTitle(tr("系统信息"));
    ui->PB_copyTo->setText(tr("复制"));
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &systeminfodialog::onReadSystemProcessOutput);
    m_process.setReadChannel(QProcess::StandardOutput);
    // Stored arguments belong to the stored program, so they are dropped when the default helper
    // runs.
    m_process.start(reportProgram(), g_program.isEmpty() ? QStringList() : g_arguments, QIODevice::ReadOnly);
}

systeminfodialog::~systeminfodialog()
{
    // Must come before the wait: waitForFinished can still deliver output signals, which would run
    // the slot on a dialog being destroyed.
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void systeminfodialog::onReadSystemProcessOutput()
{
    ++g_chunks;
    ui->stackedWidget->setCurrentIndex(0);
    ui->TE_sysInfo->append(QString::fromUtf8(m_process.readAllStandardOutput()));
    ui->TE_sysInfo->moveCursor(QTextCursor::Start);
    // append adds at the end wherever the cursor stands, so this line lands below the report.
    ui->TE_sysInfo->append(QStringLiteral("enter_c:%1").arg(g_chunks));
}

void systeminfodialog::onClickCopy()
{
    QApplication::clipboard()->setText(ui->TE_sysInfo->toPlainText());
}

void systeminfodialog::onClose()
{
    close();
}
