/*
 * Checks a parsed version file against the release key using libsodium's detached Ed25519
 * verification. The key comes from the build as a hexadecimal macro. VerifyRelease first refuses a
 * version file that lacks any field the download later relies on. It then verifies the signature
 * over the bytes that SignedReleaseMessage builds from that file.
 */
#include "update/release_signature.h"

#include <sodium.h>

#ifndef PENRICOT_RELEASE_PUBLIC_KEY
#error "PENRICOT_RELEASE_PUBLIC_KEY (64 hexadecimal digits) must be defined by the build"
#endif

QByteArray BuiltInReleaseKey()
{
    // QByteArray::fromHex skips characters that are not hex digits, so a malformed macro gives a
    // key of the wrong length, which VerifyRelease refuses at its size check.
    return QByteArray::fromHex(PENRICOT_RELEASE_PUBLIC_KEY);
}

bool VerifyRelease(const TVersionInfo &info, const QByteArray &publicKey, QString *reason)
{
    // Every refusal goes through here, so `reason` is written only when the caller passed one, and
    // each check can return false in a single statement.
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (info.Size <= 0)
        return fail(QStringLiteral("the version file names no download size"));
    if (info.Sha256.size() != 32)
        return fail(QStringLiteral("the version file names no SHA-256 of the download"));
    if (!info.Issued.isValid())
        return fail(QStringLiteral("the version file names no issue date"));
    if (info.Url.isEmpty())
        return fail(QStringLiteral("the version file names no download address"));
    if (info.Signature.size() != crypto_sign_BYTES)
        return fail(QStringLiteral("the version file carries no signature"));
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return fail(QStringLiteral("no release key to check the signature with"));
    // sodium_init returns 1 when already initialised, so it may run on every call; only a negative
    // value means the library cannot be used.
    if (sodium_init() < 0)
        return fail(QStringLiteral("the signature library could not start"));
    const QByteArray message = SignedReleaseMessage(info);
    // Returns 0 only when the signature matches this exact message under this key, so any changed
    // field or a signature made with another key refuses the release.
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char *>(info.Signature.constData()),
            reinterpret_cast<const unsigned char *>(message.constData()),
            static_cast<unsigned long long>(message.size()),
            reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0)
        return fail(QStringLiteral("the release signature does not match"));
    return true;
}
