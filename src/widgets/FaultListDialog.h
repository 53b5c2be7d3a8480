#pragma once
// The list of runtime faults (time, what failed, the reason in the system's words, what still
// works, what to do), one row per fault of the fault log, newest last, with how often it came
// again and, greyed, when it ended; the chosen row's texts stand whole below the list. Clear
// empties the list (the run log keeps the faults). Not modal: it stays open
// beside the window and adds rows as faults arrive. GUI thread only.

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class FaultListDialog;
}
class FaultLog;
class QTreeWidget;
class QTreeWidgetItem;
struct FaultReport;

class FaultListDialog : public QDialog
{
    Q_OBJECT
public:
    /// Lists the faults of `log` (not owned; may go before the dialog).
    explicit FaultListDialog(FaultLog* log, QWidget* parent = nullptr);
    ~FaultListDialog() override;

    QTreeWidget* tree() const;
    /// The row's texts, column by column, joined by " | " (tests, screen readers).
    QString rowText(int row) const;

public slots:
    /// Builds the rows again from the log.
    void refresh();
    /// Forgets the listed faults (the Clear button).
    void clearList();

private slots:
    void showDetail(QTreeWidgetItem* row);

private:
    void addRow(const FaultReport& fault);

    std::unique_ptr<Ui::FaultListDialog> ui;
    QPointer<FaultLog> m_log;
};
