/*
 * Hashes and checks account passwords with libsodium's Argon2id string functions. Both calls make
 * sure the library is initialised, turn the password into UTF-8 bytes and wipe those bytes with
 * sodium_memzero right after the library has used them. The result is examined only after that
 * wipe, so the wipe also runs when hashing or verifying fails.
 */
#include "store/password.h"

#include <QByteArray>

#include <sodium.h>

namespace rm {

namespace {

// sodium_init once per process; a function-local static makes the first call thread-safe.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::optional<QString> hashPassword(const QString &password)
{
    if (!sodiumReady())
        return std::nullopt;
    // A writable copy, so that its buffer can be wiped after hashing.
    QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int result =
        crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (result != 0)
        return std::nullopt;
    // The library writes a zero-terminated ASCII string into the buffer, and fromLatin1 reads it
    // up to that terminator.
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QString &password, const QString &storedHash)
{
    if (!sodiumReady())
        return false;
    const QByteArray hash = storedHash.toLatin1();
    // crypto_pwhash_str_verify reads a zero-terminated string of at most STRBYTES - 1 characters.
    if (hash.isEmpty() || hash.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return false;
    QByteArray bytes = password.toUtf8();
    const bool verified = crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                                   static_cast<unsigned long long>(bytes.size())) == 0;
    sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return verified;
}

} // namespace rm
