#pragma once

#include "update/version_file.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <sodium.h>

// A release key made for one test run, and version files signed with it.
struct TestReleaseKey
{
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    // What the version files made below name as the download's address and issue date.
    QString downloadUrl;
    QDateTime issued = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

    TestReleaseKey()
    {
        if (sodium_init() >= 0)
            crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                                reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    QByteArray sign(const TVersionInfo &info) const
    {
        const QByteArray message = SignedReleaseMessage(info);
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }

    // The version file of `payload` as `version`, signed.
    QByteArray versionFile(const QString &version, const QByteArray &payload,
                           const QString &description = QStringLiteral("Faster and safer")) const
    {
        TVersionInfo info;
        info.Version = version;
        info.Description = description;
        info.Size = payload.size();
        info.Sha256 = QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
        info.Issued = issued;
        info.Url = downloadUrl;
        return format(info, sign(info));
    }

    static QByteArray format(const TVersionInfo &info, const QByteArray &signature)
    {
        return "version=" + info.Version.toUtf8() + "\r\ndescription=" + info.Description.toUtf8() +
               "\r\nsize=" + QByteArray::number(info.Size) + "\r\nsha256=" + info.Sha256.toHex() +
               "\r\nissued=" + IssuedText(info.Issued).toUtf8() + "\r\nurl=" + info.Url.toUtf8() +
               "\r\nsignature=" + signature.toBase64() + "\r\n";
    }
};

// A program that, when started, writes its arguments into the file `marker`.
inline QByteArray MarkerProgram(const QString &marker)
{
    return "#!/bin/sh\necho started \"$@\" > '" + marker.toUtf8() + "'\n";
}
