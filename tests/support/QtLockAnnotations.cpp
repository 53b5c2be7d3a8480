// ThreadSanitizer build only: makes Qt's locks visible to the sanitizer.
//
// Debian's Qt is not built with ThreadSanitizer, so the hand-overs its mutexes, wait conditions,
// semaphores, read-write locks and thread joins make are invisible to it, and data handed over
// under them is reported as a race. Every call of ours (and of Qt's other libraries) to one of these
// functions comes here first: the real function is called, and the hand-over it makes is told to
// the sanitizer as a release (before letting go) and an acquire (after taking). Qt's core library
// binds its own calls to its lock functions within itself, so those would never come here (posted
// events, queued and blocking calls, connection lists are all handed over under such locks): the
// lock functions' entries in the loaded library are redirected here as well (InLibraryHooks.cpp).
// Linked into the test programs and, in that build, into the program itself (which the
// application tests run).

#include <QArrayData>
#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWaitCondition>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}

// InLibraryHooks.cpp: redirects the lock functions inside Qt's core library to the definitions here.
namespace kino_tsan {
void installInLibraryHooks();
void* inLibraryOriginal(const char* mangled);
}  // namespace kino_tsan

namespace {

using kino_tsan::inLibraryOriginal;
using kino_tsan::installInLibraryHooks;

template <typename F>
F realFunction(const char* mangled)
{
    installInLibraryHooks();
    void* p = inLibraryOriginal(mangled);
    if (!p)
        p = dlsym(RTLD_NEXT, mangled);
    if (!p) {
        std::fprintf(stderr, "QtLockAnnotations: %s not found\n", mangled);
        std::abort();
    }
    return reinterpret_cast<F>(p);
}

#define KINO_REAL(type, mangled) static const auto real = realFunction<type>(mangled)

}  // namespace

