#pragma once
// An output file written beside its target under a temporary name and renamed over the target
// only when complete, so that a failed or cancelled export never leaves a partial file and never
// destroys an earlier one. One owner, one thread at a time.

#include <cstdio>
#include <string>

class ReplacingFile
{
public:
    ReplacingFile() = default;
    ~ReplacingFile() { discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// Creates the temporary file ("<target>.part", "<target>.part1", ...; never an existing
    /// one); false with errorText when it cannot be created.
    bool create(const std::string& target);
    FILE* handle() const { return m_file; }
    bool isOpen() const { return m_file != nullptr; }
    /// Writes and counts a failure (reported by commit).
    void write(const void* data, size_t size);
    /// Moves the write position (a failure is counted).
    void seek(long offset);
    /// Closes the file and renames it over the target; false with errorText (temporary file
    /// deleted) when any write failed or the rename did not succeed. Nothing open: true.
    bool commit();
    /// Closes and deletes the temporary file.
    void discard();
    const std::string& errorText() const { return m_error; }
    const std::string& target() const { return m_target; }

private:
    FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp;
    bool m_failed = false;
    std::string m_error;
};
