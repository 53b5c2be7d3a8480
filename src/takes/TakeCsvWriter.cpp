/*
 * Turns frames of hand quaternions into comma-separated text and writes it to a newly created
 * file. The header and row texts come from static builders that depend only on their arguments.
 * open() keeps the options it wrote the header with, so the rows appendFrame() builds later have
 * the same columns. Until open() has succeeded, and again after close(), appendFrame() and flush()
 * return false.
 */
#include "takes/TakeCsvWriter.h"

#include "core/tables/JointTables.h"

namespace {

constexpr int kHandEntries = 32;

// Member 30/31 entries hold the left hand (0..15) before the right (16..31); the CSV lists the
// right hand first.
int memberEntryOfCsvJoint(int joint)
{
    // CSV joint 0 reads entry 16 and CSV joint 16 reads entry 0; the mapping is its own inverse.
    return joint < 16 ? joint + 16 : joint - 16;
}

void appendQuatColumns(QByteArray& out, const std::vector<float>& member)
{
    for (int j = 0; j < kHandEntries; ++j) {
        const std::size_t at = std::size_t(memberEntryOfCsvJoint(j)) * 4;
        for (int c = 0; c < 4; ++c) {
            // A member with fewer than 128 floats is filled up with zeros, so a row has 256 values
            // whatever the frame holds and stays aligned with the header.
            const float v = at + c < member.size() ? member[at + c] : 0.0f;
            out += QByteArray::number(double(v), 'f', 6);
            out += ',';
        }
    }
}

}  // namespace

TakeCsvWriter::~TakeCsvWriter()
{
    close();
}

QByteArray TakeCsvWriter::headerText(const ExportRawBasicConfig& config)
{
    QByteArray h;
    if (config.timeStamp)
        h += "Time(Second),";
    static const char* const kAxes[4] = {"-W,", "-X,", "-Y,", "-Z,"};
    for (const char* kind : {"Hand Skeleton Quaternion(Local):", "Hand Skeleton Quaternion(Global):"}) {
        for (int i = 0; i < HandJointCount; ++i) {
            for (const char* axis : kAxes) {
                h += kind;
                h += QByteArray::fromStdString(HandJointNames32[std::size_t(i)]);
                h += axis;
            }
        }
    }
    return h;
}

QByteArray TakeCsvWriter::rowText(const KeyFrameData& frame, double timeS, const ExportRawBasicConfig& config)
{
    QByteArray row;
    row.reserve(4200);
    row += "\r\n";
    if (config.timeStamp) {
        row += QByteArray::number(timeS, 'f', 3);
        row += ',';
    }
    appendQuatColumns(row, frame.member30);
    appendQuatColumns(row, frame.member31);
    return row;
}

bool TakeCsvWriter::open(const QString& path, const ExportRawBasicConfig& config, QString* error)
{
    close();
    m_config = config;
    m_file.setFileName(path);
    // The file is not opened in text mode, so the "\r\n" of each row reaches the disk unchanged on
    // any platform.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = QStringLiteral("CSV file \"%1\": cannot be created (%2)").arg(path, m_file.errorString());
        return false;
    }
    const QByteArray header = headerText(config);
    if (m_file.write(header) != header.size()) {
        if (error)
            *error = QStringLiteral("CSV file \"%1\": write failed (%2)").arg(path, m_file.errorString());
        // Closing here makes appendFrame() refuse rows that would follow an incomplete header.
        m_file.close();
        return false;
    }
    return true;
}

bool TakeCsvWriter::appendFrame(const KeyFrameData& frame, double timeS)
{
    if (!m_file.isOpen())
        return false;
    const QByteArray row = rowText(frame, timeS, m_config);
    // QFile buffers, so true means the row was accepted; flush() pushes it on to the system.
    return m_file.write(row) == row.size();
}

bool TakeCsvWriter::flush()
{
    return m_file.isOpen() && m_file.flush();
}

void TakeCsvWriter::close()
{
    if (m_file.isOpen())
        m_file.close();
}
