#pragma once

#include "Value.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zdb {

class Connection;

// Stored routines of the plant database on the embedded backend, written in C++. (On PostgreSQL the
// same routines are SQL functions of the plant database.) A routine is registered under
// "schema.flat_name", where a package routine's flat name is "package__routine". Routines marked as SQL
// functions can also be called inside statements under their flat name.
using Routine = std::function<Value(Connection&, const std::vector<Value>&)>;

struct RoutineInfo {
    Routine fn;
    int argCount = -1;  // -1: any number
    bool sqlFunction = false;
    bool deterministic = false;
};

// Registers (or replaces) a routine. SQL functions reach connections opened afterwards.
void registerRoutine(const QString& qualifiedFlatName, RoutineInfo info);
// empty when no such routine
std::optional<RoutineInfo> findRoutine(const QString& qualifiedFlatName);
std::vector<std::pair<QString, RoutineInfo>> sqlFunctionRoutines();

}  // namespace zdb
