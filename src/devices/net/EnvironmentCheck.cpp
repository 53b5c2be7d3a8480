/*
 * Finds out whether this process can capture on the bound adapters and turns the findings into
 * pass or fail rows with a remedy. gatherCaptureEnvironment() asks the system and fills a
 * structure of plain facts; evaluateCaptureEnvironment() derives the rows from those facts alone,
 * so it can be run on made-up ones. Gathering is not passive: it activates a capture on each bound
 * adapter that is present and up, and may start the capture helper. The rows then go to
 * formatEnvironmentReport() for the text and to allChecksPass() for the exit status.
 */
#include "devices/net/EnvironmentCheck.h"

#include "devices/net/AdapterConfigFile.h"
#include "devices/net/CaptureHelperSource.h"
#include "devices/net/PcapSources.h"

#include "core/MnemonicText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <pcap/pcap.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>

namespace {

// As a mask this is 1 << 13 = 0x2000, used both for a file's capability set and for the process's
// own.
constexpr int CapNetRawBit = 13;

// Linux interface names: at most 15 bytes, no "/" or white space, not "." or "..".
bool isInterfaceName(const QString& name)
{
    // The name becomes part of a /sys path, so a slash or ".." would lead the lookup out of
    // /sys/class/net, and "." would name that folder itself, which exists.
    static const QRegularExpression allowed(QStringLiteral("^[^/\\s]{1,15}$"));
    return allowed.match(name).hasMatch() && name != QLatin1String(".") && name != QLatin1String("..");
}

bool interfaceUp(const QString& name)
{
    QFile flags(QStringLiteral("/sys/class/net/%1/flags").arg(name));
    if (!flags.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    // The file holds a hexadecimal number with its 0x prefix, which base 16 accepts: 0x1003 has
    // bit 0 set and counts as up, 0x1002 does not. The bit is the administrative state, not
    // whether a cable is connected.
    const unsigned value = QString::fromLatin1(flags.readAll()).trimmed().toUInt(&ok, 16);
    return ok && (value & 0x1u) != 0;  // IFF_UP
}

// Opens and activates a capture on the adapter, then closes it again.
bool trialActivation(const QString& name, QString& error)
{
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    const QByteArray device = name.toLocal8Bit();
    pcap_t* handle = pcap_create(device.constData(), errbuf);
    if (!handle) {
        error = QString::fromLocal8Bit(errbuf);
        return false;
    }
    // libpcap takes these settings only before activation. No packet is read here, so small values
    // do.
    pcap_set_snaplen(handle, 256);
    pcap_set_timeout(handle, 10);
    const int status = pcap_activate(handle);
    // Only a negative status is a failure; a positive one is a warning with the capture active.
    // The error text belongs to the handle and has to be copied before pcap_close().
    if (status < 0) {
        const QString detail = QString::fromLocal8Bit(pcap_geterr(handle));
        error = QString::fromLocal8Bit(pcap_statustostr(status));
        if (!detail.isEmpty() && detail != error)
            error += QStringLiteral(": ") + detail;
    }
    pcap_close(handle);
    return status >= 0;
}

// A refused trial tried again through the capture helper, when this user may run it.
bool trialThroughHelper(const QString& name, const CaptureHelperFacts& helper, QString& error)
{
    // On entry, error holds the refusal of the direct trial. It is left untouched when the helper
    // could not help, and replaced only when the helper was tried and failed too.
    if (!isCapturePermissionError(error) || !helper.exists || !helper.runnable || !helper.hasCapNetRaw)
        return false;
    NetAdapterInfo adapter;
    adapter.name = name;
    CaptureHelperSource source(adapter, helper.path);
    QString helperError;
    // The helper's Ready message is the proof looked for here, so no frame is read. A helper that
    // stays silent holds up the check until the answer timeout of open().
    if (source.open(helperError)) {
        source.close();
        return true;
    }
    error = helperError;
    return false;
}

QString readProcStatus()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // An empty text has no CapEff line, so an unreadable status counts as lacking the capability.
    if (!status.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(status.readAll());
}

// The context of the check's texts.
class EnvironmentCheck
{
    Q_DECLARE_TR_FUNCTIONS(EnvironmentCheck)
};

// The menu path of the window that binds adapters, in the user-interface language, the menu's
// mnemonic left out: "设置 → 网卡配置".
QString adapterMenuEntry()
{
    // translate() returns the source text when it finds no entry, so context and text must match
    // the menu's own exactly or the path shows up untranslated.
    const QString menu = withoutMnemonic(QCoreApplication::translate("MotionSimpleClass", "设置(&S)"));
    return menu.trimmed() + QStringLiteral(" → ") + QCoreApplication::translate("MotionSimpleClass", "网卡配置");
}

// The fix of a row that fails for want of a usable bound adapter.
QString bindAdapterFix()
{
    return EnvironmentCheck::tr("在 %1 中绑定可用的网卡").arg(adapterMenuEntry());
}

// A row that this run does not need: it opens no adapter.
EnvironmentCheckRow unusedAdapterRow(const QString& item)
{
    EnvironmentCheckRow row;
    row.item = item;
    // Passes, so that a run without adapters is not failed by allChecksPass().
    row.pass = true;
    row.reason = EnvironmentCheck::tr("本次运行不使用网卡（模拟路由器或抓包文件），无需此项");
    return row;
}

// Whether this process may capture, itself or through the capture helper, and if not the fix.
EnvironmentCheckRow permissionRow(const CaptureEnvironmentFacts& facts)
{
    const CaptureHelperFacts& helper = facts.helper;
    // The group is empty when the helper does not exist or its group ID has no name.
    const QString group = helper.group.isEmpty() ? QStringLiteral("kinovara") : helper.group;
    EnvironmentCheckRow row;
    row.item = EnvironmentCheck::tr("抓包权限");
    row.pass = true;
    if (facts.root) {
        row.reason = EnvironmentCheck::tr("以 root 身份运行");
        return row;
    }
    if (facts.capNetRaw) {
        row.reason = EnvironmentCheck::tr("有效能力集中含有 CAP_NET_RAW");
        return row;
    }
    if (helper.exists && helper.hasCapNetRaw && helper.runnable) {
        row.reason = EnvironmentCheck::tr("通过抓包助手 %1 抓包（它有 CAP_NET_RAW，本用户可以运行它）").arg(helper.path);
        return row;
    }
    row.pass = false;
    // The first obstacle found decides the remedy. A user who is outside the group while the
    // helper also lacks its capability is told of setcap first, and of the group at the next
    // check.
    if (!helper.exists) {
        row.reason = EnvironmentCheck::tr("既不是 root 也没有 CAP_NET_RAW，且没有抓包助手 %1").arg(helper.path);
        row.fix = EnvironmentCheck::tr("重新安装软件包，或以 root 身份运行本程序");
    } else if (!helper.hasCapNetRaw) {
        row.reason = EnvironmentCheck::tr("抓包助手 %1 没有 CAP_NET_RAW").arg(helper.path);
        row.command = QStringLiteral("sudo setcap cap_net_raw+ep %1").arg(shellQuoted(helper.path));
    } else if (helper.userListedInGroup) {
        // Listed in the group database yet unable to run the helper: a session gets its groups at
        // login, so a new membership takes effect only after the next one.
        row.reason = EnvironmentCheck::tr("已加入 %1 组，但本次登录中还不是该组成员，因此不能运行抓包助手").arg(group);
        row.fix = EnvironmentCheck::tr("注销后重新登录，再启动本程序");
    } else {
        row.reason = EnvironmentCheck::tr("只有 %1 组的成员可以运行抓包助手，本用户不是该组成员；加入后请注销并重新登录")
                         .arg(group);
        // $USER stays outside the quoting so that the user's shell expands it.
        row.command = QStringLiteral("sudo usermod -aG %1 $USER").arg(shellQuoted(group));
    }
    return row;
}

// An adapter refused for want of permission though the permission row passes: the fix of the way
// this process would capture without what it has (the capture helper's capability, else the helper).
EnvironmentCheckRow permissionRemedy(CaptureEnvironmentFacts facts)
{
    // Works on its own copy of the facts. With root and CAP_NET_RAW cleared, a usable helper would
    // still make permissionRow() pass and leave no remedy, so its capability is cleared too and
    // the setcap command results. A missing helper or one this user may not run fails there
    // already.
    facts.root = false;
    facts.capNetRaw = false;
    if (facts.helper.runnable && facts.helper.hasCapNetRaw)
        facts.helper.hasCapNetRaw = false;
    return permissionRow(facts);
}

}  // namespace

QString shellQuoted(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+:@,=-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text reopened: it's becomes 'it'\''s'. An empty text does not match the
    // plain pattern and becomes ''.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool fileCapabilityHasNetRaw(const QByteArray& attribute)
{
    // struct vfs_cap_data: magic_etc (revision and the effective flag), then the permitted and
    // inheritable sets of each 32 bits, little-endian.
    if (attribute.size() < 12)
        return false;
    auto le32 = [&](int at) {
        std::uint32_t v = 0;
        // Goes from the highest byte down: 00 20 00 00 gives 0x2000. The cast stops a byte of 0x80
        // or more from being sign-extended.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(attribute[at + i]);
        return v;
    };
    const std::uint32_t magic = le32(0);
    // Without the effective flag the capability is only permitted, and a program has to raise it
    // itself; such a file counts as not having it. Bit 13 lies in the first permitted word, so the
    // words after it are not needed.
    const bool effective = (magic & 0x1u) != 0;
    return effective && (le32(4) & (1u << CapNetRawBit)) != 0;
}

CaptureHelperFacts gatherCaptureHelper(const QString& path)
{
    CaptureHelperFacts helper;
    helper.path = path;
    const QByteArray file = QFile::encodeName(path);
    struct stat info{};
    helper.exists = ::stat(file.constData(), &info) == 0 && S_ISREG(info.st_mode);
    // The remaining facts keep their defaults, and permissionRow() asks for existence before it
    // uses them.
    if (!helper.exists)
        return helper;
    char attribute[64] = {};
    // Returns -1 when the file has no such attribute, which the size check below turns into "no
    // capability".
    const ssize_t size = ::getxattr(file.constData(), "security.capability", attribute, sizeof attribute);
    helper.hasCapNetRaw = size > 0 && fileCapabilityHasNetRaw(QByteArray(attribute, static_cast<int>(size)));
    // access() judges by the real user and group IDs, not the effective ones.
    helper.runnable = ::access(file.constData(), X_OK) == 0;
    // This is membership by the group database, whereas access() above reflects the groups this
    // process really has. The difference between the two lets permissionRow() tell "log in again"
    // from "join the group".
    if (const group* g = ::getgrgid(info.st_gid)) {
        helper.group = QString::fromLocal8Bit(g->gr_name);
        const passwd* user = ::getpwuid(::getuid());
        for (char** member = g->gr_mem; user && member && *member; ++member)
            helper.userListedInGroup = helper.userListedInGroup || std::strcmp(*member, user->pw_name) == 0;
    }
    return helper;
}

bool statusHasCapNetRaw(const QString& procStatusText)
{
    for (const QString& line : procStatusText.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("CapEff:")))
            continue;
        bool ok = false;
        // Skips the 7 characters of "CapEff:" and reads the rest as hexadecimal: 0000000000002000
        // has bit 13 set. The first such line decides.
        const qulonglong caps = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (caps & (1ull << CapNetRawBit)) != 0;
    }
    return false;
}

