/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string functions at the interactive
 * limits, starting libsodium once on first use. A stored value without the Argon2id prefix is
 * compared as plain text instead.
 */
#include "platform/PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace platform::passwordhash {
namespace {

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

} // namespace

QString hash(const QString& password) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    // The buffer holds the NUL-terminated hash string with its parameters and salt, which
    // fromLatin1 then reads up to the NUL.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing the password");
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool matches(const QString& typed, const QString& stored) {
    // isHash only checks the prefix; a value that has the prefix but is malformed fails
    // verification and yields false.
    if (!isHash(stored))
        return typed == stored;
    ensureSodium();
    const QByteArray bytes = typed.toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

} // namespace platform::passwordhash
