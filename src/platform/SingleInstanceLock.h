#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Refuses a second running copy of the program: an exclusive flock() on a lock file named after a
// fixed instance name in a folder only the user can enter (runtimeFolder). The lock is held until
// the object is destroyed or the process ends; the file itself is left in place (it carries no
// state).
class SingleInstanceLock
{
public:
    // folder empty: runtimeFolder(); when that is refused, acquire() is Unavailable with its reason.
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

    /// The folder of the lock and of the door for later starts: $XDG_RUNTIME_DIR when it is set
    /// and names a folder (the session made it for the user alone), otherwise "kinovara-<uid>" in
    /// the temporary folder, made with mode 0700 when missing. That one lies in a folder every user
    /// can write to, so another user may have made it first: it is used only when lstat() finds
    /// a folder (not a link) owned by this user with mode 0700. Empty with `error` otherwise.
    static QString runtimeFolder(QString* error = nullptr);
    /// The fallback folder runtimeFolder() uses without $XDG_RUNTIME_DIR (not made or checked).
    static QString fallbackRuntimeFolder();
    /// Why a folder lstat() found at `path` may not hold the lock: not a folder (or a link), not
    /// owned by `uid`, or open to others (mode not 0700). Empty when it may.
    static QString privateFolderFault(const QString& path, const struct stat& found, uid_t uid);

private:
    QString m_path;
    QString m_folderFault;
    int m_fd = -1;
};