std::vector<EnvironmentCheckRow> evaluateCaptureEnvironment(const CaptureEnvironmentFacts& facts)
{
    std::vector<EnvironmentCheckRow> rows;

    EnvironmentCheckRow library;
    library.item = EnvironmentCheck::tr("抓包库");
    library.pass = !facts.pcapVersion.isEmpty();
    library.reason = library.pass ? facts.pcapVersion : EnvironmentCheck::tr("libpcap 不可用");
    if (!library.pass)
        library.command = QStringLiteral("sudo apt-get install libpcap0.8");
    rows.push_back(library);

    if (!facts.adaptersInUse) {
        rows.push_back(unusedAdapterRow(EnvironmentCheck::tr("抓包权限")));
        rows.push_back(unusedAdapterRow(EnvironmentCheck::tr("已绑定的网卡")));
        return rows;
    }

    // Kept beyond its own row, because an adapter that cannot be opened repeats its remedy below.
    const EnvironmentCheckRow permission = permissionRow(facts);
    const bool permitted = permission.pass;
    rows.push_back(permission);

    EnvironmentCheckRow binding;
    binding.item = EnvironmentCheck::tr("已绑定的网卡");
    // A missing file is asked about before an unreadable one, and only then an empty list, so the
    // reason names the earliest cause.
    if (!facts.adapterFileExists) {
        binding.reason = EnvironmentCheck::tr("%1 不存在：未绑定任何网卡").arg(facts.adapterFile);
    } else if (!facts.adapterFileError.isEmpty()) {
        binding.reason =
            EnvironmentCheck::tr("无法读取 %1（%2）：未绑定任何网卡").arg(facts.adapterFile, facts.adapterFileError);
    } else if (facts.adapters.empty()) {
        binding.reason = EnvironmentCheck::tr("%1 中没有绑定网卡").arg(facts.adapterFile);
    } else {
        binding.pass = true;
        binding.reason = EnvironmentCheck::tr("%1 中绑定了 %2 个网卡")
                             .arg(facts.adapterFile, QString::number(facts.adapters.size()));
    }
    if (!binding.pass)
        binding.fix = bindAdapterFix();
    rows.push_back(binding);

    for (const CaptureEnvironmentFacts::Adapter& a : facts.adapters) {
        EnvironmentCheckRow row;
        row.item = EnvironmentCheck::tr("网卡 %1").arg(a.name);
        // Same order as the gathering, which tries to open an adapter only when it is present and
        // up; openable says nothing about the other cases.
        if (!a.present) {
            row.reason = EnvironmentCheck::tr("本机上不存在（见 ip -brief link）");
        } else if (!a.up) {
            row.reason = EnvironmentCheck::tr("网卡未启用");
            row.command = QStringLiteral("sudo ip link set %1 up").arg(shellQuoted(a.name));
        } else if (!a.openable) {
            row.reason = EnvironmentCheck::tr("无法打开进行抓包：%1").arg(a.openError);
            // Without permission, the remedy is that of the permission row. When that row passes
            // and the adapter is still refused for permission, its remedy would be empty, so
            // permissionRemedy() supplies one. Other errors get the fallback below.
            if (!permitted || isCapturePermissionError(a.openError)) {
                const EnvironmentCheckRow remedy = permitted ? permissionRemedy(facts) : permission;
                row.command = remedy.command;
                row.fix = remedy.fix;
            }
        } else {
            row.pass = true;
            row.reason = EnvironmentCheck::tr("存在、已启用且可以打开进行抓包");
        }
        // Covers an absent adapter and errors that have nothing to do with permission, so that
        // these rows have a fix as well.
        if (!row.pass && row.command.isEmpty() && row.fix.isEmpty())
            row.fix = bindAdapterFix();
        rows.push_back(row);
    }
    return rows;
}

