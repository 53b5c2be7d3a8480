/*
 * Writes settings to an INI file and first copies the file if rewriting it would lose lines. The
 * constructor inspects the existing text, the first setValue makes the copy if one is needed, and
 * commit syncs and then compares every pending value with what a second QSettings reads. A failed
 * copy is remembered in m_backupError, which keeps values out of m_settings and makes commit fail.
 * Callers must check commit's result, because setValue reports nothing.
 */
#include "core/ConfigWriteSession.h"

#include "core/ConfigReadWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
std::unique_ptr<QSettings> openIni(const QString& path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Set before any value is read or written, so that non-ASCII text is handled as UTF-8, the
    // encoding rawIniValue also assumes.
    settings->setIniCodec("UTF-8");
    return settings;
}
}  // namespace

ConfigWriteSession::ConfigWriteSession() : ConfigWriteSession(ConfigReadWrite::settingsFilePath()) {}

ConfigWriteSession::ConfigWriteSession(const QString& path) : m_settings(openIni(path))
{
    QFile file(path);
    if (file.exists() && file.open(QIODevice::ReadOnly))
        m_needsBackup = m_settings->status() == QSettings::FormatError || iniTextLosesOnRewrite(file.readAll());
}

namespace {
// The lines of an INI text without their line ends.
QList<QByteArray> iniLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // Dropping the '\r' makes files with Windows line ends read like those with plain '\n'.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Whether a value text has a ";" outside double quotes (the INI reader ends the value there).
bool hasUnquotedSemicolon(const QByteArray& value)
{
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // A backslash skips the next character, so an escaped quote doesn't end the quoted part:
        // "a\";b" has no unquoted semicolon, while a;b has one.
        if (c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return true;
    }
    return false;
}
}  // namespace

// Errs towards true: a line that is not blank, a closed section header or a name=value pair counts
// as a loss, and so does a value the reader would cut.
bool ConfigWriteSession::iniTextLosesOnRewrite(const QByteArray& text)
{
    if (text.contains('\0'))
        return true;
    for (const QByteArray& raw : iniLines(text)) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(';'))
            return true;  // a comment: the writer keeps none
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return true;
            continue;
        }
        const int eq = line.indexOf('=');
        // Covers both a line without '=' (-1) and one with an empty name (0).
        if (eq <= 0)
            return true;
        if (hasUnquotedSemicolon(line.mid(eq + 1)))
            return true;
    }
    return false;
}

QString ConfigWriteSession::rawIniValue(const QByteArray& text, const QString& key)
{
    // Splits at the last slash: "A/B/c" means name "c" in section "A/B". A key without a slash
    // belongs to "General", as do lines before the first section header.
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    const QString wantedSection = slash < 0 ? QStringLiteral("General") : key.left(slash);
    const QString wantedName = slash < 0 ? key : key.mid(slash + 1);
    QString section = QStringLiteral("General");
    QString found;
    for (const QByteArray& raw : iniLines(text)) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // For "[View]", six characters long, this takes four from position 1. Without the
            // closing bracket, -1 takes the rest of the line.
            section = line.mid(1, line.endsWith(QLatin1Char(']')) ? line.size() - 2 : -1).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        // Section names match in any letter case, value names only exactly. The search goes on
        // after a match, so the last duplicate wins.
        if (section.compare(wantedSection, Qt::CaseInsensitive) == 0 && line.left(eq).trimmed() == wantedName) {
            found = line.mid(eq + 1);
            // Every double quote is removed and escapes stay undecoded, so this is not a full INI
            // parse.
            found.remove(QLatin1Char('"'));
            found = found.trimmed();
            // A key with no value must give empty, not null, text: null tells the caller that the
            // key is absent.
            if (found.isNull())
                found = QLatin1String("");
        }
    }
    return found;
}

QString ConfigWriteSession::freeBackupPath(const QString& path)
{
    // Tries config.ini.bak, then config.ini.1.bak, config.ini.2.bak and so on. A free name is
    // needed because QFile::copy refuses to overwrite.
    QString candidate = path + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1.%2.bak").arg(path).arg(n);
    return candidate;
}

bool ConfigWriteSession::makeBackup(QString* error)
{
    const QString source = m_settings->fileName();
    const QString target = freeBackupPath(source);
    if (!QFile::copy(source, target)) {
        if (error)
            *error = QStringLiteral("settings file %1 holds lines the writer would drop and no copy of it could "
                                    "be made at %2; nothing was written")
                         .arg(source, target);
        return false;
    }
    m_backedUp = true;
    m_backupPath = target;
    return true;
}

bool ConfigWriteSession::verifyWritten(QString* error) const
{
    const auto back = openIni(m_settings->fileName());
    for (const auto& entry : m_pending) {
        const QVariant stored = back->value(entry.first);
        // Lists are compared as lists and other values as text, since an INI file gives a number
        // or flag back as text: 5 is compared as "5".
        const bool same = entry.second.type() == QVariant::StringList
                              ? stored.toStringList() == entry.second.toStringList()
                              : ConfigReadWrite::valueText(*back, entry.first, QString()) == entry.second.toString();
        if (!same) {
            if (error)
                *error = QStringLiteral("settings file %1 does not hold %2 after writing")
                             .arg(m_settings->fileName(), entry.first);
            return false;
        }
    }
    return true;
}

ConfigWriteSession::~ConfigWriteSession() = default;

std::unique_ptr<QSettings> ConfigWriteSession::openForReading()
{
    return openIni(ConfigReadWrite::settingsFilePath());
}

QString ConfigWriteSession::fileName() const
{
    return m_settings->fileName();
}

void ConfigWriteSession::setValue(const QString& key, const QVariant& value)
{
    // The copy is made before the first change: other readers of the same file in this process
    // share its pending changes and may write them out when they close.
    if (m_needsBackup && !m_backedUp && m_backupError.isEmpty() && QFileInfo::exists(m_settings->fileName()))
        makeBackup(&m_backupError);
    if (m_backupError.isEmpty())
        m_settings->setValue(key, value);
    // A key set twice keeps one entry with the newest value; an older one would fail the
    // comparison in verifyWritten.
    for (auto& entry : m_pending)
        if (entry.first == key) {
            entry.second = value;
            m_dirty = true;
            return;
        }
    m_pending.append({key, value});
    m_dirty = true;
}

QVariant ConfigWriteSession::value(const QString& key, const QVariant& defaultValue) const
{
    return m_settings->value(key, defaultValue);
}

bool ConfigWriteSession::commit(QString* error)
{
    // With nothing set since the last successful commit, this succeeds without touching the file
    // or its folder.
    if (!m_dirty)
        return true;
    const QFileInfo info(m_settings->fileName());
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("settings folder %1 cannot be created").arg(info.absolutePath());
        return false;
    }
    if (!m_backupError.isEmpty()) {
        if (error)
            *error = m_backupError;
        return false;
    }
    // Forces the write now, so that the status and the read-back below reflect it.
    m_settings->sync();
    // A file that read as malformed keeps FormatError after the rewrite: the read-back decides.
    if (m_settings->status() == QSettings::AccessError) {
        if (error)
            *error = QStringLiteral("settings file %1 cannot be written").arg(m_settings->fileName());
        return false;
    }
    // On failure the pending values and m_dirty stay, so a later commit tries the sync and the
    // comparison again.
    if (!verifyWritten(error))
        return false;
    m_dirty = false;
    m_pending.clear();
    return true;
}
