#pragma once

#include "../Connection.h"

#include <memory>

namespace zdb {

// Embedded plant database: a folder with one SQLite file per schema, attached under the schema's name,
// plus "catalogo.db" as the main file so that a transaction over several schemas commits atomically, and
// "sequencias.db", the values handed out by the sequences (written apart from every transaction; made when
// a session first needs it).
std::unique_ptr<Connection> openSqlite(const ConnectionParams& params);

// File of a schema inside the plant database folder.
QString sqliteSchemaFile(const QString& folder, const QString& schema);
QString sqliteMainFile(const QString& folder);
// The store of the values handed out by the plant database's sequences (one file, written on its own).
QString sqliteSequenceFile(const QString& folder);

}  // namespace zdb
