#pragma once

#include <QString>

namespace zdb {

// Argon2id password hashes in libsodium's self-describing text form. The plain password never leaves
// these functions.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& hash, const QString& password);

}  // namespace zdb
