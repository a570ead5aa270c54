// The guard of the database maps: LMDB keeps no checksums, so a scrambled page can send its
// reads to a wild address or into an assertion. Such an end is said as damage, not a crash;
// a fault elsewhere is left to the handler that was there before, so that bugs still crash.
#include "damage_guard.h"

#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "file_mapping.h"

namespace qlmdb::internal {
namespace {

constexpr size_t kGuardedMaps = 8;
constexpr size_t kFolderBytes = 512;

// One guarded map. The handler reads it without a lock: `env` is published last, and the
// range is emptied before it changes.
struct GuardedMap {
    std::atomic<MDB_env*> env{nullptr};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    char folder[kFolderBytes] = {};  // control characters shown as '?'
};

GuardedMap g_maps[kGuardedMaps];
std::mutex g_registering;
std::atomic<int> g_checksRunning{0};
// Set once, before the handlers are installed.
struct sigaction g_previousSegv {};
struct sigaction g_previousBus {};
uintptr_t g_lmdbCodeBegin = 0;
uintptr_t g_lmdbCodeEnd = 0;

void Say(const char* text) {
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Only async-signal-safe calls: it may run in a signal handler.
[[noreturn]] void EndDamaged(const GuardedMap* map, const char* what, const char* separator) {
    Say("The practice database is damaged (");
    Say(what);
    if (map != nullptr) {
        Say(separator);
        Say("reading ");
        Say(map->folder);
        Say("/data.mdb");
    }
    Say(")");
    if (g_checksRunning.load(std::memory_order_relaxed) == 0) {
        Say("; 'daybrook-db check ");
        Say(map != nullptr ? map->folder : "DIR");
        Say("' says where");
    }
    Say(".\n");
    ::_exit(kDamagedExitStatus);
}

const GuardedMap* MapHolding(uintptr_t address) {
    for (const GuardedMap& map : g_maps) {
        if (map.env.load(std::memory_order_acquire) != nullptr &&
            map.begin.load(std::memory_order_relaxed) <= address &&
            address < map.end.load(std::memory_order_relaxed)) {
            return &map;
        }
    }
    return nullptr;
}

const GuardedMap* MapOf(const MDB_env* env) {
    for (const GuardedMap& map : g_maps) {
        if (map.env.load(std::memory_order_acquire) == env) {
            return &map;
        }
    }
    return nullptr;
}

// The one guarded map, when only one is: a fault inside liblmdb names no address of the map.
const GuardedMap* OnlyMap() {
    const GuardedMap* only = nullptr;
    for (const GuardedMap& map : g_maps) {
        if (map.env.load(std::memory_order_acquire) != nullptr) {
            if (only != nullptr) {
                return nullptr;
            }
            only = &map;
        }
    }
    return only;
}

uintptr_t FaultingInstruction(const void* context) {
    const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(machine->gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(machine->pc);
#else
    (void)machine;
    return 0;  // only faults inside the map are known then
#endif
}

extern "C" void OnFault(int signal, siginfo_t* info, void* context) {
    // A fault raised by an instruction; one sent with kill is never the database's.
    const bool raised = info->si_code > 0;
    if (raised) {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        const char* what = signal == SIGBUS ? "SIGBUS" : "SIGSEGV";
        if (const GuardedMap* map = MapHolding(address)) {
            EndDamaged(map, what, " ");
        }
        const uintptr_t instruction = FaultingInstruction(context);
        if (g_lmdbCodeBegin <= instruction && instruction < g_lmdbCodeEnd) {
            EndDamaged(OnlyMap(), what, " ");  // a damaged page led LMDB astray
        }
    }
    // Not the database's: the previous handler takes it, when the instruction faults again
    // on return, or now for a signal that was sent.
    ::sigaction(signal, signal == SIGBUS ? &g_previousBus : &g_previousSegv, nullptr);
    if (!raised) {
        ::raise(signal);
    }
}

// LMDB aborts after this returns; it never returns.
extern "C" void OnAssertion(MDB_env* env, const char* message) {
    EndDamaged(MapOf(env), message, ", ");
}

extern "C" int FindCodeOf(dl_phdr_info* object, size_t, void* function) {
    const auto at = reinterpret_cast<uintptr_t>(function);
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        const uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 && begin <= at &&
            at < begin + segment.p_memsz) {
            g_lmdbCodeBegin = begin;
            g_lmdbCodeEnd = begin + segment.p_memsz;
            return 1;
        }
    }
    return 0;
}

void InstallHandlers() {
    ::dl_iterate_phdr(FindCodeOf, reinterpret_cast<void*>(&mdb_cursor_get));
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &g_previousSegv);
    ::sigaction(SIGBUS, &action, &g_previousBus);
}

// LMDB does not say where its map is; the mapping of its data file does.
void SetRange(GuardedMap& map, MDB_env* env) {
    map.end.store(0, std::memory_order_relaxed);
    mdb_filehandle_t fd = -1;
    struct stat st {};
    char* start = nullptr;
    size_t length = 0;
    if (mdb_env_get_fd(env, &fd) != 0 || ::fstat(fd, &st) != 0 || !FindMapping(st, start, length)) {
        return;
    }
    const auto begin = reinterpret_cast<uintptr_t>(start);
    map.begin.store(begin, std::memory_order_relaxed);
    map.end.store(begin + length, std::memory_order_relaxed);
}

}  // namespace

void GuardMap(MDB_env* env) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    mdb_env_set_assert(env, OnAssertion);
    const char* path = nullptr;
    if (mdb_env_get_path(env, &path) != 0 || path == nullptr) {
        path = "";
    }
    std::lock_guard lock(g_registering);
    for (GuardedMap& map : g_maps) {
        if (map.env.load(std::memory_order_relaxed) == nullptr) {
            size_t i = 0;
            for (; path[i] != '\0' && i + 1 < kFolderBytes; ++i) {
                const auto c = static_cast<unsigned char>(path[i]);
                map.folder[i] = c < 0x20 || c == 0x7f ? '?' : path[i];
            }
            map.folder[i] = '\0';
            SetRange(map, env);
            map.env.store(env, std::memory_order_release);
            return;
        }
    }
}

void MapMoved(MDB_env* env) {
    std::lock_guard lock(g_registering);
    for (GuardedMap& map : g_maps) {
        if (map.env.load(std::memory_order_relaxed) == env) {
            SetRange(map, env);
        }
    }
}

void UnguardMap(MDB_env* env) {
    std::lock_guard lock(g_registering);
    for (GuardedMap& map : g_maps) {
        if (map.env.load(std::memory_order_relaxed) == env) {
            map.env.store(nullptr, std::memory_order_release);
            map.end.store(0, std::memory_order_relaxed);
        }
    }
}

CheckRunning::CheckRunning() {
    g_checksRunning.fetch_add(1, std::memory_order_relaxed);
}

CheckRunning::~CheckRunning() {
    g_checksRunning.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace qlmdb::internal
