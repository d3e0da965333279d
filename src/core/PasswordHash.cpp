/*
 * Hashes passwords with libsodium's crypto_pwhash_str at the interactive limits and checks them
 * against stored hash strings, initialising libsodium once on first use.
 */
#include "PasswordHash.h"

#include "AppError.h"

#include <sodium.h>

namespace {
void ensureInit()
{
    // A function-local static runs sodium_init only once; a failed init is remembered, and every
    // later call throws again.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw AppError(QStringLiteral("无法初始化密码库。"));
}
}

QString PasswordHash::hash(const QString& password)
{
    ensureInit();
    const QByteArray pw = password.toUtf8();
    // crypto_pwhash_STRBYTES leaves room for the hash string's terminating NUL; the string is
    // ASCII, so Latin-1 reads it unchanged.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw AppError(QStringLiteral("生成密码散列时内存不足。"));
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString& storedHash, const QString& password)
{
    ensureInit();
    const QByteArray h = storedHash.toLatin1();
    // An empty string never verifies, and a string as long as the buffer or longer cannot be one
    // that crypto_pwhash_str wrote.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}
