#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zdb {

// A statement of the station's SQL, with its named binds (":name") found and numbered.
// Binds inside string literals, quoted identifiers and comments are not binds; "::" outside them
// stands for one literal colon (commented-out sections of the module's SQL double their colons).
struct ParsedSql {
    QString text;                  // the statement with each bind replaced by the driver's placeholder
    QStringList names;             // distinct bind names in order of first use, as written
    std::vector<int> occurrences;  // for each placeholder in the text, its index into names
};

using PlaceholderFn = std::function<QString(int /*1-based index*/)>;

ParsedSql parseSql(const QString& sql, const PlaceholderFn& placeholder);

// Bind names as written in the SQL, without running the statement (what a query's Params list shows).
QStringList bindNames(const QString& sql);

// The embedded backend keeps the objects of every plant schema in one file, each under its own name, except
// the few names that more than one schema uses (see embeddedName). Rewrites each "schema.name" of a plant
// schema outside literals, quoted identifiers and comments into the name the object has in that file;
// everything else is left as written. With `bareSchema` given, names written without schema are that
// schema's (as in the statements a schema file of the former layout kept) and are rewritten too.
QString withEmbeddedNames(const QString& sql, const QString& bareSchema = {});

// The name under which the embedded backend keeps the plant schema's object `name`.
QString embeddedName(const QString& schema, const QString& name);

// A SELECT that locks the rows it reads until its transaction ends ends with "FOR UPDATE", as on the server.
// The embedded backend has no row locks: its transactions begin by taking the database's write lock, which
// already keeps every other writer waiting until they end, so the clause is removed there. Returns the text
// without a final "FOR UPDATE" (outside literals and comments; a final ";" and comments after it stay out).
QString withoutRowLock(const QString& sql);

}  // namespace zdb
