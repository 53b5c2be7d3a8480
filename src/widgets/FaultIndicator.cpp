#include "widgets/FaultIndicator.h"

#include "core/FaultLog.h"
#include "widgets/FaultListDialog.h"
#include "widgets/ModalRunner.h"

#include <QMessageBox>
#include <QStyle>

FaultIndicator::FaultIndicator(FaultLog* log, QWidget* parent) : QToolButton(parent), m_log(log)
{
    setObjectName(QStringLiteral("faultIndicator"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setIconSize(QSize(16, 16));
    connect(this, &QToolButton::clicked, this, &FaultIndicator::showList);
    if (log) {
        connect(log, &FaultLog::changed, this, &FaultIndicator::onChanged);
        connect(log, &FaultLog::faultAdded, this, &FaultIndicator::onFaultAdded);
    }
    onChanged();
}

FaultListDialog* FaultIndicator::listDialog() const
{
    return m_list;
}

void FaultIndicator::onChanged()
{
    const int total = m_log ? int(m_log->faults().size()) : 0;
    const int unseen = m_log ? m_log->unseenCount() : 0;
    m_lit = unseen > 0;
    setText(QString::number(total));
    setEnabled(total > 0);
    // Lit: white on red while there are faults not looked at.
    setStyleSheet(m_lit ? QStringLiteral("QToolButton{color:white;background:#c0392b;border-radius:3px;"
                                         "font-weight:bold;padding:0 4px;}")
                        : QString());
    if (total == 0)
        setToolTip(tr("运行中未出现故障"));
    else if (m_lit && m_log)
        setToolTip(tr("%1 个新故障：%2（点击查看）").arg(unseen).arg(m_log->faults().back().subject));
    else
        setToolTip(tr("%1 个故障（点击查看）").arg(total));
}

void FaultIndicator::onFaultAdded(int index)
{
    if (!m_log || index < 0 || index >= int(m_log->faults().size()))
        return;
    const FaultReport fault = m_log->faults()[std::size_t(index)];
    if (!fault.blocking)
        return;
    QMessageBox box(QMessageBox::Warning, tr("故障"), fault.subject, QMessageBox::Ok, window());
    box.setInformativeText(fault.reason + QLatin1Char('\n') + fault.action);
    box.setButtonText(QMessageBox::Ok, tr("确定"));
    ModalRunner::run(box);
}

void FaultIndicator::showList()
{
    if (!m_list) {
        m_list = new FaultListDialog(m_log, window());
        m_list->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_list->refresh();
    m_list->show();
    m_list->raise();
    m_list->activateWindow();
    if (m_log)
        m_log->acknowledge();
}
