#pragma once
// Looks up the host names of the VMC targets without blocking the window: the sender is given the
// targets with every name Pending (nothing goes to that place yet), and each answer that comes
// back (QHostInfo looks names up on its own threads) is handed to the sender in the place the
// entry was written, unless the targets were changed meanwhile. A name that does not resolve (or
// has no IPv4 address) is reported to the fault list; the entry stays in the settings as written
// and the other targets keep their actors. Lives in the GUI thread.

#include <QObject>
#include <QString>

#include <vector>

class QHostInfo;
class VmcSender;

class VmcHostLookup : public QObject
{
    Q_OBJECT
public:
    explicit VmcHostLookup(VmcSender& sender, QObject* parent = nullptr);
    ~VmcHostLookup() override;

    /// Looks up every Pending name of the sender's targets (earlier lookups are dropped).
    void start();
    /// Lookups not answered yet.
    int pendingCount() const { return m_pending; }

signals:
    /// Every lookup of the last start() has been answered.
    void settled();

private:
    void answer(const QString& targetsText, int place, const QHostInfo& info);

    VmcSender& m_sender;
    int m_pending = 0;
    int m_generation = 0;
    std::vector<int> m_lookupIds;
};
