/*
 * Builds and checks three per-user text files that tie the take type to an executable: a MIME
 * package, a desktop entry and a line in mimeapps.list. The first two are written anew as a whole,
 * while the third is read, edited and written back. associate goes through them in that order and
 * stops at the first failure; isAssociated looks at the last two. Both get their folders from an
 * AssociationPlaces, so a caller can point them away from the real home.
 */
#include "platform/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

namespace FileAssociation {
const char* const kMimeType = "application/x-kinovara-take";
const char* const kDesktopFile = "kinovara.desktop";
}  // namespace FileAssociation

namespace {

const QString kDefaultsGroup = QStringLiteral("[Default Applications]");

QString desktopPath(const AssociationPlaces& places)
{
    return places.dataHome + QStringLiteral("/applications/") + QLatin1String(FileAssociation::kDesktopFile);
}

QString mimeappsPath(const AssociationPlaces& places)
{
    return places.configHome + QStringLiteral("/mimeapps.list");
}

QString mimePackagePath(const AssociationPlaces& places)
{
    return places.dataHome + QStringLiteral("/mime/packages/kinovara-take.xml");
}

QString defaultLine()
{
    return QLatin1String(FileAssociation::kMimeType) + QLatin1Char('=') + QLatin1String(FileAssociation::kDesktopFile);
}

bool writeText(const QString& path, const QString& text, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves the former file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString readText(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty text, from which withOurDefault builds a new list.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// The lines of mimeapps.list with the take type's default set to ours in its group; every other
// line stays as it was.
QString withOurDefault(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text ending in a newline splits into one empty last item: "a\nb\n" gives "a", "b", "".
    // Without dropping it, the newline added after the join would lengthen the file by a blank
    // line at every call.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString key = QLatin1String(FileAssociation::kMimeType) + QLatin1Char('=');
    // group is the index of the header line and end the index of the next header, or the line
    // count when the group is the last; the entries lie between the two.
    int group = -1;
    int end = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (group >= 0) {
                end = i;
                break;
            }
            if (trimmed == kDefaultsGroup)
                group = i;
        }
    }
    if (group < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultsGroup << defaultLine();
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    for (int i = group + 1; i < end; ++i) {
        if (lines[i].trimmed().startsWith(key)) {
            lines[i] = defaultLine();
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    // After the group's last entry, before any blank lines that end it.
    int at = end;
    // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, at goes
    // from 3 to 2 and the blank line stays between the groups. The bound keeps the new line below
    // the header when the group is empty.
    while (at > group + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, defaultLine());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The first line for the take type inside the group decides, and of its list only the first name
// counts: "kinovara.desktop;other.desktop" is true, "other.desktop;kinovara.desktop" is false.
bool hasOurDefault(const QString& text)
{
    bool inGroup = false;
    const QString key = QLatin1String(FileAssociation::kMimeType) + QLatin1Char('=');
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == kDefaultsGroup;
        else if (inGroup && line.startsWith(key))
            return line.mid(key.size()).split(QLatin1Char(';')).first().trimmed() ==
                   QLatin1String(FileAssociation::kDesktopFile);
    }
    return false;
}

}  // namespace

AssociationPlaces AssociationPlaces::fromEnvironment()
{
    AssociationPlaces places;
    const QString home = QDir::homePath();
    places.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (places.dataHome.isEmpty())
        places.dataHome = home + QStringLiteral("/.local/share");
    places.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (places.configHome.isEmpty())
        places.configHome = home + QStringLiteral("/.config");
    return places;
}

namespace FileAssociation {

QString execLine(const QString& executable)
{
    // Inside double quotes the characters " ` $ and \ take a backslash; the string-value escape
    // then doubles every backslash; a literal % is written %%.
    QString quoted;
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // This has to follow the loop, so that the backslashes added there are doubled too: a$b
    // becomes a\$b and then a\\$b, and a single backslash in the path ends up as four. The "%f" is
    // appended after the % doubling, or it would turn into a literal.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" %f");
}

QString desktopEntry(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Kinovara\nComment=Motion capture takes\n") +
           QStringLiteral("Exec=") + execLine(executable) + QStringLiteral("\nMimeType=") + QLatin1String(kMimeType) +
           QStringLiteral(";\nTerminal=false\nNoDisplay=false\n");
}

bool isAssociated(const QString& executable, const AssociationPlaces& places)
{
    const QString entry = readText(desktopPath(places));
    // The whole Exec line is compared, so an entry written for the program at another path does
    // not count.
    if (!entry.split(QLatin1Char('\n')).contains(QStringLiteral("Exec=") + execLine(executable)))
        return false;
    return hasOurDefault(readText(mimeappsPath(places)));
}

bool associate(const QString& executable, const AssociationPlaces& places, QString* error)
{
    const QString mime = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"%1\">\n"
                             "    <comment>Motion capture take</comment>\n"
                             // Any case, weighted above the shared database's *.raw image types;
                             // the magic types a take by its content as well.
                             "    <magic priority=\"80\"><match type=\"string\" value=\"KINOTAKE\" offset=\"0\"/></magic>\n"
                             "    <glob pattern=\"*.raw\" weight=\"60\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n")
                             .arg(QLatin1String(kMimeType));
    // The default goes last, so it is not set to a desktop entry that could not be written.
    return writeText(mimePackagePath(places), mime, error) &&
           writeText(desktopPath(places), desktopEntry(executable), error) &&
           writeText(mimeappsPath(places), withOurDefault(readText(mimeappsPath(places))), error);
}

}  // namespace FileAssociation
