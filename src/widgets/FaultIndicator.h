#pragma once
// The status bar's fault indicator: a small button showing how many faults the fault log holds,
// lit while some have not been looked at. A click opens the fault list (and marks them seen). A
// fault that stops work (FaultReport::blocking) is also said in a modal box, run through
// ModalRunner. GUI thread only.

#include <QPointer>
#include <QToolButton>

class FaultListDialog;
class FaultLog;

class FaultIndicator : public QToolButton
{
    Q_OBJECT
public:
    /// Shows the faults of `log` (not owned; may go before the indicator).
    explicit FaultIndicator(FaultLog* log, QWidget* parent = nullptr);

    bool isLit() const { return m_lit; }
    /// The list, once opened (null before).
    FaultListDialog* listDialog() const;

public slots:
    /// Opens (or raises) the fault list; the faults count as seen.
    void showList();

private slots:
    void onChanged();
    void onFaultAdded(int index);

private:
    QPointer<FaultLog> m_log;
    QPointer<FaultListDialog> m_list;
    bool m_lit = false;
};
