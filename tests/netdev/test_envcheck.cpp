/*
 * Tests the environment check as a step from facts to rows: most tests take passingEnvironment(),
 * spoil some of its fields and read the rows that evaluateCaptureEnvironment makes of them. Rows
 * are found by their displayed item text, so a changed label breaks these tests as surely as a
 * changed rule. The remaining tests cover what feeds that step or comes out of it: the facts
 * gathered from files and from the process, the capability parsers, shell quoting, the printed
 * report, and the JSON file that names the bound adapters.
 */
#include "PassingEnvironment.h"

#include "devices/net/AdapterConfigFile.h"
#include "devices/net/EnvironmentCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The result points into the caller's vector and is null when no row has that item. Several tests
// pass the temporary returned by evaluateCaptureEnvironment and dereference the result in the same
// expression, which works because the temporary lives to the end of it; a stored pointer would
// dangle.
const EnvironmentCheckRow* findRow(const std::vector<EnvironmentCheckRow>& rows, const QString& item)
{
    for (const auto& row : rows)
        if (row.item == item)
            return &row;
    return nullptr;
}

}  // namespace

TEST(EnvironmentCheck, AllPassing)
{
    const auto rows = evaluateCaptureEnvironment(passingEnvironment());
    // One row each for the library, the permission and the bound adapters, plus one for the single
    // adapter eth0.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(allChecksPass(rows));
    for (const auto& row : rows)
        EXPECT_TRUE(row.command.isEmpty()) << row.item.toStdString();
    EXPECT_FALSE(formatEnvironmentReport(rows).contains("FAIL"));
}

TEST(EnvironmentCheck, MissingPermissionNamesTheFix)
{
    const QString helper = QStringLiteral("/usr/libexec/kinovara/kinovara-capture-helper");
    // The four facts about the helper vary while the process itself has no capability, so the
    // permission row passes only where the helper exists, has the capability and can be run by
    // this user.
    struct Case
    {
        const char* what;
        bool exists, capable, runnable, listed;
        bool pass;
        QString command;
        // In this table a failing case has either a command or an explaining fix text, not both;
        // this field says that the text is the one expected.
        bool fixWithoutCommand;
    };
    const QString usermod = QStringLiteral("sudo usermod -aG kinovara $USER");
    // The second case is the subtle one: a session takes its groups at login, so a user already
    // listed in the group still can't run the helper. Repeating usermod would change nothing,
    // hence an empty command and a fix in words.
    const std::vector<Case> cases = {
        {"not in the group", true, true, false, false, false, usermod, false},
        {"added, not logged in again", true, true, false, true, false, {}, true},
        {"member of the group", true, true, true, true, true, {}, false},
        {"helper without the capability", true, false, true, false, false, "sudo setcap cap_net_raw+ep " + helper, false},
        {"no helper", false, false, false, false, false, {}, true},
    };
    for (const Case& c : cases) {
        CaptureEnvironmentFacts f = passingEnvironment();
        // Without this the process's own capability would satisfy the permission row and the
        // helper facts would not matter.
        f.capNetRaw = false;
        f.helper.path = helper;
        f.helper.group = QStringLiteral("kinovara");
        f.helper.exists = c.exists;
        f.helper.hasCapNetRaw = c.capable;
        f.helper.runnable = c.runnable;
        f.helper.userListedInGroup = c.listed;
        // Whether the adapter opened is a fact of its own, not derived from the permission, so it
        // is set in step with the expected result. Left false in the passing case, it would fail
        // the adapter row and with it allChecksPass.
        f.adapters[0].openable = c.pass;
        if (!c.pass)
            f.adapters[0].openError = QStringLiteral("You don't have permission to perform this capture on that device");
        const auto rows = evaluateCaptureEnvironment(f);
        const auto* permission = findRow(rows, "抓包权限");
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_NE(permission, nullptr);
        EXPECT_EQ(permission->pass, c.pass) << c.what;
        EXPECT_EQ(allChecksPass(rows), c.pass) << c.what;
        EXPECT_EQ(permission->command, c.command) << c.what;
        EXPECT_EQ(!permission->fix.isEmpty(), c.fixWithoutCommand) << c.what;
        if (!c.pass) {
            // The adapter refused for want of permission has the same fix.
            EXPECT_EQ(findRow(rows, "网卡 eth0")->remedy(), permission->remedy()) << c.what;
            EXPECT_TRUE(formatEnvironmentReport(rows).contains("fix: " + permission->remedy())) << c.what;
        }
    }
    EXPECT_TRUE(findRow(evaluateCaptureEnvironment(passingEnvironment()), "抓包权限")->command.isEmpty());
}

