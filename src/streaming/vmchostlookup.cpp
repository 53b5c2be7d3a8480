/*
 * Resolves the Pending entries of the sender's target list through QHostInfo's asynchronous
 * lookups. start() cancels what is outstanding and issues one lookup per Pending entry; answer()
 * then writes each result into a fresh copy of the sender's settings and applies that copy. The
 * generation number and the targets text captured with each lookup decide whether a late answer
 * still counts.
 */
#include "streaming/vmchostlookup.h"

#include "core/FaultLog.h"
#include "streaming/vmcsender.h"

#include <QCoreApplication>
#include <QHostInfo>

VmcHostLookup::VmcHostLookup(VmcSender& sender, QObject* parent) : QObject(parent), m_sender(sender) {}

VmcHostLookup::~VmcHostLookup()
{
    for (int id : m_lookupIds)
        QHostInfo::abortHostLookup(id);
}

void VmcHostLookup::start()
{
    for (int id : m_lookupIds)
        QHostInfo::abortHostLookup(id);
    m_lookupIds.clear();
    // An answer of an earlier start() that still arrives fails the generation test, so it cannot
    // lower the new m_pending.
    ++m_generation;
    m_pending = 0;
    const VmcSettings settings = m_sender.settings();
    for (std::size_t i = 0; i < settings.targets.size(); ++i) {
        if (settings.targets[i].error != VmcTargetError::Pending)
            continue;
        const int generation = m_generation;
        const QString text = settings.targetsText;
        const int place = int(i);
        // Counted before the lookup is issued, so no answer can come ahead of its count.
        ++m_pending;
        m_lookupIds.push_back(QHostInfo::lookupHost(
            settings.targets[i].host, this, [this, generation, text, place](const QHostInfo& info) {
                if (generation == m_generation)
                    answer(text, place, info);
            }));
    }
    // With nothing to look up, settled() is emitted from inside start() itself.
    if (m_pending == 0)
        emit settled();
}

void VmcHostLookup::answer(const QString& targetsText, int place, const QHostInfo& info)
{
    // Read again for each answer: a copy kept since start() would undo the addresses filled in by
    // other answers.
    VmcSettings settings = m_sender.settings();
    if (settings.targetsText == targetsText && std::size_t(place) < settings.targets.size()) {
        VmcTargetEntry& entry = settings.targets[std::size_t(place)];
        VmcTargetError error = VmcTargetError::None;
        const QHostAddress address = vmcAddressOf(info, &error);
        entry.error = error;
        entry.target.address = address;
        m_sender.apply(settings);
        if (error != VmcTargetError::None) {
            qWarning("VMC: target %d \"%s\" of Targets refused (%s); nothing is sent to it, the other targets "
                     "keep their actors",
                     place + 1, qUtf8Printable(entry.text), vmcTargetErrorText(error));
            FaultReport fault;
            fault.key = QStringLiteral("vmc:host:%1:%2").arg(place).arg(entry.text);
            fault.subject = QCoreApplication::translate("VmcHostLookup", "VMC 目标 %1（第 %2 个演员）无法送达")
                                .arg(entry.text)
                                .arg(place + 1);
            fault.reason = error == VmcTargetError::NoIpv4
                               ? QCoreApplication::translate("VmcHostLookup", "该主机没有 IPv4 地址")
                               : QCoreApplication::translate("VmcHostLookup", "主机名无法解析：%1").arg(info.errorString());
            fault.stillWorks = QCoreApplication::translate(
                "VmcHostLookup", "该目标仍保存在设置中；其他目标照常接收各自的演员。");
            fault.action = QCoreApplication::translate(
                "VmcHostLookup", "检查主机名和网络，或在“选项 → VMC 输出”中改写为 IP 地址，然后应用。");
            reportFault(fault);
        } else {
            reportFaultEnded(QStringLiteral("vmc:host:%1:").arg(place));
        }
    }
    // An answer discarded because the text changed is counted down too, otherwise settled() would
    // never come.
    if (m_pending > 0 && --m_pending == 0)
        emit settled();
}
