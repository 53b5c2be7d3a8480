/*
 * Collects facts about the capture environment, has them judged and shows one table row per
 * result. The facts come through m_facts, a function that by default asks the running program and
 * that a caller can replace. recheck is the single path from facts to table: it refills m_rows,
 * rebuilds the rows and sets the summary, once at the end of construction and again for each click
 * on the recheck button.
 */
#include "docks/repairNetDriver.h"

#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/llnetcardmonitor.h"

#include "ui_repairNetDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QTableWidgetItem>

namespace {

CaptureEnvironmentFacts programFacts()
{
    // Without a monitor the default file path is used and adaptersInUse is true; with one, both
    // come from the monitor.
    llnetcardmonitor* monitor = GlobalContext::instance()->getLlnetcardmonitor();
    const QString adapterFile =
        monitor ? monitor->adapterConfigPath() : resourcePath(QStringLiteral("/Resources/netcardconfig.json"));
    CaptureEnvironmentFacts facts = gatherCaptureEnvironment(adapterFile, QCoreApplication::applicationFilePath());
    facts.adaptersInUse = !monitor || monitor->usesAdapterFile();
    return facts;
}

}  // namespace

repairNetDriver::repairNetDriver(QWidget* parent) : repairNetDriver(programFacts, parent) {}

repairNetDriver::repairNetDriver(FactsSource facts, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::repairNetDriver>()), m_facts(std::move(facts))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->TW_checks->setColumnCount(ColumnCount);
    ui->TW_checks->setHorizontalHeaderLabels({tr("结果"), tr("检测项"), tr("原因"), tr("修复方法"), QString()});
    // The reasons and the fixes share the room left by the short columns and wrap onto as many
    // lines as they need; each row is as high as its texts.
    ui->TW_checks->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call above sets the mode of every column, so these two exceptions must follow it, and
    // the columns must already exist.
    ui->TW_checks->horizontalHeader()->setSectionResizeMode(ColReason, QHeaderView::Stretch);
    ui->TW_checks->horizontalHeader()->setSectionResizeMode(ColFix, QHeaderView::Stretch);
    ui->TW_checks->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->TW_checks->setWordWrap(true);
    connect(ui->PB_recheck, &QPushButton::clicked, this, &repairNetDriver::recheck);
    connect(ui->PB_close, &QPushButton::clicked, this, &QWidget::close);
    recheck();
}

repairNetDriver::~repairNetDriver() = default;

void repairNetDriver::recheck()
{
    // An empty function would throw when called, so default facts stand in for it.
    m_rows = evaluateCaptureEnvironment(m_facts ? m_facts() : CaptureEnvironmentFacts());
    // Dropping all rows also deletes their items and copy buttons, so repeated checks do not pile
    // up.
    ui->TW_checks->setRowCount(0);
    for (const EnvironmentCheckRow& r : m_rows) {
        const int row = ui->TW_checks->rowCount();
        ui->TW_checks->insertRow(row);
        auto cell = [this, row](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            // Leaves out the editable flag, so texts can be selected but not changed.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            ui->TW_checks->setItem(row, column, item);
            return item;
        };
        cell(ColResult, r.pass ? tr("通过") : tr("未通过"))->setForeground(r.pass ? QColor(0, 128, 0) : QColor(255, 0, 0));
        cell(ColItem, r.item);
        cell(ColReason, r.reason);
        cell(ColFix, r.remedy());
        if (!r.command.isEmpty()) {
            auto* copy = new QPushButton(tr("复制"), ui->TW_checks);
            copy->setObjectName(QStringLiteral("PB_copy%1").arg(row));
            // The click handler keeps its own copy, because r belongs to m_rows, which the next
            // recheck replaces.
            const QString command = r.command;
            connect(copy, &QPushButton::clicked, this, [command] { QApplication::clipboard()->setText(command); });
            ui->TW_checks->setCellWidget(row, ColCopy, copy);
        }
    }
    ui->LB_summary->setText(allChecksPass(m_rows)
                                ? tr("实时采集所需的运行环境全部就绪。Linux 下无需安装驱动或设置防火墙。")
                                : tr("以下检测项未通过：请按“修复方法”一栏处理（其中的命令请在终端运行，本程序不会自行执行），"
                                     "然后重新检测。"));
}
