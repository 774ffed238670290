#pragma once

#include <QString>
#include <QStringList>

namespace zdb {

// PostgreSQL connection strings, in key=value or URI form ("postgresql://user:password@host/db?k=v").

// Whether the string is a URI (its scheme in any case).
bool conninfoIsUri(const QString& conninfo);

// The string without its secrets (password, sslpassword, oauth_client_secret; in a URI also the password of
// its user part). The names of the secrets removed are added to `removed`. A string without secrets comes
// back unchanged; of a string libpq would refuse only the part before the fault is kept.
QString conninfoWithoutSecrets(const QString& conninfo, QStringList* removed = nullptr);

// The string as libpq is to read it: a URI scheme written in any case ("POSTGRESQL://") in lower case, the
// only case libpq knows (otherwise the whole URI, password included, is taken for a keyword).
QString conninfoNormalized(const QString& conninfo);

// The value of a keyword as libpq reads the string (the last occurrence wins; a URI's user part and
// percent-encoding decoded). Empty when the keyword is absent or the string does not parse.
QString conninfoValue(const QString& conninfo, const char* keyword);

// A message of libpq with every given secret that occurs in it replaced by "***".
QString withoutSecrets(const QString& message, const QStringList& secrets);
// A message of libpq about a string it could not read, which quotes parts of that string: the quoted parts
// are replaced by "..." (a secret may be among them).
QString withoutQuotedParts(const QString& message);

}  // namespace zdb
