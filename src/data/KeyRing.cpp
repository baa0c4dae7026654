/*
 * Derives an Argon2id key from a password and salt, and stores it as the engine's hex
 * key-with-salt text in sodium-guarded memory. Each ring adds itself to a process-wide set when
 * constructed and leaves it when destroyed, so find can map a token back to its ring. A key must
 * come from derive or takeFrom before keyText or keyHandle, which throw on an empty ring.
 */
#include "data/KeyRing.h"

#include "data/DbError.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>

namespace data {
namespace {

// x' + hex key + hex salt + ' + NUL
constexpr int TextLength = 2 + 2 * (KeyRing::KeyBytes + KeyRing::SaltBytes) + 2;

void ensureSodium() {
    // sodium_init runs once per process and its result is kept, so a failed start makes every
    // later call throw too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(DbError::Kind::Usage, QStringLiteral("The cryptography library could not start."));
}

QSet<const KeyRing*>& rings() {
    static QSet<const KeyRing*> all;
    return all;
}

} // namespace

KeyRing::KeyRing() {
    ensureSodium();
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    // Starts with a control character, so no password typed or set in the environment looks like it.
    token_ = QStringLiteral("\x01key:") +
             QString::fromLatin1(QByteArray(reinterpret_cast<char*>(random), 16).toHex());
    rings().insert(this);
}

KeyRing::~KeyRing() {
    forget();
    rings().remove(this);
}

KeyRing& KeyRing::current() {
    static KeyRing ring;
    return ring;
}

void KeyRing::derive(const QString& password, const QByteArray& salt) {
    // The size is checked before forget, so a wrong salt leaves any held key in place.
    if (salt.size() != SaltBytes)
        throw DbError(DbError::Kind::Damaged, QStringLiteral("The file's key salt cannot be read."));
    forget();
    char* text = static_cast<char*>(sodium_malloc(TextLength));
    auto* key = static_cast<unsigned char*>(sodium_malloc(KeyBytes));
    if (!text || !key) {
        sodium_free(text);
        sodium_free(key);
        throw DbError(DbError::Kind::Usage, QStringLiteral("Out of memory."));
    }
    QByteArray bytes = password.toUtf8();
    const int rc = crypto_pwhash(key, KeyBytes, bytes.constData(), quint64(bytes.size()),
                                 reinterpret_cast<const unsigned char*>(salt.constData()), OpsLimit, MemLimit,
                                 crypto_pwhash_ALG_ARGON2ID13);
    // The plain password bytes are wiped as soon as hashing ends, whether it succeeded or not.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (rc != 0) {
        sodium_free(text);
        sodium_free(key);
        throw DbError(DbError::Kind::Usage, QStringLiteral("Out of memory while deriving the key."));
    }
    text[0] = 'x';
    text[1] = '\'';
    sodium_bin2hex(text + 2, 2 * KeyBytes + 1, key, KeyBytes);
    // Each bin2hex writes a NUL after its hex: the second call overwrites the first's NUL at index
    // 66, and its own NUL at index 98 is replaced by the closing quote.
    sodium_bin2hex(text + 2 + 2 * KeyBytes, 2 * SaltBytes + 1,
                   reinterpret_cast<const unsigned char*>(salt.constData()), SaltBytes);
    text[TextLength - 2] = '\'';
    text[TextLength - 1] = '\0';
    sodium_free(key); // wipes it
    text_ = text;
}

void KeyRing::deriveWithNewSalt(const QString& password) {
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    randombytes_buf(salt.data(), SaltBytes);
    derive(password, salt);
}

void KeyRing::takeFrom(KeyRing& other) {
    // Without this, forget would wipe the key before it is taken, leaving both rings empty.
    if (&other == this)
        return;
    forget();
    text_ = other.text_;
    // Nulling other's pointer moves ownership, so other's forget or destructor no longer frees
    // this buffer.
    other.text_ = nullptr;
}

bool KeyRing::isKeyed() const {
    return text_ != nullptr;
}

void KeyRing::forget() {
    // sodium_free wipes the whole allocation before it is released.
    sodium_free(text_);
    text_ = nullptr;
}

const KeyRing* KeyRing::find(const QString& text) {
    // Tokens begin with the control character, so text without it skips the scan.
    if (!text.startsWith(QLatin1Char('\x01')))
        return nullptr;
    for (const KeyRing* ring : std::as_const(rings())) {
        if (ring->token_ == text)
            return ring;
    }
    return nullptr;
}

QByteArray KeyRing::fileSalt(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = f.read(SaltBytes);
    // A file shorter than SaltBytes yields an empty array, which derive rejects as a damaged salt.
    return salt.size() == SaltBytes ? salt : QByteArray();
}

const char* KeyRing::keyText(int* length) const {
    if (!text_)
        throw DbError(DbError::Kind::WrongPassword, ErrorText::NotValidPassword);
    *length = TextLength - 1;
    return text_;
}

void KeyRing::keyHandle(sqlite3* db) const {
    int length = 0;
    const char* text = keyText(&length);
    sqlite3_key(db, text, length);
}

} // namespace data
