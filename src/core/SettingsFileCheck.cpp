/*
 * Checks an INI file line by line against a fixed table of rules and, when something has to
 * change, keeps a copy and writes a mended file in its place. checkSettingsFile first turns away
 * paths that are not regular files, then hands each line to checkedLine, which decodes it, follows
 * the current section and returns the bytes to keep. The results gather in one SettingsFileCheck,
 * which settingsFileFault turns into text for the user. A list shared across the program holds the
 * checks made at start.
 */
#include "core/SettingsFileCheck.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "core/FaultLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>

#include <functional>

namespace {

// What a key may hold. Every key the program reads from the settings file is in the table below,
// each with the value used when the file's value is refused; keys outside the table are not read
// by the program and stay as they are.
struct Rule
{
    // In the form "Group/name", as keyIn builds it; ruleFor compares it without regard to letter
    // case.
    const char* key;
    const char* defaultText;
    // Gets the value with outer blanks and one pair of quotes already removed by unquoted.
    std::function<bool(const QString&)> accepts;
};

// Empty text, decimals such as "3.0" and numbers too large for an int all make toInt report
// failure, so they are refused like a number out of range.
bool isWholeNumberIn(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= low && value <= high;
}

// Takes the rate with or without the unit: "60 Hz" loses its last two characters, is trimmed and
// reads as 60. No ok flag is needed, because a failed toInt gives 0, which is not an accepted
// rate.
bool isVmcRate(QString text)
{
    if (text.endsWith(QLatin1String("Hz"), Qt::CaseInsensitive))
        text.chop(2);
    const int value = text.trimmed().toInt();
    return value == 30 || value == 60 || value == 100;
}

// Both bounds are inclusive and are copied into the returned function, so it can outlive this
// call.
std::function<bool(const QString&)> range(int low, int high)
{
    return [low, high](const QString& t) { return isWholeNumberIn(t, low, high); };
}

// A switch: the texts the program writes for one ("true"/"false", "1"/"0"), in any letter case.
bool isSwitch(const QString& t)
{
    for (const char* word : {"true", "false", "1", "0"})
        if (t.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The words are copied into a list that the returned function owns, since the initializer list
// lasts only for the call. Letter case does not matter: "zxy" passes where "ZXY" is listed.
std::function<bool(const QString&)> oneOf(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* w : words)
        list << QString::fromLatin1(w);
    return [list](const QString& t) { return list.contains(t.trimmed(), Qt::CaseInsensitive); };
}

// Free text: names, folders, addresses and lists, which their readers check entry by entry.
bool isAnyText(const QString&)
{
    return true;
}

// The table is built on the first call and lives until the program ends, so pointers to its rows
// stay valid. Each default must pass its own rule, as all do now; otherwise a mended line would be
// refused again at the next start.
const std::vector<Rule>& rules()
{
    const auto port = range(1, 65535);
    // For Remote/TriggerPort, whose default 0 would fail the plain port rule.
    const auto portOrNone = range(0, 65535);
    const auto axisOrder = oneOf({"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"});
    const auto outputChoice = oneOf({"None", "Quat", "Euler"});
    static const std::vector<Rule> table = {
        {"ActorConfig/WaitTime", "3", range(1, 59)},
        {"ExportFileDlg/BipedSuffix", "true", isSwitch},
        {"ExportFileDlg/ExistFilePolicy", "0", range(0, 2)},
        {"ExportFileDlg/Naming", "own", oneOf({"own", "unity", "mixamo", "mannequin"})},
        {"ExportFileDlg/Unit", "cm", oneOf({"cm", "m"})},
        {"ExportFileDlg/UpAxis", "Y", oneOf({"Y", "Z"})},
        {"ExportPath/Animation", "", isAnyText},
        {"ExportRawBasic/AxisOrder", "ZXY", axisOrder},
        {"ExportRawBasic/CoM", "1", isSwitch},
        {"ExportRawBasic/Export", "1", isSwitch},
        {"ExportRawBasic/ExportSuffix", "csv", isAnyText},
        {"ExportRawBasic/Joint52", "Euler", outputChoice},
        {"ExportRawBasic/JointVectorAngle52", "0", isSwitch},
        {"ExportRawBasic/RawAccel", "1", isSwitch},
        {"ExportRawBasic/RawAttitude", "Euler", outputChoice},
        {"ExportRawBasic/RawGyro", "1", isSwitch},
        {"ExportRawBasic/RawLAccel", "1", isSwitch},
        {"ExportRawBasic/RawMag", "1", isSwitch},
        {"ExportRawBasic/Skeleton53", "Euler", outputChoice},
        {"ExportRawBasic/SkeletonCoord53", "0", isSwitch},
        {"ExportRawBasic/TimeStamp", "1", isSwitch},
        {"NetUDP/AddressList", "127.0.0.1:5001", isAnyText},
        {"NetUDP/CalibrateCMDListenAll", "0", isSwitch},
        {"NetUDP/CalibrateCMDPort", "5002", port},
        {"NetUDP/brodcastPort", "5001", port},
        {"NetUDP/isBrodcast", "true", isSwitch},
        {"NetUDP/locationRxIPPort", "5003", port},
        {"NetUDP/locationRxListenAll", "0", isSwitch},
        {"NetUDP/txFrameRate", "100Hz", oneOf({"100Hz", "50Hz", "25Hz"})},
        {"PackageFiles/CSV", "true", isSwitch},
        {"PackageFiles/RAW", "true", isSwitch},
        {"PackageFiles/TRE", "true", isSwitch},
        {"PackageFiles/avi", "true", isSwitch},
        {"PackageZIP/LastPath", "", isAnyText},
        {"PreDefinedUDPTxRule/motionBuilder", "0", isSwitch},
        {"PreDefinedUDPTxRule/ue4", "0", isSwitch},
        {"PreDefinedUDPTxRule/ue4SkeletonTemplate", "0", range(0, 255)},
        {"PreDefinedUDPTxRule/ue4SkeletonTemplateAposeArmAngle", "45", range(0, 180)},
        {"PreDefinedUDPTxRule/unity3D", "0", isSwitch},
        {"PreDefinedUDPTxRule/unity3DSkeletonTemplate", "0", range(0, 255)},
        {"PreDefinedUDPTxRule/unity3DSkeletonTemplateAposeArmAngle", "45", range(0, 180)},
        {"PreDefinedUDPTxRule/unity3DV2", "0", isSwitch},
        {"PreDefinedUDPTxRule/userDef", "0", isSwitch},
        {"RecentTakes/Paths", "", isAnyText},
        {"Remote/CountDown", "0", range(0, 30)},
        {"Remote/Enabled", "false", isSwitch},
        {"Remote/ListenAll", "false", isSwitch},
        {"Remote/Port", "9000", port},
        {"Remote/TriggerPort", "0", portOrNone},
        {"Remote/TriggerTargets", "", isAnyText},
        {"Setting/CaptureMode", "0", range(0, 1)},
        {"Setting/Language", "0", range(0, 2)},
        {"SoftSetting/AutoUpdateSoft", "false", isSwitch},
        {"SoftSetting/LiveSuitNameRule", "1", range(0, 2)},
        {"SoftSetting/SuffixCheck", "false", isSwitch},
        {"SteamVR/autoBoot", "false", isSwitch},
        {"SteamVR/autoBootCmd", "steam://rungameid/250820", isAnyText},
        {"TransUDP/AxisOrder", "ZXY", axisOrder},
        {"TransUDP/BonePos", "false", isSwitch},
        {"TransUDP/QuatGlobal", "false", isSwitch},
        {"TransUDP/QuatRelative", "false", isSwitch},
        {"TransUDP/SkeletonEuler", "false", isSwitch},
        {"TransUDP/SkeletonQuat", "false", isSwitch},
        {"TransUDP/TypeBinary", "true", isSwitch},
        {"TransUDP/TypeString", "false", isSwitch},
        {"TransUDP/rtSensorAccel", "false", isSwitch},
        {"TransUDP/rtSensorEuler", "false", isSwitch},
        {"TransUDP/rtSensorGyro", "false", isSwitch},
        {"TransUDP/rtSensorLAccel", "false", isSwitch},
        {"TransUDP/rtSensorMag", "false", isSwitch},
        {"TransUDP/rtSensorQuat", "false", isSwitch},
        {"VMC/Enabled", "false", isSwitch},
        {"VMC/Rate", "60", isVmcRate},
        {"VMC/Targets", "", isAnyText},
        {"View/MultiSamples", "4", range(0, 8)},
    };
    return table;
}

// Returns null for a key outside the table; checkedLine then keeps the line whatever its value.
const Rule* ruleFor(const QString& key)
{
    for (const Rule& rule : rules())
        if (key.compare(QLatin1String(rule.key), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

// Removes only the outer pair of quotes and leaves escapes inside as they are. The length test
// matters for a lone quote, which is both the first and the last character and must not count as a
// pair.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The line as text: UTF-8, else the local 8-bit encoding (ISO 8859-1 where the local one is
// UTF-8 itself), which reads any bytes; `converted` tells that the second was used.
QString lineText(const QByteArray& line, bool* converted)
{
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(line.constData(), line.size(), &state);
    *converted = state.invalidChars > 0;
    if (!*converted)
        return text;
    QTextCodec* local = QTextCodec::codecForLocale();
    // Trying UTF-8 a second time would fail on the same bytes, whereas ISO 8859-1 maps each byte
    // to one character. The same fallback serves when there is no local codec.
    if (!local || local->mibEnum() == 106)  // 106: UTF-8
        local = QTextCodec::codecForName("ISO-8859-1");
    return local->toUnicode(line);
}

// Tab is the one control character let through. The category also covers U+0080 to U+009F, so a
// line read as ISO 8859-1 with bytes 0x80 to 0x9F is refused here.
bool hasControlCharacters(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
            return true;
    return false;
}

// "Group/name" of a key line in `section` ("name" in [General]).
QString keyIn(const QString& section, const QString& name)
{
    // Keys before the first section header are treated like those in [General]: both get no group
    // prefix.
    return section.isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
               ? name
               : section + QLatin1Char('/') + name;
}

// A dropped line: its number and its key where it has one.
SettingsFileCheck::DroppedLine droppedLine(const QString& text, const QString& section, int lineNumber)
{
    // A line with no "=", or with "=" as its first character, has no key to report, so only its
    // number is given.
    const int equals = text.indexOf(QLatin1Char('='));
    QString name = equals > 0 ? text.left(equals).trimmed() : QString();
    // The name ends up in the fault text, so control characters in it are made visible: in
    // [Remote], a name "Po", U+0001, "rt" is reported as "Remote/Po?rt".
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return {lineNumber, name.isEmpty() ? QString() : keyIn(section, name)};
}

// Checks line `lineNumber` (from 1); returns the line to keep (empty: dropped), updating `section`
// and `check`.
QByteArray checkedLine(const QByteArray& raw, int lineNumber, QString& section, SettingsFileCheck& check)
{
    static const QRegularExpression sectionLine(QStringLiteral("^\\[([A-Za-z0-9_ .%-]+)\\]$"));
    // The name part cannot contain "=", so the line splits at its first "=" and the value may hold
    // more of them.
    static const QRegularExpression keyLine(QStringLiteral("^([A-Za-z0-9_ .%\\\\/-]+)=(.*)$"));
    bool converted = false;
    const QString text = lineText(raw, &converted);
    // Tested before the line is parsed, so a comment or section header holding a control character
    // is dropped too.
    if (hasControlCharacters(text)) {
        check.droppedLines.push_back(droppedLine(text, section, lineNumber));
        return QByteArray();
    }
    // A line in the local 8-bit encoding is kept as UTF-8, the encoding the settings are read in.
    const QByteArray kept = converted ? text.toUtf8() : raw;
    const QString trimmed = text.trimmed();
    // Must come before the key test: ";" and "#" are not allowed in a key name, so comments would
    // otherwise be dropped as unreadable lines.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return kept;
    if (const QRegularExpressionMatch m = sectionLine.match(trimmed); m.hasMatch()) {
        // The caller holds the section between calls, so lines must be passed in file order for
        // later keys to get the right group.
        section = m.captured(1).trimmed();
        return kept;
    }
    const QRegularExpressionMatch m = keyLine.match(trimmed);
    if (!m.hasMatch()) {
        check.droppedLines.push_back(droppedLine(text, section, lineNumber));
        return QByteArray();
    }
    const QString name = m.captured(1).trimmed();
    const QString key = keyIn(section, name);
    if (converted)
        check.convertedKeys << key;
    // Only a key with a rule can be refused. An accepted line goes back as it was, with its own
    // quotes and spacing, not rebuilt from the parsed parts.
    const Rule* rule = ruleFor(key);
    const QString value = unquoted(m.captured(2));
    if (!rule || rule->accepts(value))
        return kept;
    // In [Remote], "Port=70000" parses as a number but exceeds 65535. The refusal records
    // "Remote/Port", "70000" and "9000", and the line becomes "Port=9000", without the group
    // because the section header above still supplies it.
    check.refused.push_back({key, value, QString::fromLatin1(rule->defaultText)});
    return (name + QLatin1Char('=') + QLatin1String(rule->defaultText)).toUtf8();
}

// Whether the file at `path` cannot be used as a settings file at all (No: it can, or it is
// missing). Looked at without opening it: a FIFO is never waited on.
SettingsFileCheck::Unusable unusableKind(const QString& path, QString& detail)
{
    using U = SettingsFileCheck::Unusable;
    const QFileInfo info(path);
    // exists() follows a link to its target, so a link to nothing looks like a missing file. It
    // has to be caught before the plain exists() test, which would report it as usable.
    if (info.isSymLink() && !info.exists()) {
        detail = info.symLinkTarget();
        return U::DanglingLink;
    }
    if (!info.exists())
        return U::No;
    // A link to a folder counts as a folder here as well, since isDir() also looks at the target.
    if (info.isDir())
        return U::Folder;
    if (!info.isFile())
        return U::NotRegular;
    return U::No;
}

// Gives the reason part of the fault text; empty when the file is usable.
QString unusableText(const SettingsFileCheck& check)
{
    using U = SettingsFileCheck::Unusable;
    switch (check.unusable) {
    case U::Folder: return QCoreApplication::translate("SettingsFileCheck", "它是一个文件夹");
    case U::DanglingLink:
        return QCoreApplication::translate("SettingsFileCheck", "它是一个链接，指向不存在的 %1").arg(check.unusableDetail);
    case U::NotRegular: return QCoreApplication::translate("SettingsFileCheck", "它不是普通文件");
    case U::Unreadable: return QCoreApplication::translate("SettingsFileCheck", "无法读取（%1）").arg(check.unusableDetail);
    case U::No: break;
    }
    return QString();
}

// Adding a check may move the elements, so a pointer or iterator into the list must not be kept
// across a later add.
std::vector<SettingsFileCheck> g_atStart;

}  // namespace

// Works in a fixed order: look at the path, read, check each line, copy the old file, then replace
// it. Each failure returns early with what was found so far, so the caller must read unusable,
// error and rewritten to know how far it got.
SettingsFileCheck checkSettingsFile(const QString& path)
{
    SettingsFileCheck check;
    check.file = QFileInfo(path).absoluteFilePath();  // named whole in the fault list
    check.unusable = unusableKind(path, check.unusableDetail);
    if (check.unusable != SettingsFileCheck::Unusable::No)
        return check;
    QFile file(path);
    // A missing file gives an undamaged result and is not created.
    if (!file.exists())
        return check;
    if (!file.open(QIODevice::ReadOnly)) {
        check.unusable = SettingsFileCheck::Unusable::Unreadable;
        check.unusableDetail = file.errorString();
        return check;
    }
    const QByteArray bytes = file.readAll();
    // Closed before the file is replaced below, because Windows can refuse to replace a file that
    // is still open.
    file.close();
    QByteArray mended;
    QString section;
    int lineNumber = 0;
    for (QByteArray line : bytes.split('\n')) {
        // The carriage return is taken off first, or it would count as a control character and
        // each line of a Windows file would be dropped. It is put back line by line, so mixed line
        // endings survive.
        const bool crlf = line.endsWith('\r');
        if (crlf)
            line.chop(1);
        const QByteArray kept = checkedLine(line, ++lineNumber, section, check);
        // An empty result means "dropped" only if the original line had text; blank lines also
        // come back empty and must be kept.
        if (kept.isEmpty() && !line.trimmed().isEmpty())
            continue;
        mended += kept;
        mended += crlf ? "\r\n" : "\n";
    }
    // With nothing to mend the function stops here, so an intact file is neither copied nor
    // written.
    if (!check.damaged())
        return check;
    // Splitting a file that ends in a newline yields one extra empty piece, which gains a newline
    // of its own: "a=1\n" becomes "a=1\n\n". Cutting this back also reduces several blank lines at
    // the end to a single line ending.
    while (mended.endsWith("\n\n"))
        mended.chop(1);
    const QString backup = ConfigWriteSession::freeBackupPath(check.file);
    // The copy comes before any write: without it the refused lines and values would be lost, so a
    // failed copy ends the work with the file unchanged.
    if (!QFile::copy(path, backup)) {
        check.error = QStringLiteral("no copy of the old file could be made at %1").arg(backup);
        return check;
    }
    check.backupPath = backup;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or a short write leaves the old settings in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(mended) != mended.size() || !out.commit()) {
        check.error = out.errorString();
        return check;
    }
    // Set only after the commit succeeded; settingsFileFault relies on it to choose between
    // "rewritten" and the error text.
    check.rewritten = true;
    return check;
}

// Call it only for a check whose damaged() is true: the subject speaks of damage or an unusable
// file in either case, even when no reason was collected.
FaultReport settingsFileFault(const SettingsFileCheck& check)
{
    FaultReport fault;
    fault.key = QStringLiteral("settings:") + check.file;
    fault.subject = QCoreApplication::translate("SettingsFileCheck", "设置文件 %1 有损坏的内容").arg(check.file);
    // An unusable file was never split into lines, so the lists below are empty and the text is
    // complete at this point.
    if (check.unusable != SettingsFileCheck::Unusable::No) {
        fault.subject = QCoreApplication::translate("SettingsFileCheck", "设置文件 %1 无法使用").arg(check.file);
        fault.reason = unusableText(check);
        // Both paths are made absolute before comparing, so a relative path still matches. The
        // main file gets its own text because it names concrete defaults, such as the ports.
        const bool mainFile =
            QFileInfo(ConfigReadWrite::settingsFilePath()).absoluteFilePath() == QFileInfo(check.file).absoluteFilePath();
        fault.stillWorks =
            mainFile ? QCoreApplication::translate("SettingsFileCheck",
                                                   "本次运行使用默认设置（端口 5001–5003，远程控制关闭，录制文件夹为默认文件夹）；"
                                                   "在“选项”中所做的更改不会被保存。")
                     : QCoreApplication::translate("SettingsFileCheck", "本次运行使用该文件各项的默认值；所做的更改不会被保存。");
        fault.action = QCoreApplication::translate("SettingsFileCheck", "删除或改正 %1，然后重新启动程序。").arg(check.file);
        return fault;
    }
    QStringList reasons;
    if (!check.droppedLines.empty()) {
        QStringList lines;
        for (const SettingsFileCheck::DroppedLine& d : check.droppedLines) {
            const QString number = QCoreApplication::translate("SettingsFileCheck", "第 %1 行").arg(d.number);
            lines << (d.key.isEmpty() ? number : number + QStringLiteral(" (") + d.key + QLatin1Char(')'));
        }
        reasons << QCoreApplication::translate("SettingsFileCheck", "无法读取、已删去的行：%1")
                       .arg(lines.join(QStringLiteral(", ")));
    }
    if (!check.convertedKeys.isEmpty())
        reasons << QCoreApplication::translate("SettingsFileCheck", "%1 不是 UTF-8 文本，已按本地编码读取并改写为 UTF-8")
                       .arg(check.convertedKeys.join(QStringLiteral(", ")));
    // The three-argument arg() fills all places in one pass, so a refused value that itself
    // contains "%1" or "%3" is shown as written.
    for (const SettingsFileCheck::Refusal& r : check.refused)
        reasons << QCoreApplication::translate("SettingsFileCheck", "%1 = “%2” 不可用，改用默认值 %3").arg(r.key, r.value, r.defaultText);
    fault.reason = reasons.join(QStringLiteral("; "));
    fault.stillWorks = check.rewritten ? QCoreApplication::translate("SettingsFileCheck", "其余设置照常使用；设置文件已按上述改写。")
                                       : QCoreApplication::translate("SettingsFileCheck", "其余设置照常使用；设置文件未能改写（%1）。").arg(check.error);
    // Chosen apart from the rewrite result: when the copy succeeded but the write failed, the text
    // must still say where the copy is.
    fault.action = check.backupPath.isEmpty() ? QCoreApplication::translate("SettingsFileCheck", "在“选项”中检查上述设置。")
                                              : QCoreApplication::translate("SettingsFileCheck", "原文件已保留为 %1；在“选项”中检查上述设置。").arg(check.backupPath);
    return fault;
}

const std::vector<SettingsFileCheck>& settingsChecksAtStart()
{
    return g_atStart;
}

void addSettingsCheckAtStart(const SettingsFileCheck& check)
{
    g_atStart.push_back(check);
}

// Replaces the whole list, so checks added earlier are gone.
void setSettingsCheckAtStart(const SettingsFileCheck& check)
{
    g_atStart.assign(1, check);
}
