// The master password is kept as an Argon2id hash string, never in clear.
#pragma once

#include <QString>

namespace platform::passwordhash {

// A self-describing Argon2id hash ("$argon2id$v=19$..."), salted anew each time.
QString hash(const QString& password);
bool isHash(const QString& stored);
// True when typed is the password behind stored; a stored value that is not a hash (an older file)
// is compared as it stands. Exact: case and blanks count.
bool matches(const QString& typed, const QString& stored);

} // namespace platform::passwordhash