// An empty list passes.
bool allChecksPass(const std::vector<EnvironmentCheckRow>& rows)
{
    for (const EnvironmentCheckRow& row : rows)
        if (!row.pass)
            return false;
    return true;
}

QString formatEnvironmentReport(const std::vector<EnvironmentCheckRow>& rows)
{
    QString text;
    for (const EnvironmentCheckRow& row : rows) {
        // One arg() call with all three texts replaces the markers in a single pass, so a "%1"
        // inside a reason is not taken for a marker.
        text += QStringLiteral("%1  %2: %3\n").arg(row.pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"), row.item,
                                                  row.reason);
        if (!row.remedy().isEmpty())
            text += QStringLiteral("      fix: %1\n").arg(row.remedy());
    }
    return text;
}

CaptureEnvironmentFacts gatherCaptureEnvironment(const QString& adapterFile, const QString& executablePath)
{
    CaptureEnvironmentFacts facts;
    const char* version = pcap_lib_version();
    facts.pcapVersion = version ? QString::fromLatin1(version) : QString();
    facts.root = ::geteuid() == 0;
    facts.capNetRaw = statusHasCapNetRaw(readProcStatus());
    facts.executablePath = executablePath;
    facts.helper = gatherCaptureHelper(CaptureHelperSource::defaultHelperPath());
    facts.adapterFile = adapterFile;

    const AdapterConfig config = readAdapterConfig(adapterFile);
    facts.adapterFileExists = config.exists;
    // Kept only for a file that exists but is not valid; a missing one is told by
    // adapterFileExists.
    facts.adapterFileError = config.exists && !config.valid ? config.error : QString();
    for (const QString& name : config.names) {
        CaptureEnvironmentFacts::Adapter a;
        a.name = name;
        // The name is checked before it is put into the path.
        a.present = isInterfaceName(name) && QFileInfo::exists(QStringLiteral("/sys/class/net/%1").arg(name));
        a.up = a.present && interfaceUp(name);
        // The helper is tried only after the direct trial has failed, and reads that trial's
        // openError to decide whether it can help. On success through the helper, openError still
        // holds the direct refusal.
        if (a.present && a.up)
            a.openable = trialActivation(name, a.openError) || trialThroughHelper(name, facts.helper, a.openError);
        facts.adapters.push_back(a);
    }
    return facts;
}

int printEnvironmentReport(const std::vector<EnvironmentCheckRow>& rows, std::FILE* out)
{
    const QByteArray text = formatEnvironmentReport(rows).toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out);
    std::fflush(out);
    // Suits a process exit status: 0 when every row passes, else 1.
    return allChecksPass(rows) ? 0 : 1;
}
