#include "PasswordHash.h"

#include "Error.h"

#include <sodium.h>

#include <QByteArray>

namespace zdb {

namespace {
void ensureSodium() {
    static const int rc = sodium_init();
    if (rc < 0) throw Error(QStringLiteral("libsodium could not be initialised"));
}
}  // namespace

QString hashPassword(const QString& password) {
    ensureSodium();
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                         crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    if (rc != 0) throw Error(QStringLiteral("password hashing ran out of memory"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& hash, const QString& password) {
    ensureSodium();
    const QByteArray h = hash.toLatin1();
    if (h.isEmpty()) return false;
    QByteArray pw = password.toUtf8();
    const int rc = crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size()));
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    return rc == 0;
}

}  // namespace zdb
