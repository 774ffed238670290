#pragma once

#include "../Connection.h"

#include <memory>

namespace zdb {

// Plant database on a PostgreSQL server (libpq). SERVER NAME is a libpq connection string without user
// and password (for example "host=127.0.0.1 port=5432 dbname=plant"); the user name is lower-cased, as
// the server keeps role names.
std::unique_ptr<Connection> openPostgres(const ConnectionParams& params);

// The search path every session of the station uses: the compatibility functions of the plant database
// (schema zorva) come before the server's own, then the other plant schemas.
QString postgresSearchPath();

}  // namespace zdb
