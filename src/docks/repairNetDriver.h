#pragma once
// The capture environment check ("运行环境检测"): one row per check of what live capture needs on
// Linux (the packet-capture library, the capture permission, each bound adapter present, up and
// openable), with pass or fail, the reason and how to fix a failure: the exact command, which a
// button copies, or where in the program to bind an adapter. "重新检测" runs the checks again.
// The dialog never runs a command itself.
//
// A dialog of the window that opens it (kept above it; Escape closes it); deletes itself when
// closed; the caller shows it. A run that takes its data from the simulated router or a capture
// file uses no adapter: the report says that nothing is needed for it. GUI thread.

#include "devices/net/EnvironmentCheck.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class repairNetDriver;
}

class repairNetDriver : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColResult, ColItem, ColReason, ColFix, ColCopy, ColumnCount };

    using FactsSource = std::function<CaptureEnvironmentFacts()>;

    // Checks this machine, the program's adapter file and the running executable.
    explicit repairNetDriver(QWidget* parent = nullptr);
    // For tests: the facts come from the given source.
    explicit repairNetDriver(FactsSource facts, QWidget* parent = nullptr);
    ~repairNetDriver() override;

    const std::vector<EnvironmentCheckRow>& rows() const { return m_rows; }

public slots:
    void recheck();

private:
    std::unique_ptr<Ui::repairNetDriver> ui;
    FactsSource m_facts;
    std::vector<EnvironmentCheckRow> m_rows;
};
