#pragma once
#include <QString>

// Password hashes (Argon2id through libsodium's crypto_pwhash_str).
namespace PasswordHash {
QString hash(const QString& password);
bool verify(const QString& storedHash, const QString& password);
}
