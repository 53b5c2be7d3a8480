#pragma once

#include <QObject>
#include <QString>

class QFile;

// The run log "run.log" in the take folder: created (or emptied) at start and held open while the
// program runs. Nothing is written into it. A folder that is missing or not writable leaves the
// file closed, silently. GUI thread.
class DebugOutputLog : public QObject
{
    Q_OBJECT
public:
    // In the take folder TakeFolder.
    explicit DebugOutputLog(QObject* parent = nullptr);
    // In the given folder.
    DebugOutputLog(const QString& folder, QObject* parent);
    ~DebugOutputLog() override;

    QString path() const { return m_path; }
    bool isOpen() const { return m_file != nullptr; }

private:
    void open(const QString& folder);

    QString m_path;
    QFile* m_file = nullptr;
};
