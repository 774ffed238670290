#pragma once

#include "../Connection.h"

#include <memory>

namespace zdb {

// Embedded plant database: a folder with the file "planta.db", which holds the objects of every schema
// (written with a write-ahead log, so a commit is one flush and a transaction over several schemas is
// atomic), and "sequencias.db", the values handed out by the sequences (written apart from every
// transaction; made when a session first needs it). A folder of the former layout (one file per schema and
// "catalogo.db") is brought into the one file when first opened.
std::unique_ptr<Connection> openSqlite(const ConnectionParams& params);

// The file of the plant database inside its folder.
QString sqliteMainFile(const QString& folder);
// The main file of the former layout.
QString sqliteFormerMainFile(const QString& folder);
// The store of the values handed out by the plant database's sequences (one file, written on its own).
QString sqliteSequenceFile(const QString& folder);

}  // namespace zdb
