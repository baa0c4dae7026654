// The file key derived from the master password, held in guarded memory and never in a QString.
#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace data {

// A KeyRing holds one 32-byte key and the 16-byte file salt it goes with. Connection strings and the
// whole-file routines carry the ring's token (an opaque text that is no key) where a password would
// go; the engine gets the key bytes straight from the ring.
class KeyRing {
public:
    static constexpr int KeyBytes = 32;
    static constexpr int SaltBytes = 16;
    // Argon2id limits of key format 1 (libsodium's INTERACTIVE): about 0.3 to 1 s here.
    static constexpr unsigned long long OpsLimit = 2;
    static constexpr size_t MemLimit = size_t(64) << 20;

    KeyRing();
    ~KeyRing();
    KeyRing(const KeyRing&) = delete;
    KeyRing& operator=(const KeyRing&) = delete;

    // The program's own ring: the key of the open file, when it is keyed.
    static KeyRing& current();

    // Derives the key from the password over salt (SaltBytes bytes). Throws DbError when the
    // salt has the wrong size or memory runs out.
    void derive(const QString& password, const QByteArray& salt);
    // Derives with a fresh random salt, for a file about to be written under a new password.
    void deriveWithNewSalt(const QString& password);
    // Takes other's key; other is left empty.
    void takeFrom(KeyRing& other);
    bool isKeyed() const;
    // Wipes the key; the token stays and stands for "no key" until the next derive.
    void forget();
    const QString& token() const { return token_; }

    // The ring whose token is text, or nullptr when text is an ordinary password.
    static const KeyRing* find(const QString& text);
    // The first SaltBytes bytes of a file (empty when it is shorter or cannot be read): the engine's
    // own salt, readable before the file is opened.
    static QByteArray fileSalt(const QString& path);

    // Keys a handle, or binds the key as text for ATTACH ... KEY ?; both throw DbError when the ring
    // holds no key (it was forgotten).
    void keyHandle(sqlite3* db) const;
    // The engine's raw-key-with-salt text "x'<hex key><hex salt>'" and its length, in guarded memory.
    const char* keyText(int* length) const;

private:
    char* text_ = nullptr; // sodium_malloc'd: x' + 96 hex + ' + NUL
    QString token_;
};

} // namespace data