TEST(EnvironmentCheck, ReportPrintedAndRootNeedsNoCapability)
{
    CaptureEnvironmentFacts f = passingEnvironment();
    f.capNetRaw = false;
    f.adapters[0].openable = false;
    f.adapters[0].openError = QStringLiteral("You don't have permission to perform this capture on that device");
    const auto rows = evaluateCaptureEnvironment(f);
    EXPECT_FALSE(allChecksPass(rows));

    // The command-line check prints the same rows and fails.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The result is 1 when a row fails and 0 when all pass, as the second call further down shows.
    EXPECT_EQ(printEnvironmentReport(rows, out), 1);
    // A stream that was written to must be repositioned before it is read. This also flushes the
    // report and moves back to its start, where fread has to begin.
    std::rewind(out);
    char buffer[4096] = {};
    // At most 4095 bytes are read; a longer report would be cut off and the comparison below would
    // fail.
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    // The items are Chinese text, so the printed bytes are decoded with the local encoding before
    // the comparison. The test holds only where that encoding can represent them.
    EXPECT_EQ(QString::fromLocal8Bit(buffer, static_cast<int>(n)), formatEnvironmentReport(rows));
    std::FILE* sink = std::tmpfile();
    EXPECT_EQ(printEnvironmentReport(evaluateCaptureEnvironment(passingEnvironment()), sink), 0);
    std::fclose(sink);

    // Root needs no capability.
    f.root = true;
    // Only the permission row is read, because the adapter in f is still marked as not openable.
    EXPECT_TRUE(findRow(evaluateCaptureEnvironment(f), "抓包权限")->pass);
}

