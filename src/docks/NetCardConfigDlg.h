#pragma once
// The adapter binding dialog ("网卡配置"): lists the machine's network adapters (name,
// description, wired or wireless, MAC, IPv4, up) and the adapters bound in the adapter file; the
// user ticks the ones to capture on. OK writes the adapter file atomically and has the card
// monitor reopen its cards at once. A bound adapter that is no longer present stays listed as
// missing (and stays bound while ticked). A missing or unreadable file binds nothing.
//
// When the run captures no adapters (the simulated router, a capture file) the dialog lists the
// monitor's cards read-only. Built without parent; deletes itself when closed; the caller makes
// it modal and shows it. GUI thread.

#include "devices/net/PcapSources.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class llnetcardmonitor;

namespace Ui {
class NetCardConfigDlg;
}

class NetCardConfigDlg : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColName, ColDescription, ColType, ColMac, ColIpv4, ColState, ColumnCount };

    using AdapterLister = std::function<QVector<NetAdapterInfo>(QString* error)>;

    // Uses the program's card monitor, its adapter file and the adapters libpcap lists.
    explicit NetCardConfigDlg(QWidget* parent = nullptr);
    // For tests: the given monitor (may be null), adapter file and adapter list.
    NetCardConfigDlg(llnetcardmonitor* monitor, const QString& adapterFile, AdapterLister lister,
                     QWidget* parent = nullptr);
    ~NetCardConfigDlg() override;

    bool isReadOnly() const { return m_readOnly; }
    // Names of the ticked rows, in row order.
    QStringList checkedAdapters() const;
    // Ticks or clears the row of the adapter; false when it is not listed or the list is read-only.
    bool setAdapterChecked(const QString& name, bool checked);

public slots:
    // Writes the file and reopens the cards; stays open with the reason when it cannot be written.
    void accept() override;

private:
    void populate();
    void addRow(const NetAdapterInfo& adapter, bool present, bool checked);

    std::unique_ptr<Ui::NetCardConfigDlg> ui;
    llnetcardmonitor* m_monitor;
    QString m_adapterFile;
    AdapterLister m_lister;
    bool m_readOnly = false;
};
