#pragma once

#include <QString>

// Refuses a second running copy of the program: an exclusive flock() on a lock file named after a
// fixed instance name in the user's runtime folder ($XDG_RUNTIME_DIR, else the Qt runtime
// location, else the temp folder, where the name carries the user's id). The lock is held until the object is destroyed or the process
// ends; the file itself is left in place (it carries no state).
class SingleInstanceLock
{
public:
    // folder empty: the runtime folder described above.
    explicit SingleInstanceLock(const QString& name, const QString& folder = QString());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    enum class Result {
        Acquired,      // this object holds the lock (now or already)
        HeldElsewhere, // another holder has it: another copy runs
        Unavailable,   // the lock file cannot be opened or locked; nothing is known of other copies
    };
    // reason, when given, receives the system's error text for Unavailable.
    Result acquire(QString* reason = nullptr);
    // True when this object now holds the lock (or already did); false when another holder has it
    // or the lock file cannot be opened.
    bool tryAcquire() { return acquire() == Result::Acquired; }
    bool isHeld() const { return m_fd >= 0; }
    QString lockFilePath() const { return m_path; }

    static QString runtimeFolder();

private:
    QString m_path;
    int m_fd = -1;
};
