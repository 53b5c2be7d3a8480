/*
 * Keeps a tree of rows in step with the fault log by rebuilding it whole whenever the log says it
 * changed. A rebuild clears the tree, adds a row for each fault and makes the last one current,
 * which in turn fills the detail label through currentItemChanged. The log is held weakly and may
 * be gone, in which case a refresh just leaves the tree empty.
 */
#include "widgets/FaultListDialog.h"

#include "ui_FaultListDialog.h"

#include "core/FaultLog.h"

#include <QHeaderView>
#include <QPushButton>

FaultListDialog::FaultListDialog(FaultLog* log, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FaultListDialog>()), m_log(log)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (QPushButton* close = ui->buttonBox->button(QDialogButtonBox::Close))
        close->setText(tr("关闭"));
    if (QPushButton* clear = ui->buttonBox->button(QDialogButtonBox::Reset)) {
        clear->setText(tr("清除"));
        clear->setToolTip(tr("清空列表（运行日志仍保留这些故障）"));
        connect(clear, &QPushButton::clicked, this, &FaultListDialog::clearList);
    }
    // The Close button has the reject role and so ends up here; Reset has a role of its own and
    // leaves the dialog open.
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
    QHeaderView* header = ui->faultTree->header();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int c = 1; c < ui->faultTree->columnCount(); ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    // The chosen fault's texts whole below the list, where the columns cut them short.
    connect(ui->faultTree, &QTreeWidget::currentItemChanged, this, &FaultListDialog::showDetail);
    if (log)
        connect(log, &FaultLog::changed, this, &FaultListDialog::refresh);
    refresh();
}

// Defined here, where Ui::FaultListDialog is a complete type, as unique_ptr needs that to delete
// it.
FaultListDialog::~FaultListDialog() = default;

QTreeWidget* FaultListDialog::tree() const
{
    return ui->faultTree;
}

void FaultListDialog::refresh()
{
    ui->faultTree->clear();
    if (!m_log)
        return;
    for (const FaultReport& fault : m_log->faults())
        addRow(fault);
    // An empty log asks for item -1, for which topLevelItem returns null, so the label is cleared
    // by hand. With rows present the newest becomes current on each refresh, whatever row was
    // chosen before.
    if (QTreeWidgetItem* newest = ui->faultTree->topLevelItem(ui->faultTree->topLevelItemCount() - 1))
        ui->faultTree->setCurrentItem(newest);
    else
        ui->detailLabel->clear();
    ui->summaryLabel->setText(m_log->faults().empty() ? tr("运行中未出现故障。")
                                                      : tr("运行中出现的故障，每个故障只列出一次。"));
}

void FaultListDialog::addRow(const FaultReport& fault)
{
    QString what = fault.subject;
    if (fault.repeats > 0)
        what += QLatin1Char(' ') + (fault.repeats == 1 ? tr("（又出现一次）") : tr("（又出现 %1 次）").arg(fault.repeats));
    if (fault.ended)
        what += QLatin1Char(' ') + tr("（已于 %1 结束）").arg(fault.endedTime.toString(QStringLiteral("hh:mm:ss")));
    const QStringList texts{fault.time.toString(QStringLiteral("hh:mm:ss")), what, fault.reason, fault.stillWorks,
                            fault.action};
    // Made without a parent; addTopLevelItem below hands the row to the tree, which deletes it on
    // clear.
    auto* row = new QTreeWidgetItem(texts);
    for (int c = 0; c < texts.size(); ++c) {
        row->setToolTip(c, texts[c]);
        if (fault.ended)  // over: drawn as disabled text
            row->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    ui->faultTree->addTopLevelItem(row);
}

void FaultListDialog::clearList()
{
    if (m_log)
        m_log->clear();
    // Called directly so that the rows go even when the log no longer exists.
    refresh();
}

void FaultListDialog::showDetail(QTreeWidgetItem* row)
{
    if (!row) {
        ui->detailLabel->clear();
        return;
    }
    QStringList lines;
    QTreeWidgetItem* header = ui->faultTree->headerItem();
    for (int c = 0; c < row->columnCount(); ++c)
        lines << tr("%1：%2").arg(header->text(c), row->text(c));
    ui->detailLabel->setText(lines.join(QLatin1Char('\n')));
}

QString FaultListDialog::rowText(int row) const
{
    // Null for a row out of range, which becomes an empty string.
    const QTreeWidgetItem* item = ui->faultTree->topLevelItem(row);
    if (!item)
        return QString();
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c)
        texts << item->text(c);
    return texts.join(QStringLiteral(" | "));
}
