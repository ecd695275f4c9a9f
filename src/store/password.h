#pragma once
// Account passwords. Tab_User.UserPsw holds an Argon2id hash string of libsodium's
// crypto_pwhash_str ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"): salted, slow to guess, and
// carrying its own parameters. A password is never stored, and checks verify against the hash,
// never compare hashes. Texts are hashed as UTF-8.
//
// Each call costs tens of milliseconds and 64 MiB of memory (the interactive limits) by design.
// Safe to call from any thread.

#include <QString>

#include <optional>

namespace rm {

// The hash string to store for `password`; std::nullopt when the library cannot run or runs out
// of memory.
std::optional<QString> hashPassword(const QString &password);

// True when `password` is the one `storedHash` was made from. False for a wrong password and for
// anything that is not a hash string of ours (an empty text, an old digest).
bool verifyPassword(const QString &password, const QString &storedHash);

} // namespace rm
