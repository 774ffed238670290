#include "SqliteVfs.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace zdb {

namespace {

// A rollback journal is opened with "create" at the start of every write transaction; the operating
// system's layer then syncs the journal's folder at the journal's first sync, so that a journal just created
// cannot vanish in a power loss. With persistent journals the file is created once and kept, and that
// folder sync is one more disk flush in every commit for nothing. Here a journal that exists is opened
// without "create" (so without the folder sync) once its folder has been synced after the file came to be:
// this process syncs the folder the first time it meets a journal file (by device and inode), and again
// whenever the file at that path is another one. A journal that does not exist is created as before.

sqlite3_vfs* g_base = nullptr;

struct Arquivo {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    bool operator==(const Arquivo& o) const { return dispositivo == o.dispositivo && inode == o.inode; }
};

std::mutex g_mutex;
std::map<std::string, Arquivo> g_pastaSincronizada;  // journal path -> the file whose folder entry is on disk

bool arquivoEm(const char* path, Arquivo& a) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    a = {st.st_dev, st.st_ino};
    return true;
}

bool sincronizaPasta(const std::string& path) {
    const auto barra = path.rfind('/');
    const std::string pasta = barra == std::string::npos ? std::string(".")
                              : barra == 0               ? std::string("/")
                                                         : path.substr(0, barra);
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// True when the journal at `path` exists and its folder entry is on disk; `a` is the file.
bool journalDuravel(const char* path, Arquivo& a) {
    if (!arquivoEm(path, a)) return false;
    std::lock_guard lock(g_mutex);
    const auto it = g_pastaSincronizada.find(path);
    if (it != g_pastaSincronizada.end() && it->second == a) return true;
    if (!sincronizaPasta(path)) return false;
    g_pastaSincronizada[path] = a;
    return true;
}

int abre(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && (flags & SQLITE_OPEN_CREATE) &&
        !(flags & SQLITE_OPEN_EXCLUSIVE)) {
        Arquivo antes;
        if (journalDuravel(name, antes)) {
            const int rc = g_base->xOpen(g_base, name, file, flags & ~SQLITE_OPEN_CREATE, outFlags);
            Arquivo depois;
            if (rc == SQLITE_OK && arquivoEm(name, depois) && depois == antes) return SQLITE_OK;
            // Gone or replaced meanwhile: opened the ordinary way below.
            if (file->pMethods) file->pMethods->xClose(file);
            file->pMethods = nullptr;
        }
    }
    return g_base->xOpen(g_base, name, file, flags, outFlags);
}

// When the process runs as root, the operating system's layer gives every journal it opens the owner of its
// database file, at the start of every write transaction. A change of owner to the same owner still marks
// the file's inode as changed, and the journal's next sync then writes the inode too: one more disk write
// in every commit. The owner is changed only when it differs.
sqlite3_syscall_ptr g_fchown = nullptr;

int fchownQuandoDifere(int fd, uid_t uid, gid_t gid) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (uid == static_cast<uid_t>(-1) || st.st_uid == uid) &&
        (gid == static_cast<gid_t>(-1) || st.st_gid == gid))
        return 0;
    return reinterpret_cast<int (*)(int, uid_t, gid_t)>(g_fchown)(fd, uid, gid);
}

sqlite3_vfs* registra() {
    g_base = sqlite3_vfs_find(nullptr);
    if (!g_base) return nullptr;
    // Replaced once, before the first file of the plant database is opened.
    if (g_base->iVersion >= 3 && g_base->xGetSystemCall && g_base->xSetSystemCall) {
        g_fchown = g_base->xGetSystemCall(g_base, "fchown");
        if (g_fchown)
            g_base->xSetSystemCall(g_base, "fchown",
                                   reinterpret_cast<sqlite3_syscall_ptr>(fchownQuandoDifere));
    }
    static sqlite3_vfs vfs = *g_base;
    vfs.zName = "zorva";
    vfs.pNext = nullptr;
    vfs.xOpen = abre;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
    return &vfs;
}

}  // namespace

const char* sqliteVfsName() {
    static sqlite3_vfs* vfs = registra();
    return vfs ? vfs->zName : nullptr;
}

}  // namespace zdb
