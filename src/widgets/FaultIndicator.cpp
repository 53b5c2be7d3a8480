/*
 * Turns the fault log's signals into a button state and, for blocking faults, one notice window.
 * Each change recomputes count, colour and tooltip from the log, while an added or repeated fault
 * goes on to the notice by its index. A click opens the list and then acknowledges the faults. The
 * log, notice and list are held through QPointer, so each reads as null once it is destroyed.
 */
#include "widgets/FaultIndicator.h"

#include "core/FaultLog.h"
#include "widgets/FaultListDialog.h"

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
        // The notice counts the repeats of the fault it shows.
        connect(log, &FaultLog::repeated, this, [this](int index) {
            // A closed notice stays closed on a repeat, and a repeat of some other fault does not
            // replace the text.
            if (m_notice && m_log && m_log->faults()[std::size_t(index)].effectiveKey() == m_noticeKey)
                showNotice(index);
        });
    }
    // No signal has arrived yet, so the first state is read here; faults already logged show at
    // once.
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
    // showNotice indexes the log without a test, so the range is settled here.
    if (!m_log || index < 0 || index >= int(m_log->faults().size()))
        return;
    if (m_log->faults()[std::size_t(index)].blocking)
        showNotice(index);
}

QMessageBox* FaultIndicator::notice() const
{
    return m_notice;
}

void FaultIndicator::showNotice(int index)
{
    const FaultReport& fault = m_log->faults()[std::size_t(index)];
    m_noticeKey = fault.effectiveKey();
    // A null pointer means that no notice was opened yet or that the last one deleted itself on
    // close; only then is a new one built. Otherwise the texts are replaced in place.
    const bool opened = !m_notice;
    if (opened) {
        m_notice = new QMessageBox(QMessageBox::Warning, tr("故障"), QString(), QMessageBox::Ok, window());
        m_notice->setObjectName(QStringLiteral("faultNotice"));
        m_notice->setWindowModality(Qt::NonModal);
        m_notice->setAttribute(Qt::WA_DeleteOnClose);
        m_notice->setButtonText(QMessageBox::Ok, tr("确定"));
    }
    QString text = fault.subject;
    if (fault.repeats > 0)
        text += QLatin1Char(' ') + tr("（又出现 %1 次）").arg(fault.repeats);
    m_notice->setText(text);
    m_notice->setInformativeText(fault.reason + QLatin1Char('\n') + fault.action);
    if (opened)
        m_notice->show();  // not raised again: it never takes the focus from the user's work
}

void FaultIndicator::showList()
{
    if (!m_list) {
        m_list = new FaultListDialog(m_log, window());
        // Closing only hides the list, so m_list stays valid and the next click reuses the same
        // dialog.
        m_list->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_list->refresh();
    m_list->show();
    m_list->raise();
    m_list->activateWindow();
    if (m_log)
        m_log->acknowledge();
}
