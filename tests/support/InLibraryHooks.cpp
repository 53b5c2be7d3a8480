// ThreadSanitizer build only: Qt's core library calls its own lock functions directly (it binds
// them within itself at link time), so the annotated definitions in QtLockAnnotations.cpp see only
// the calls from outside it. Posted events, queued and blocking calls and thread start-up hand their
// data over under those inner locks, and the sanitizer reported every such hand-over as a race.
//
// At start-up each lock function's first instructions in the loaded library are replaced by a jump
// to our definition of the same name; our definition then runs the function through a copy of those
// first instructions followed by a jump back behind them. Only functions whose first instructions
// are plain register moves, pushes and constants are redirected (checked instruction by
// instruction, no guessing): anything else is left alone and named on the error output, and its
// hand-overs stay invisible as before.

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Our definitions, by the linker names they share with Qt's.
extern "C" void kinoMutexLock() __asm__("_ZN6QMutex4lockEv");
extern "C" void kinoMutexUnlock() __asm__("_ZN6QMutex6unlockEv");
extern "C" void kinoMutexTryLock() __asm__("_ZN6QMutex7tryLockEi");
extern "C" void kinoBasicMutexLockInternal() __asm__("_ZN11QBasicMutex12lockInternalEv");
extern "C" void kinoBasicMutexLockInternalTimeout() __asm__("_ZN11QBasicMutex12lockInternalEi");
extern "C" void kinoBasicMutexUnlockInternal() __asm__("_ZN11QBasicMutex14unlockInternalEv");
extern "C" void kinoSemaphoreAcquire() __asm__("_ZN10QSemaphore7acquireEi");
extern "C" void kinoSemaphoreRelease() __asm__("_ZN10QSemaphore7releaseEi");
extern "C" void kinoSemaphoreTryAcquire() __asm__("_ZN10QSemaphore10tryAcquireEi");
extern "C" void kinoSemaphoreTryAcquireTimeout() __asm__("_ZN10QSemaphore10tryAcquireEii");
extern "C" void kinoReadWriteLockForRead() __asm__("_ZN14QReadWriteLock11lockForReadEv");
extern "C" void kinoReadWriteLockForWrite() __asm__("_ZN14QReadWriteLock12lockForWriteEv");
extern "C" void kinoReadWriteUnlock() __asm__("_ZN14QReadWriteLock6unlockEv");
extern "C" void kinoReadWriteTryLockForRead() __asm__("_ZN14QReadWriteLock14tryLockForReadEi");
extern "C" void kinoReadWriteTryLockForWrite() __asm__("_ZN14QReadWriteLock15tryLockForWriteEi");
extern "C" void kinoArrayDataDeallocate() __asm__("_ZN10QArrayData10deallocateEPS_mm");