TEST(EnvironmentCheck, FileCapabilityOfTheHelper)
{
    // security.capability as setcap writes it (revision 2: magic, then permitted and inheritable
    // of the low and the high 32 capabilities).
    auto attribute = [](std::uint32_t magic, std::uint32_t permitted) {
        // Twenty bytes are the 4-byte magic and two pairs of 4-byte words. The zero fill leaves
        // the inheritable word and the whole high pair empty.
        QByteArray a(20, '\0');
        // Both words are stored lowest byte first: for permitted = 1 << 13 = 0x2000, i = 1 puts
        // 0x20 into a[5] and the other three bytes stay 0.
        for (int i = 0; i < 4; ++i) {
            a[i] = static_cast<char>((magic >> (8 * i)) & 0xFF);
            a[4 + i] = static_cast<char>((permitted >> (8 * i)) & 0xFF);
        }
        return a;
    };
    // CAP_NET_RAW is capability 13, and the lowest bit of the magic is the effective flag. Both
    // are required: without the flag a started program holds the capability as permitted but not
    // in effect.
    EXPECT_TRUE(fileCapabilityHasNetRaw(attribute(0x02000001u, 1u << 13)));   // cap_net_raw+ep
    EXPECT_FALSE(fileCapabilityHasNetRaw(attribute(0x02000000u, 1u << 13)));  // +p without e
    EXPECT_FALSE(fileCapabilityHasNetRaw(attribute(0x02000001u, 1u << 12)));  // cap_net_admin
    // The magic alone, with the effective flag set but no permitted word after it, must give false
    // without reading past the end. The explicit length is needed because the literal contains
    // zero bytes.
    EXPECT_FALSE(fileCapabilityHasNetRaw(QByteArray("\x01\x00\x00\x02", 4)));
    EXPECT_FALSE(fileCapabilityHasNetRaw({}));

    QTemporaryDir dir;
    EXPECT_FALSE(gatherCaptureHelper(dir.filePath("none")).exists);
    QFile plain(dir.filePath("helper"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The file was just created empty, so it exists but has no capability attribute. Its owning
    // group is filled in all the same.
    const CaptureHelperFacts helper = gatherCaptureHelper(plain.fileName());
    EXPECT_TRUE(helper.exists);
    EXPECT_FALSE(helper.hasCapNetRaw);
    EXPECT_FALSE(helper.group.isEmpty());
}

TEST(EnvironmentCheck, AdapterRows)
{
    struct Case
    {
        bool present, up, openable;
        QString command;
    };
    // Only an adapter that is present but down gets a command. A missing one and one that fails to
    // open for another reason still have to fail with a reason, as checked below.
    const Case cases[] = {
        {false, false, false, {}},
        {true, false, false, "sudo ip link set eth0 up"},
        {true, true, false, {}},  // permitted, an error of another kind: no command applies
    };
    for (const Case& c : cases) {
        CaptureEnvironmentFacts f = passingEnvironment();
        f.adapters[0].present = c.present;
        f.adapters[0].up = c.up;
        f.adapters[0].openable = c.openable;
        f.adapters[0].openError = QStringLiteral("something else");
        const auto rows = evaluateCaptureEnvironment(f);
        const auto* row = findRow(rows, "网卡 eth0");
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->pass);
        EXPECT_FALSE(row->reason.isEmpty());
        EXPECT_EQ(row->command, c.command);
        EXPECT_FALSE(allChecksPass(rows));
    }
}

// A run on the simulated router or a capture file opens no adapter: whatever the permission and the
// adapter file, nothing fails and no adapter is checked; the library is checked as ever.
TEST(EnvironmentCheck, ARunWithoutAdaptersNeedsNoneAndNoPermission)
{
    // Lambdas without captures convert to plain function pointers, which lets each case carry its
    // own change to the facts.
    const struct { const char* name; void (*change)(CaptureEnvironmentFacts&); } cases[] = {
        {"no adapter file", [](CaptureEnvironmentFacts& f) { f.adapterFileExists = false; f.adapters.clear(); }},
        {"no permission", [](CaptureEnvironmentFacts& f) { f.capNetRaw = false; }},
        {"a bound adapter is down", [](CaptureEnvironmentFacts& f) { f.adapters[0].up = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureEnvironmentFacts f = passingEnvironment();
        c.change(f);
        // This first shows that the change really fails a capturing run, so that the pass below
        // can only come from clearing adaptersInUse.
        EXPECT_FALSE(allChecksPass(evaluateCaptureEnvironment(f)));  // a run that captures
        f.adaptersInUse = false;
        const auto rows = evaluateCaptureEnvironment(f);
        EXPECT_TRUE(allChecksPass(rows)) << formatEnvironmentReport(rows).toStdString();
        // The library, permission and bound-adapter rows stay; the row for eth0 is left out
        // altogether.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(findRow(rows, "网卡 eth0"), nullptr);
        // The two rows that don't apply stay in the report as passing, and their reason has to
        // mention the simulated router.
        for (const char* item : {"抓包权限", "已绑定的网卡"})
            EXPECT_TRUE(findRow(rows, item)->reason.contains("模拟路由器")) << item;
    }
    CaptureEnvironmentFacts f = passingEnvironment();
    f.adaptersInUse = false;
    f.pcapVersion.clear();
    EXPECT_FALSE(findRow(evaluateCaptureEnvironment(f), "抓包库")->pass);
}

TEST(EnvironmentCheck, NoBindingFails)
{
    CaptureEnvironmentFacts f = passingEnvironment();
    f.adapters.clear();
    EXPECT_FALSE(findRow(evaluateCaptureEnvironment(f), "已绑定的网卡")->pass);
    // The changes to f add up: the adapter list is still empty here, and stays so when the file is
    // restored below with a read error that must reach the row's reason.
    f.adapterFileExists = false;
    EXPECT_FALSE(allChecksPass(evaluateCaptureEnvironment(f)));
    f.adapterFileExists = true;
    f.adapterFileError = QStringLiteral("not JSON");
    const auto rows = evaluateCaptureEnvironment(f);
    EXPECT_TRUE(findRow(rows, "已绑定的网卡")->reason.contains("not JSON"));
    // Starting afresh makes the missing library version the only thing wrong.
    f = passingEnvironment();
    f.pcapVersion.clear();
    EXPECT_FALSE(findRow(evaluateCaptureEnvironment(f), "抓包库")->pass);
}

TEST(EnvironmentCheck, CommandsQuoteWhatTheShellWouldInterpret)
{
    EXPECT_EQ(shellQuoted("/usr/bin/Kinovara"), "/usr/bin/Kinovara");
    EXPECT_EQ(shellQuoted("/home/a b/Kinovara"), "'/home/a b/Kinovara'");
    // Inside single quotes the shell has no escape, so each embedded quote becomes '\'': close the
    // quotes, add an escaped quote, open them again. The two quotes in this input give two such
    // groups.
    EXPECT_EQ(shellQuoted("x';rm -rf ~;'"), "'x'\\'';rm -rf ~;'\\'''");
    CaptureEnvironmentFacts f = passingEnvironment();
    // The name goes unquoted into the row's item but quoted into the command, which a user pastes
    // into a shell.
    f.adapters[0].name = QStringLiteral("e;reboot");
    f.adapters[0].up = false;
    EXPECT_EQ(findRow(evaluateCaptureEnvironment(f), "网卡 e;reboot")->command, "sudo ip link set 'e;reboot' up");
}

TEST(EnvironmentCheck, CapabilityFromProcStatus)
{
    // The mask is hexadecimal and only the CapEff line counts: 0x2000 is 1 << 13, the bit of
    // CAP_NET_RAW.
    EXPECT_TRUE(statusHasCapNetRaw("Name:\tKinovara\nCapInh:\t0\nCapPrm:\t0000000000002000\nCapEff:\t0000000000002000\n"));
    // Bits 0 to 40 are set, as for a process with every capability, and bit 13 is among them.
    EXPECT_TRUE(statusHasCapNetRaw("CapEff:\t000001ffffffffff\n"));
    // Permitted but not effective doesn't count; the next case, 0x1000, is the neighbouring bit
    // 12.
    EXPECT_FALSE(statusHasCapNetRaw("CapPrm:\t0000000000002000\nCapEff:\t0000000000000000\n"));
    EXPECT_FALSE(statusHasCapNetRaw("CapEff:\t0000000000001000\n"));
    EXPECT_FALSE(statusHasCapNetRaw(""));
}

TEST(EnvironmentCheck, GatheredFactsOfThisProcess)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("netcardconfig.json");
    // The second name contains slashes, so it must not be followed as a path to something that
    // exists.
    ASSERT_TRUE(writeAdapterConfig(file, {"no-such-adapter0", "../../etc"}));
    const CaptureEnvironmentFacts f = gatherCaptureEnvironment(file, "/x/Kinovara");
    EXPECT_FALSE(f.pcapVersion.isEmpty());
    EXPECT_TRUE(f.adapterFileExists);
    ASSERT_EQ(f.adapters.size(), 2u);
    EXPECT_FALSE(f.adapters[0].present);
    EXPECT_FALSE(f.adapters[1].present);  // not an interface name
    // Two absent adapters fail the check whatever permission the test process happens to have.
    EXPECT_FALSE(allChecksPass(evaluateCaptureEnvironment(f)));
}

TEST(AdapterConfigFile, WriteReadAndBrokenFiles)
{
    QTemporaryDir dir;
    // The folder "sub" doesn't exist yet: reading reports a missing file, and the write below has
    // to create the folder.
    const QString file = dir.filePath("sub/netcardconfig.json");
    AdapterConfig missing = readAdapterConfig(file);
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.names.isEmpty());

    ASSERT_TRUE(writeAdapterConfig(file, {"eth0", "wlan0"}));
    AdapterConfig back = readAdapterConfig(file);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.names, (QStringList{"eth0", "wlan0"}));

    struct Case
    {
        QByteArray bytes;
        bool valid;
        QStringList names;
    };
    // Broken JSON, a root that is no object and an "adapters" value that is no list make the file
    // invalid, while a missing key is valid and empty. Single bad entries don't spoil the file: in
    // the long case the disabled wlan0, the name 5 and the bare 7 are skipped, " eth0 " is trimmed
    // and dropped as a duplicate, and eth0 and eth1 remain.
    const Case cases[] = {
        {"{\"adapters\": [", false, {}},
        {"[]", false, {}},
        {"{\"adapters\": \"eth0\"}", false, {}},
        {"{}", true, {}},
        {"{\"adapters\": [{\"name\": \"eth0\"}, {\"name\": \"wlan0\", \"enabled\": false}, {\"name\": \" eth0 \"},"
         " {\"name\": 5}, 7, {\"name\": \"eth1\"}]}",
         true, {"eth0", "eth1"}},
        // A key given twice: the later value holds, also where the earlier one was a list or object.
        {"{\"adapters\": {\"x\": [1]}, \"adapters\": [{\"name\": {}, \"name\": \"eth2\"}]}", true, {"eth2"}},
        {"{\"adapters\": [{\"name\": \"eth0\"}], \"adapters\": 3}", false, {}},
        {"\xEF\xBB\xBF{\"adapters\": [{\"name\": \"eth3\"}]}", true, {"eth3"}},  // byte-order mark
        {"{\"adapters\": [{\"name\": \"eth\xFF\"}]}", false, {}},                   // not UTF-8
        {"{} {}", false, {}},
    };
    for (const Case& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing writes out the buffered bytes before readAdapterConfig opens the file by itself.
        f.close();
        const AdapterConfig config = readAdapterConfig(file);
        EXPECT_TRUE(config.exists);
        EXPECT_EQ(config.valid, c.valid) << c.bytes.toStdString();
        // An error text is present exactly when the file is invalid.
        EXPECT_EQ(config.error.isEmpty(), c.valid);
        EXPECT_EQ(config.names, c.names) << c.bytes.toStdString();
    }

    // A folder in the file's place cannot be replaced; the call says so.
    QString error;
    EXPECT_FALSE(writeAdapterConfig(dir.path(), {"eth0"}, &error));
    EXPECT_FALSE(error.isEmpty());
}
