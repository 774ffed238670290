/*
 * Keeps one process-wide table of routines, keyed by the lower-cased qualified flat name and
 * guarded by a single mutex, so registering, looking up and listing SQL functions may run from any
 * thread. Names that differ only in case share one entry, and the last registration of a name
 * replaces the earlier one.
 */
#include "Routines.h"

#include <QHash>

#include <mutex>

namespace zdb {

namespace {
struct Registry {
    std::mutex mutex;
    QHash<QString, RoutineInfo> routines;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void registerRoutine(const QString& qualifiedFlatName, RoutineInfo info) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.routines.insert(qualifiedFlatName.toLower(), std::move(info));
}

// Returns a copy of the stored info, so the caller still holds it after the lock is released, even
// if the name is registered again.
std::optional<RoutineInfo> findRoutine(const QString& qualifiedFlatName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.routines.constFind(qualifiedFlatName.toLower());
    if (it == r.routines.constEnd()) return std::nullopt;
    return it.value();
}

std::vector<std::pair<QString, RoutineInfo>> sqlFunctionRoutines() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::pair<QString, RoutineInfo>> out;
    for (auto it = r.routines.cbegin(); it != r.routines.cend(); ++it)
        if (it.value().sqlFunction) out.emplace_back(it.key(), it.value());
    return out;
}

}  // namespace zdb
