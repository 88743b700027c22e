#pragma once

#include "update/version_file.h"

#include <QByteArray>
#include <QString>

// The release key's public half built into this program (32 bytes). Releases are signed with
// its private half, which is kept outside the source tree (scripts/sign_release.sh).
QByteArray BuiltInReleaseKey();

// True when the version file names a download (size, SHA-256, address), an issue date, and its
// Ed25519 signature over all of them, version and description included, checks against
// `publicKey`. Otherwise `reason` says
// what is wrong.
bool VerifyRelease(const TVersionInfo &info, const QByteArray &publicKey, QString *reason);
