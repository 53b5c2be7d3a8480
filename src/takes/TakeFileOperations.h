#pragma once
// File operations on takes and their companion files (the "TRE" frame-amendment cache, the "csv"
// data and the "avi" reference video, found whatever the letter case of their suffix): rename,
// delete, copy into the take folder and dropping takes onto the take list.
//
// A take and its companions change together or not at all: every operation that changes more
// than one file undoes its done steps when a later one fails, and a copy that replaces a take
// first copies everything to temporary names beside the target, so a failure leaves the old take
// whole. All mutating file calls go through a TakeFileLayer, so tests can make any step fail.
//
// Threads: plain functions on the file system; any one thread (the take manager calls them from
// the GUI thread).

#include <QString>
#include <QStringList>

/// The mutating file calls of the take operations. The default one is the file system.
class TakeFileLayer
{
public:
    virtual ~TakeFileLayer() = default;
    /// Copies a file; never replaces an existing target.
    virtual bool copy(const QString& from, const QString& to);
    /// Renames a file; never replaces an existing target.
    virtual bool rename(const QString& from, const QString& to);
    virtual bool remove(const QString& path);
    /// Moves a file to the desktop's trash (the user's home trash, or the trash of the file's
    /// volume), where it can be restored from.
    virtual bool trash(const QString& path);

    static TakeFileLayer& system();
};

namespace takefiles {

/// The companion suffixes in their usual spelling: "TRE", "csv", "avi".
const QStringList& companionSuffixes();
/// True for a file name ending in ".raw" in any letter case.
bool isTakeFileName(const QString& fileName);
/// The take name: the file's complete base name (the file name less its last suffix).
QString takeName(const QString& takePath);
/// Every existing file of the take besides the take file: the companions, any suffix case.
QStringList existingCompanions(const QString& takePath);
/// True when the take file (its suffix in any case) or any companion of that name exists.
bool takeNameTaken(const QString& takePath);
/// True when both paths name the same file (canonical paths when they exist, else cleaned
/// absolute paths).
bool sameFile(const QString& a, const QString& b);

/// Gives the take and every companion the name `newName` in the take's folder. Refused when the
/// name is empty or taken (take or any companion). All or nothing: a failed step undoes the
/// renames already done. `newPath` receives the take's new path.
bool renameTake(const QString& takePath, const QString& newName, QString* newPath, QString* error,
                TakeFileLayer& files = TakeFileLayer::system());

/// Moves the take file, then its companions, to the desktop's trash. When the take file cannot be
/// moved nothing else is touched (`takeRemoved` false). A companion that cannot be moved is
/// reported, the take being gone all the same (`takeRemoved` true). Nothing is removed for good.
bool deleteTake(const QString& takePath, QString* error, bool* takeRemoved = nullptr,
                TakeFileLayer& files = TakeFileLayer::system());

/// The take `source` with its companions copied to hidden temporary names beside `destination`
/// (a take path in another folder), so that the copy can be read and checked before it replaces
/// anything: until commit no file named like the destination take changes. Commit puts the copies
/// in place of the take of that name and all its companions in one step (companions the source
/// does not have are dropped); whatever is not committed is removed by discard or when the object
/// goes, leaving the destination folder as it was. Staging is refused when both paths name the
/// same file or the source is missing.
class StagedTake
{
public:
    StagedTake(const QString& source, const QString& destination, TakeFileLayer& files = TakeFileLayer::system());
    ~StagedTake();
    StagedTake(const StagedTake&) = delete;
    StagedTake& operator=(const StagedTake&) = delete;

    /// True when every file was copied; else error() says why and nothing is left behind.
    bool isStaged() const { return !m_temporaries.isEmpty(); }
    const QString& error() const { return m_error; }
    /// The temporary copy of the take file; empty when nothing is staged.
    QString stagedTake() const { return isStaged() ? m_temporaries.first() : QString(); }
    const QString& destination() const { return m_destination; }

    /// Replaces the destination take and its companions by the staged copies. All or nothing: on
    /// a failure the destination's files are as before and the copies are removed. Afterwards
    /// nothing is staged any more. False when nothing was staged.
    bool commit(QString* error = nullptr);
    /// Removes the staged copies.
    void discard();

private:
    TakeFileLayer& m_files;
    QString m_destination;
    QStringList m_targets;      // where each copy goes: the take first, then its companions
    QStringList m_temporaries;  // the copies, in the same order
    QString m_error;
};

/// Copies the take `source` with its companions to `destination` at once: a StagedTake
/// committed as soon as it is staged. On any failure every file is as before.
bool copyTakeIn(const QString& source, const QString& destination, QString* error,
                TakeFileLayer& files = TakeFileLayer::system());

/// What dropping files on the take list did.
struct DropOutcome
{
    QStringList copied;   // destination paths of the takes copied in
    QStringList skipped;  // dropped paths that are not takes, or whose name is taken
    QStringList errors;   // one text per take that could not be copied
};
/// Copies every dropped take (a ".raw" file in any case) with its companions into `folder`
/// (which ends with "/"); a take whose name is already taken there is skipped, never overwritten.
DropOutcome dropTakes(const QStringList& paths, const QString& folder,
                      TakeFileLayer& files = TakeFileLayer::system());

}  // namespace takefiles
