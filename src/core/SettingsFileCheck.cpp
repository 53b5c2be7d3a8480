#include "core/SettingsFileCheck.h"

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

struct Rule
{
    const char* key;
    const char* defaultText;
    std::function<bool(const QString&)> accepts;
};

bool isWholeNumberIn(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= low && value <= high;
}

bool isVmcRate(QString text)
{
    if (text.endsWith(QLatin1String("Hz"), Qt::CaseInsensitive))
        text.chop(2);
    const int value = text.trimmed().toInt();
    return value == 30 || value == 60 || value == 100;
}

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table = {
        {"Setting/Language", "0", [](const QString& t) { return isWholeNumberIn(t, 0, 2); }},
        {"NetUDP/CalibrateCMDPort", "5002", [](const QString& t) { return isWholeNumberIn(t, 1, 65535); }},
        {"NetUDP/locationRxIPPort", "5003", [](const QString& t) { return isWholeNumberIn(t, 1, 65535); }},
        {"NetUDP/brodcastPort", "5001", [](const QString& t) { return isWholeNumberIn(t, 1, 65535); }},
        {"NetUDP/txFrameRate", "100Hz",
         [](const QString& t) { return t == QLatin1String("100Hz") || t == QLatin1String("50Hz") || t == QLatin1String("25Hz"); }},
        {"VMC/Rate", "60", isVmcRate},
        {"ActorConfig/WaitTime", "3", [](const QString& t) { return isWholeNumberIn(t, 1, 59); }},
    };
    return table;
}

const Rule* ruleFor(const QString& key)
{
    for (const Rule& rule : rules())
        if (key.compare(QLatin1String(rule.key), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Whether the line is valid UTF-8 text without control characters other than a tab.
bool isTextLine(const QByteArray& line, QString* text)
{
    QTextCodec::ConverterState state;
    *text = QTextCodec::codecForName("UTF-8")->toUnicode(line.constData(), line.size(), &state);
    if (state.invalidChars > 0)
        return false;
    for (QChar c : *text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
            return false;
    return true;
}

// Checks one line; returns the line to keep (empty: dropped), updating `section` and `check`.
QByteArray checkedLine(const QByteArray& raw, QString& section, SettingsFileCheck& check)
{
    static const QRegularExpression sectionLine(QStringLiteral("^\\[([A-Za-z0-9_ .%-]+)\\]$"));
    static const QRegularExpression keyLine(QStringLiteral("^([A-Za-z0-9_ .%\\\\/-]+)=(.*)$"));
    QString text;
    if (!isTextLine(raw, &text)) {
        ++check.unreadableLines;
        return QByteArray();
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return raw;
    if (const QRegularExpressionMatch m = sectionLine.match(trimmed); m.hasMatch()) {
        section = m.captured(1).trimmed();
        return raw;
    }
    const QRegularExpressionMatch m = keyLine.match(trimmed);
    if (!m.hasMatch()) {
        ++check.unreadableLines;
        return QByteArray();
    }
    const QString name = m.captured(1).trimmed();
    const QString key = section.isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
                            ? name
                            : section + QLatin1Char('/') + name;
    const Rule* rule = ruleFor(key);
    const QString value = unquoted(m.captured(2));
    if (!rule || rule->accepts(value))
        return raw;
    check.refused.push_back({key, value, QString::fromLatin1(rule->defaultText)});
    return (name + QLatin1Char('=') + QLatin1String(rule->defaultText)).toUtf8();
}

SettingsFileCheck g_atStart;

}  // namespace

SettingsFileCheck checkSettingsFile(const QString& path)
{
    SettingsFileCheck check;
    check.file = QFileInfo(path).absoluteFilePath();  // named whole in the fault list
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return check;
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray mended;
    QString section;
    for (QByteArray line : bytes.split('\n')) {
        const bool crlf = line.endsWith('\r');
        if (crlf)
            line.chop(1);
        const QByteArray kept = checkedLine(line, section, check);
        if (kept.isEmpty() && !line.trimmed().isEmpty())
            continue;
        mended += kept;
        mended += crlf ? "\r\n" : "\n";
    }
    if (!check.damaged())
        return check;
    while (mended.endsWith("\n\n"))
        mended.chop(1);
    const QString backup = ConfigWriteSession::freeBackupPath(check.file);
    if (!QFile::copy(path, backup)) {
        check.error = QStringLiteral("no copy of the old file could be made at %1").arg(backup);
        return check;
    }
    check.backupPath = backup;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(mended) != mended.size() || !out.commit()) {
        check.error = out.errorString();
        return check;
    }
    check.rewritten = true;
    return check;
}

FaultReport settingsFileFault(const SettingsFileCheck& check)
{
    FaultReport fault;
    fault.key = QStringLiteral("settings:") + check.file;
    fault.subject = QCoreApplication::translate("SettingsFileCheck", "设置文件 %1 有损坏的内容").arg(check.file);
    QStringList reasons;
    if (check.unreadableLines > 0)
        reasons << QCoreApplication::translate("SettingsFileCheck", "%1 行无法读取，已删去").arg(check.unreadableLines);
    for (const SettingsFileCheck::Refusal& r : check.refused)
        reasons << QCoreApplication::translate("SettingsFileCheck", "%1 = “%2” 不可用，改用默认值 %3").arg(r.key, r.value, r.defaultText);
    fault.reason = reasons.join(QStringLiteral("; "));
    fault.stillWorks = check.rewritten ? QCoreApplication::translate("SettingsFileCheck", "其余设置照常使用；设置文件已按上述改写。")
                                       : QCoreApplication::translate("SettingsFileCheck", "其余设置照常使用；设置文件未能改写（%1）。").arg(check.error);
    fault.action = check.backupPath.isEmpty() ? QCoreApplication::translate("SettingsFileCheck", "在“选项”中检查上述设置。")
                                              : QCoreApplication::translate("SettingsFileCheck", "原文件已保留为 %1；在“选项”中检查上述设置。").arg(check.backupPath);
    return fault;
}

const SettingsFileCheck& settingsCheckAtStart()
{
    return g_atStart;
}

void setSettingsCheckAtStart(const SettingsFileCheck& check)
{
    g_atStart = check;
}