namespace kino_tsan {

namespace {

struct Hook {
    const char* mangled;
    void (*replacement)();
    void* original = nullptr;  // the copied first instructions and the jump back, once redirected
};

// The variants without a timeout (QReadWriteLock::tryLockForRead() and the like) jump straight into
// the timed ones, which are redirected.
Hook hooks[] = {
    {"_ZN6QMutex4lockEv", kinoMutexLock},
    {"_ZN6QMutex6unlockEv", kinoMutexUnlock},
    {"_ZN6QMutex7tryLockEi", kinoMutexTryLock},
    {"_ZN11QBasicMutex12lockInternalEv", kinoBasicMutexLockInternal},
    {"_ZN11QBasicMutex12lockInternalEi", kinoBasicMutexLockInternalTimeout},
    {"_ZN11QBasicMutex14unlockInternalEv", kinoBasicMutexUnlockInternal},
    {"_ZN10QSemaphore7acquireEi", kinoSemaphoreAcquire},
    {"_ZN10QSemaphore7releaseEi", kinoSemaphoreRelease},
    {"_ZN10QSemaphore10tryAcquireEi", kinoSemaphoreTryAcquire},
    {"_ZN10QSemaphore10tryAcquireEii", kinoSemaphoreTryAcquireTimeout},
    {"_ZN14QReadWriteLock11lockForReadEv", kinoReadWriteLockForRead},
    {"_ZN14QReadWriteLock12lockForWriteEv", kinoReadWriteLockForWrite},
    {"_ZN14QReadWriteLock6unlockEv", kinoReadWriteUnlock},
    {"_ZN14QReadWriteLock14tryLockForReadEi", kinoReadWriteTryLockForRead},
    {"_ZN14QReadWriteLock15tryLockForWriteEi", kinoReadWriteTryLockForWrite},
    {"_ZN10QArrayData10deallocateEPS_mm", kinoArrayDataDeallocate},
};

// The library's code and the slots lie outside the memory the sanitizer watches: everything that
// reads or writes them is left uninstrumented and copies byte by byte (the C library's copies are
// the sanitizer's own).
#define KINO_UNWATCHED __attribute__((no_sanitize_thread, noinline))

KINO_UNWATCHED void copyBytes(std::uint8_t* to, const std::uint8_t* from, int n)
{
    volatile std::uint8_t* out = to;
    for (int i = 0; i < n; ++i)
        out[i] = from[i];
}

constexpr int kJumpSize = 5;     // jmp rel32
constexpr int kSlotSize = 64;    // per hook: copied instructions + jump back, then the far jump
constexpr int kFarJumpAt = 32;

// A 64-bit address load relative to the instruction pointer (lea disp32(%rip), %reg): 7 bytes whose
// last four are the displacement, moved with the instruction.
KINO_UNWATCHED bool isRipRelativeLea(const std::uint8_t* p)
{
    return (p[0] == 0x48 || p[0] == 0x4c) && p[1] == 0x8d && (p[2] & 0xc7) == 0x05;
}

// Length of one instruction that runs the same at any address, or 0 if it is not one of the plain
// forms we accept.
KINO_UNWATCHED int plainInstructionLength(const std::uint8_t* p)
{
    if (isRipRelativeLea(p))
        return 7;
    if (p[0] == 0xf3 && p[1] == 0x0f && p[2] == 0x1e && p[3] == 0xfa)
        return 4;  // endbr64
    int rex = 0;
    if ((p[0] & 0xf0) == 0x40)
        rex = 1;
    const std::uint8_t op = p[rex];
    const std::uint8_t modrm = p[rex + 1];
    const int mod = modrm >> 6;
    const int rm = modrm & 7;
    if (op >= 0x50 && op <= 0x57)
        return rex + 1;  // push
    if (op >= 0xb8 && op <= 0xbf)
        return rex + 1 + ((rex && (p[0] & 0x08)) ? 8 : 4);  // mov imm
    // Register-to-register arithmetic and moves, and loads/stores through a register without a
    // displacement (never relative to the instruction pointer).
    switch (op) {
    case 0x01: case 0x29: case 0x31: case 0x33: case 0x63: case 0x85: case 0x89: case 0x8b:
        if (mod == 3)
            return rex + 2;
        if (mod == 0 && rm != 4 && rm != 5)
            return rex + 2;
        return 0;
    case 0x83:  // add/sub/cmp r, imm8
        return mod == 3 ? rex + 3 : 0;
    case 0x81:  // add/sub/cmp r, imm32
        return mod == 3 ? rex + 6 : 0;
    case 0xc1:  // shifts by imm8
        return mod == 3 ? rex + 3 : 0;
    default:
        return 0;
    }
}

// A page for the slots within a jump's reach of the library.
std::uint8_t* slotsNear(const void* library, std::size_t size)
{
    const auto base = reinterpret_cast<std::uintptr_t>(library);
    const std::uintptr_t step = 1 << 20;
    for (int i = 1; i < 1024; ++i) {
        for (int sign : {-1, 1}) {
            const std::uintptr_t hint = sign < 0 ? base - i * step : base + i * step;
            void* p = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE | PROT_EXEC,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                continue;
            const auto at = reinterpret_cast<std::uintptr_t>(p);
            const std::uintptr_t distance = at > base ? at - base : base - at;
            if (distance < (1ull << 30))
                return static_cast<std::uint8_t*>(p);
            munmap(p, size);
        }
    }
    return nullptr;
}

KINO_UNWATCHED void writeJump(std::uint8_t* at, const void* to)
{
    const auto rel = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(to) -
                                               reinterpret_cast<std::intptr_t>(at + kJumpSize));
    std::uint8_t bytes[kJumpSize] = {0xe9};
    for (int i = 0; i < 4; ++i)
        bytes[1 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(rel) >> (8 * i));
    copyBytes(at, bytes, kJumpSize);
}

bool withinReach(const void* from, const void* to)
{
    const auto d = reinterpret_cast<std::intptr_t>(to) - reinterpret_cast<std::intptr_t>(from);
    return d > -(1ll << 31) + 64 && d < (1ll << 31) - 64;
}

KINO_UNWATCHED bool redirect(Hook& hook, std::uint8_t* slot)
{
    auto* entry = static_cast<std::uint8_t*>(dlsym(RTLD_NEXT, hook.mangled));
    if (!entry || !withinReach(entry, slot))
        return false;
    int copied = 0;
    while (copied < kJumpSize) {
        const int n = plainInstructionLength(entry + copied);
        if (n == 0)
            return false;
        copied += n;
    }
    // The slot: the displaced instructions, a jump back behind them; further on, the far jump to our
    // definition that the entry's new jump lands on.
    copyBytes(slot, entry, copied);
    for (int at = 0; at < copied; at += plainInstructionLength(entry + at)) {
        if (!isRipRelativeLea(entry + at))
            continue;
        std::int32_t displacement = 0;
        for (int i = 0; i < 4; ++i)
            displacement |= static_cast<std::int32_t>(static_cast<std::uint32_t>(entry[at + 3 + i]) << (8 * i));
        const std::uint8_t* target = entry + at + 7 + displacement;
        if (!withinReach(slot + at + 7, target))
            return false;
        const auto moved = static_cast<std::uint32_t>(target - (slot + at + 7));
        std::uint8_t bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(moved >> (8 * i));
        copyBytes(slot + at + 3, bytes, 4);
    }
    writeJump(slot + copied, entry + copied);
    std::uint8_t far[14] = {0xff, 0x25, 0, 0, 0, 0};  // jmp *0(%rip), then the address
    const auto target = reinterpret_cast<std::uintptr_t>(hook.replacement);
    for (int i = 0; i < 8; ++i)
        far[6 + i] = static_cast<std::uint8_t>(target >> (8 * i));
    copyBytes(slot + kFarJumpAt, far, sizeof far);

    const long page = sysconf(_SC_PAGESIZE);
    auto* first = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(entry) & ~(page - 1));
    const std::size_t span = (entry + kJumpSize) - first <= page ? page : 2 * page;
    if (mprotect(first, span, PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        return false;
    writeJump(entry, slot + kFarJumpAt);
    mprotect(first, span, PROT_READ | PROT_EXEC);
    hook.original = slot;
    return true;
}

bool installAll()
{
    constexpr std::size_t count = sizeof(hooks) / sizeof(hooks[0]);
    void* any = dlsym(RTLD_NEXT, hooks[0].mangled);
    Dl_info info{};
    if (!any || !dladdr(any, &info)) {
        std::fprintf(stderr, "InLibraryHooks: Qt's core library not found, its inner locks stay invisible\n");
        return true;
    }
    std::uint8_t* area = slotsNear(info.dli_fbase, count * kSlotSize);
    if (!area) {
        std::fprintf(stderr, "InLibraryHooks: no memory near Qt's core library, its inner locks stay invisible\n");
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!redirect(hooks[i], area + i * kSlotSize))
            std::fprintf(stderr, "InLibraryHooks: %s left alone (its first instructions are not plain)\n",
                         hooks[i].mangled);
    }
    mprotect(area, count * kSlotSize, PROT_READ | PROT_EXEC);
    return true;
}

}  // namespace

// Called before the first use of any annotated function (and at start-up, below): the first call
// may come from another Qt library's static initialisation, before this program's own.
void installInLibraryHooks()
{
    static const bool installed = installAll();
    (void)installed;
}

void* inLibraryOriginal(const char* mangled)
{
    for (const Hook& hook : hooks) {
        if (std::strcmp(hook.mangled, mangled) == 0)
            return hook.original;
    }
    return nullptr;
}

namespace {
__attribute__((constructor)) void installAtStartUp()
{
    installInLibraryHooks();
}
}  // namespace

}  // namespace kino_tsan
