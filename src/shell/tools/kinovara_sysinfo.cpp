// Prints a short report of this machine in UTF-8: operating system, kernel, processor, memory and
// the library versions the program was built with. The system-information dialog runs it.
#include "core/SoftwareVersion.h"

#include <QFile>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

// Gives the trimmed text after the first colon of the first line whose trimmed left part equals
// key: "model name : X" gives "X". /proc/cpuinfo can repeat a key for each logical processor, and
// the first one wins. The result is empty when the file cannot be opened or has no such key, and
// the report then shows the label alone.
QString fieldOf(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int colon = line.indexOf(QLatin1Char(':'));
        // Above 0 leaves out lines without a colon (-1) and lines that begin with one.
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

}  // namespace

int main()
{
    QString report;
    QTextStream out(&report);
    out << "Program:           " << QString::fromStdString(getSoftwareTitle()) << '\n';
    out << "Operating system:  " << QSysInfo::prettyProductName() << '\n';
    out << "Kernel:            " << QSysInfo::kernelType() << ' ' << QSysInfo::kernelVersion() << '\n';
    out << "Architecture:      " << QSysInfo::currentCpuArchitecture() << '\n';
    out << "Host name:         " << QSysInfo::machineHostName() << '\n';
    out << "Processor:         " << fieldOf(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name")) << '\n';
    out << "Logical cores:     " << QThread::idealThreadCount() << '\n';
    out << "Total memory:      " << fieldOf(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal")) << '\n';
    out << "Available memory:  " << fieldOf(QStringLiteral("/proc/meminfo"), QStringLiteral("MemAvailable")) << '\n';
    out << "Qt:                " << qVersion() << '\n';
    out.flush();
    const QByteArray bytes = report.toUtf8();
    // Written as raw bytes with an explicit size, so no locale conversion touches the UTF-8 that
    // the dialog decodes.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    return 0;
}
