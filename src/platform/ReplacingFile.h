#pragma once
// An output file written beside its target under a temporary name and renamed over the target
// only when complete, so that a failed or cancelled export never leaves a partial file and never
// destroys an earlier one.
//
// Each target has one temporary name, "<target>.part". The writer holds it locked (flock) while it
// writes: a "<target>.part" that no writer holds (left by a program that was killed) is taken over
// and replaced, one that another writer holds makes create fail, so temporary files never pile up
// (a file system that keeps no locks is written unlocked).
// Every writer of the process is listed, so that a program ended by a termination signal deletes
// the temporary files first (abandonAll).
//
// One owner, one thread at a time for each object; abandonAll from any thread.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

class ReplacingFile
{
public:
    ReplacingFile() = default;
    ~ReplacingFile() { discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// The temporary name of a target.
    static std::string temporaryNameOf(const std::string& target) { return target + ".part"; }

    /// Creates (or takes over) the temporary file and holds it; false with errorText when it
    /// cannot be made, when another writer holds it, or after abandonAll.
    bool create(const std::string& target);
    FILE* handle() const { return m_file; }
    /// The file's descriptor for writers that write without stdio (-1 when none is open).
    int descriptor() const;
    bool isOpen() const { return m_file != nullptr; }
    /// Writes; the first failure is kept with the system's reason (reported by commit).
    void write(const void* data, size_t size);
    /// Moves the write position (a failure is kept as write's).
    void seek(long offset);
    /// Flushes the file and syncs it to the disk, renames it over the target and syncs the folder;
    /// false with errorText (temporary file deleted) when any write or the sync failed, the rename
    /// did not succeed or abandonAll came first. A file once renamed is never deleted again.
    /// Nothing open: true.
    bool commit() { return commitAll({this}); }
    /// Commits the given files together (a document and the files it refers to): none is renamed
    /// unless every one was written whole. When a rename fails, the files renamed before it are
    /// put back as they were (their earlier targets restored, new ones removed). False with the
    /// first failing file's errorText in each.
    static bool commitAll(std::initializer_list<ReplacingFile*> files);
    /// Closes and deletes the temporary file.
    void discard();
    const std::string& errorText() const { return m_error; }
    const std::string& target() const { return m_target; }
    const std::string& temporaryName() const { return m_temp; }

    /// Deletes the temporary file of every open ReplacingFile of the process and makes every later
    /// create and commit fail; returns their targets. For a program about to end on a signal.
    static std::vector<std::string> abandonAll();

    /// How files are closed (fclose; null restores it). Tests put in one that fails.
    using Closer = int (*)(FILE*);
    static void setCloser(Closer close);

private:
    void keepFailure(int error);
    bool flushForCommit();
    /// Closes the file; `published`: it was renamed over the target (a failing close then only
    /// logs: the target was synced before the rename and stays).
    void closeFile(bool published);
    /// Syncs the folder of `target`, so that its new name survives a crash.
    static void syncFolderOf(const std::string& target);

    FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp;
    bool m_failed = false;
    int m_failure = 0;   // errno of the first failed write, 0 when it gave none
    std::string m_error;
};