// ---- QMutex (out of line) and QBasicMutex's slow path (its fast path is inline atomics, which the
// sanitizer sees in our own code: both use the mutex's address, so they pair up).
void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    KINO_REAL(void (*)(QMutex*), "_ZN6QMutex4lockEv");
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    KINO_REAL(bool (*)(QMutex*, int), "_ZN6QMutex7tryLockEi");
    const bool taken = real(this, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QMutex::unlock() noexcept
{
    KINO_REAL(void (*)(QMutex*), "_ZN6QMutex6unlockEv");
    __tsan_release(this);
    real(this);
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    KINO_REAL(void (*)(QBasicMutex*), "_ZN11QBasicMutex12lockInternalEv");
    real(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    KINO_REAL(bool (*)(QBasicMutex*, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool taken = real(this, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QBasicMutex::unlockInternal() noexcept
{
    KINO_REAL(void (*)(QBasicMutex*), "_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    real(this);
}

// ---- QWaitCondition: waiting lets go of the lock and takes it again inside Qt.
bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    KINO_REAL(bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = real(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    __tsan_acquire(this);
    return woken;
}

bool QWaitCondition::wait(QMutex* lockedMutex, unsigned long time)
{
    KINO_REAL(bool (*)(QWaitCondition*, QMutex*, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = real(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    __tsan_acquire(this);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, QDeadlineTimer deadline)
{
    KINO_REAL(bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer),
              "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    __tsan_release(lockedReadWriteLock);
    const bool woken = real(this, lockedReadWriteLock, deadline);
    __tsan_acquire(lockedReadWriteLock);
    __tsan_acquire(this);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, unsigned long time)
{
    KINO_REAL(bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long), "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    __tsan_release(lockedReadWriteLock);
    const bool woken = real(this, lockedReadWriteLock, time);
    __tsan_acquire(lockedReadWriteLock);
    __tsan_acquire(this);
    return woken;
}

void QWaitCondition::wakeOne()
{
    KINO_REAL(void (*)(QWaitCondition*), "_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    real(this);
}

void QWaitCondition::wakeAll()
{
    KINO_REAL(void (*)(QWaitCondition*), "_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    real(this);
}

// ---- QSemaphore
void QSemaphore::acquire(int n)
{
    KINO_REAL(void (*)(QSemaphore*, int), "_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    KINO_REAL(bool (*)(QSemaphore*, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool taken = real(this, n);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    KINO_REAL(bool (*)(QSemaphore*, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool taken = real(this, n, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QSemaphore::release(int n)
{
    KINO_REAL(void (*)(QSemaphore*, int), "_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

// ---- QReadWriteLock
void QReadWriteLock::lockForRead()
{
    KINO_REAL(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock11lockForReadEv");
    real(this);
    __tsan_acquire(this);
}

bool QReadWriteLock::tryLockForRead()
{
    KINO_REAL(bool (*)(QReadWriteLock*), "_ZN14QReadWriteLock14tryLockForReadEv");
    const bool taken = real(this);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    KINO_REAL(bool (*)(QReadWriteLock*, int), "_ZN14QReadWriteLock14tryLockForReadEi");
    const bool taken = real(this, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QReadWriteLock::lockForWrite()
{
    KINO_REAL(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock12lockForWriteEv");
    real(this);
    __tsan_acquire(this);
}

bool QReadWriteLock::tryLockForWrite()
{
    KINO_REAL(bool (*)(QReadWriteLock*), "_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool taken = real(this);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    KINO_REAL(bool (*)(QReadWriteLock*, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool taken = real(this, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QReadWriteLock::unlock()
{
    KINO_REAL(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock6unlockEv");
    __tsan_release(this);
    real(this);
}

// ---- QThread: a thread's end reaches whoever waited for it. The thread releases in its last
// act (its finished() signal, emitted in it); a wait that saw it end acquires.
void QThread::start(Priority priority)
{
    KINO_REAL(void (*)(QThread*, Priority), "_ZN7QThread5startENS_8PriorityE");
    if (!property("kinoTsanFinishRelease").toBool()) {
        setProperty("kinoTsanFinishRelease", true);
        QObject::connect(this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    __tsan_release(this);
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    KINO_REAL(bool (*)(QThread*, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    KINO_REAL(bool (*)(QThread*, unsigned long), "_ZN7QThread4waitEm");
    const bool ended = real(this, time);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

// ---- Signal connections: connect() publishes the new connection (and the slot object the caller
// filled in) in the sender's connection list under a lock of Qt's own; an emission in another
// thread reads it there. Connecting releases on the sender, emitting acquires, on an address of its
// own within the sender (the sender's own address is a thread's or a lock's for the code above).
namespace {

void* connectionsOf(const QObject* sender)
{
    return const_cast<char*>(reinterpret_cast<const char*>(sender)) + 1;
}

}  // namespace

// ---- Slot objects (a functor or lambda given to connect, invokeMethod or a single-shot timer) are
// shared by reference count between the caller, the connection and each queued call's event, and
// whoever lets go last destroys them, often in another thread than the one that ran them. The count
// is kept in Qt's code where the sanitizer cannot see it, so each slot object is wrapped: running
// it releases, destroying it acquires (the destruction follows every run that came before the
// count reached zero).
namespace {

class WatchedSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit WatchedSlot(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&impl), inner_(inner)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* watched = static_cast<WatchedSlot*>(self);
        switch (which) {
        case Destroy:
            __tsan_acquire(watched);
            watched->inner_->destroyIfLastRef();
            delete watched;
            break;
        case Call:
            __tsan_acquire(watched);
            watched->inner_->call(receiver, args);
            __tsan_release(watched);
            break;
        case Compare:
            *ret = watched->inner_->compare(args);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase* inner_;
};

QtPrivate::QSlotObjectBase* watched(QtPrivate::QSlotObjectBase* slot)
{
    return slot ? new WatchedSlot(slot) : nullptr;
}

}  // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    KINO_REAL(bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*),
              "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    return real(object, watched(slot), type, ret);
}

void QTimer::singleShotImpl(int msec, Qt::TimerType timerType, const QObject* receiver,
                            QtPrivate::QSlotObjectBase* slotObj)
{
    KINO_REAL(void (*)(int, Qt::TimerType, const QObject*, QtPrivate::QSlotObjectBase*),
              "_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
    real(msec, timerType, receiver, watched(slotObj));
}

QMetaObject::Connection QObject::connectImpl(const QObject* sender, void** signal, const QObject* receiver,
                                             void** slotPtr, QtPrivate::QSlotObjectBase* slot,
                                             Qt::ConnectionType type, const int* types,
                                             const QMetaObject* senderMetaObject)
{
    KINO_REAL(QMetaObject::Connection(*)(const QObject*, void**, const QObject*, void**,
                                         QtPrivate::QSlotObjectBase*, Qt::ConnectionType, const int*,
                                         const QMetaObject*),
              "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    if (sender)
        __tsan_release(connectionsOf(sender));
    return real(sender, signal, receiver, slotPtr, watched(slot), type, types, senderMetaObject);
}

void QMetaObject::activate(QObject* sender, const QMetaObject* m, int localSignalIndex, void** argv)
{
    KINO_REAL(void (*)(QObject*, const QMetaObject*, int, void**), "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    if (sender)
        __tsan_acquire(connectionsOf(sender));
    real(sender, m, localSignalIndex, argv);
}

void QMetaObject::activate(QObject* sender, int signalOffset, int localSignalIndex, void** argv)
{
    KINO_REAL(void (*)(QObject*, int, int, void**), "_ZN11QMetaObject8activateEP7QObjectiiPPv");
    if (sender)
        __tsan_acquire(connectionsOf(sender));
    real(sender, signalOffset, localSignalIndex, argv);
}

// ---- QThread's destructor. An ended thread's last act is to wake its waiters through a wait
// condition of QThread's own, under a mutex of Qt's that is locked only inside Qt's core library;
// wait() returns once the thread has let go of that mutex, so the destructor's freeing of the wait
// condition is ordered after the wake, but the sanitizer cannot see it. The destructor's own writes
// (Qt's private state of the thread) are therefore hidden from it. A thread still running when it
// is destroyed is a fatal error of Qt's, so no real misuse hides here; derived classes' members
// are destroyed before this runs and stay visible.
extern "C" {
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}

namespace {

void destroyQThread(QThread* thread, bool completeObject)
{
    using Destructor = void (*)(QThread*);
    static const auto realD1 = realFunction<Destructor>("_ZN7QThreadD1Ev");
    static const auto realD2 = realFunction<Destructor>("_ZN7QThreadD2Ev");
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    (completeObject ? realD1 : realD2)(thread);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
}

}  // namespace

// The destructors by their linker names: a C++ destructor written here would destroy the base
// class a second time.
extern "C" void kinoQThreadDestructorD1(QThread* thread) __asm__("_ZN7QThreadD1Ev");
extern "C" void kinoQThreadDestructorD2(QThread* thread) __asm__("_ZN7QThreadD2Ev");

void kinoQThreadDestructorD1(QThread* thread)
{
    destroyQThread(thread, true);
}

void kinoQThreadDestructorD2(QThread* thread)
{
    destroyQThread(thread, false);
}

// ---- Mesa's OpenGL driver stays loaded. scripts/tsan.supp ignores the driver's own C library calls
// (called_from_lib), and the sanitizer ends the program when such a library is unloaded, which
// happens as the last OpenGL context goes away.
extern "C" int dlclose(void* handle)
{
    static const auto real = realFunction<int (*)(void*)>("dlclose");
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name &&
        std::strstr(map->l_name, "_dri.so"))
        return 0;
    return real(handle);
}

// ---- glib's main loop contexts. A thread's event loop makes its context (and the eventfd that
// wakes it) in that thread; other threads wake it after reading the thread's event dispatcher,
// which Qt publishes with atomics the sanitizer cannot see.
extern "C" {
struct _GMainContext;

_GMainContext* g_main_context_new()
{
    static const auto real = realFunction<_GMainContext* (*)()>("g_main_context_new");
    _GMainContext* context = real();
    __tsan_release(context);
    return context;
}

void g_main_context_wakeup(_GMainContext* context)
{
    static const auto real = realFunction<void (*)(_GMainContext*)>("g_main_context_wakeup");
    __tsan_acquire(context);
    real(context);
}
}

// ---- Implicitly shared data (QString, QByteArray, QVector): its reference count is counted down
// with atomics, in our code (which the sanitizer sees) and in Qt's (which it does not); whoever counts
// it down to zero frees it. Freeing acquires what the count's atomics released.
void QArrayData::deallocate(QArrayData* data, size_t objectSize, size_t alignment) noexcept
{
    KINO_REAL(void (*)(QArrayData*, size_t, size_t), "_ZN10QArrayData10deallocateEPS_mm");
    if (data)
        __tsan_acquire(data);
    real(data, objectSize, alignment);
}

// ---- The C library's time zone state. Qt re-reads the time zone (tzset) before each local-time
// conversion, in whichever thread converts; the C library guards that state with a lock of its own
// that the sanitizer does not see. The same calls are ordered here by a lock it does see.
namespace {
std::mutex& timeZoneLock()
{
    static std::mutex lock;
    return lock;
}
}  // namespace

extern "C" void tzset() noexcept
{
    static const auto real = realFunction<void (*)()>("tzset");
    std::lock_guard<std::mutex> lock(timeZoneLock());
    real();
}

extern "C" time_t mktime(struct tm* time) noexcept
{
    static const auto real = realFunction<time_t (*)(struct tm*)>("mktime");
    std::lock_guard<std::mutex> lock(timeZoneLock());
    return real(time);
}

extern "C" struct tm* localtime_r(const time_t* time, struct tm* result) noexcept
{
    static const auto real = realFunction<struct tm* (*)(const time_t*, struct tm*)>("localtime_r");
    std::lock_guard<std::mutex> lock(timeZoneLock());
    return real(time, result);
}
