/*
 * Collects output in a temporary file next to the target and renames it into place at the end.
 * Failed writes and seeks only set a flag, so callers can write without checking each call; commit
 * turns the flag into an error and deletes the temporary file.
 */
#include "export/ReplacingFile.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstring>

namespace {

std::string systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno)).toStdString();
}

}  // namespace

bool ReplacingFile::create(const std::string& target)
{
    discard();
    m_target = target;
    m_failed = false;
    m_error.clear();
    for (int n = 0; n < 100 && !m_file; ++n) {
        m_temp = target + ".part" + (n == 0 ? std::string() : std::to_string(n));
        // The x mode makes fopen fail on an existing file, so EEXIST moves on to the next suffix
        // while another error ends the search.
        m_file = std::fopen(m_temp.c_str(), "wbx");
        if (!m_file && errno != EEXIST)
            break;
    }
    if (!m_file) {
        // Read before the calls below can change errno.
        const std::string why = systemReason();
        m_error = QCoreApplication::translate("ExportWriter", "无法打开“%1”进行写入：%2")
                      .arg(QString::fromStdString(target), QString::fromStdString(why))
                      .toStdString();
        m_temp.clear();
        return false;
    }
    return true;
}

void ReplacingFile::write(const void* data, size_t size)
{
    if (!m_file || size == 0)
        return;
    if (std::fwrite(data, 1, size, m_file) != size)
        m_failed = true;
}

void ReplacingFile::seek(long offset)
{
    if (m_file && std::fseek(m_file, offset, SEEK_SET) != 0)
        m_failed = true;
}

bool ReplacingFile::commit()
{
    if (!m_file)
        return true;
    // Buffered bytes may reach the disk only here or in fclose, so both results count before the
    // rename is decided.
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        m_failed = true;
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    const QString file = QString::fromStdString(m_target);
    if (m_failed) {
        m_error = QCoreApplication::translate("ExportWriter", "写入“%1”失败").arg(file).toStdString();
    } else if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        m_failed = true;
        m_error = QCoreApplication::translate("ExportWriter", "无法替换“%1”：%2")
                      .arg(file, QString::fromStdString(systemReason()))
                      .toStdString();
    }
    if (m_failed)
        std::remove(m_temp.c_str());
    m_temp.clear();
    return !m_failed;
}

void ReplacingFile::discard()
{
    // After a commit m_file is null, so the destructor deletes nothing.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_temp.c_str());
    }
    m_temp.clear();
}
