#pragma once

namespace zdb {

// The file system layer the plant database's files are opened with: the operating system's, except that a
// rollback journal that already exists, and whose directory entry is known to be on disk, is opened without
// syncing its folder again at every transaction (the journal of a schema file stays in place between
// transactions). Registered on the first call.
const char* sqliteVfsName();

}  // namespace zdb
