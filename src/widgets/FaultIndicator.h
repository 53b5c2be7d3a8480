#pragma once
// The status bar's fault indicator: a small button showing how many faults the fault log holds,
// lit while some have not been looked at. A click opens the fault list (and marks them seen). A
// fault that stops work (FaultReport::blocking) is also said in one notice window beside the main
// window: never modal, never more than one (a later such fault, or the same one again, updates the
// open notice and its count), so that faults reported without a user (remote control, triggers)
// never stack windows or wait for an answer. GUI thread only.

#include <QPointer>
#include <QString>
#include <QToolButton>

class FaultListDialog;
class FaultLog;
class QMessageBox;

class FaultIndicator : public QToolButton
{
    Q_OBJECT
public:
    /// Shows the faults of `log` (not owned; may go before the indicator).
    explicit FaultIndicator(FaultLog* log, QWidget* parent = nullptr);

    bool isLit() const { return m_lit; }
    /// The list, once opened (null before).
    FaultListDialog* listDialog() const;
    /// The notice of faults that stop work while it is open (null otherwise).
    QMessageBox* notice() const;

public slots:
    /// Opens (or raises) the fault list; the faults count as seen.
    void showList();

private slots:
    void onChanged();
    void onFaultAdded(int index);

private:
    /// Says the blocking fault listed at `index` in the notice (opened when it is not).
    void showNotice(int index);

    QPointer<FaultLog> m_log;
    QPointer<QMessageBox> m_notice;
    QString m_noticeKey;  // the fault the notice shows
    QPointer<FaultListDialog> m_list;
    bool m_lit = false;
};
