#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Password protection of budget files: every page of the file and of its rollback journal is
// sealed with XChaCha20-Poly1305 by a file layer (an engine VFS) over the default one. The
// layout is described in docs/budget-file-format.md.
namespace SealedVfs {

// The block of our own that precedes the engine's pages in a protected file.
constexpr int HeaderSize = 4096;
// Bytes kept free at the end of every page: the nonce (24) and the tag (16).
constexpr int ReserveBytes = 40;
// The name the file layer is registered under.
const char *Name();
// The URI parameter that names the key of an opening.
constexpr const char *KeyParameter = "pnrckey";

// A page key derived from a password, in guarded memory that is wiped when the last opening
// that uses it is closed.
class TKey;

// Does the file start with the header of a protected budget file?
bool HasHeader(const QString &fileName);
// The header's page size, or 0 when the file has no valid header.
int HeaderPageSize(const QString &fileName);

// A new header (fresh salt) for pages of pageSize bytes and the key the password gives for it.
struct TNewFile
{
    QByteArray header;
    std::shared_ptr<TKey> key;
};
TNewFile NewHeader(const QString &password, int pageSize);

// The key for the file's header with the password. Null when the header is not valid
// (badHeader set) or the password does not fit it.
std::shared_ptr<TKey> KeyForFile(const QString &fileName, const QString &password,
                                 bool *badHeader = nullptr);

// Makes the key usable by openings whose URI carries the returned token; the token is given
// back with Forget when the connection is closed (open files keep their key until closed).
QByteArray Remember(const std::shared_ptr<TKey> &key);
void Forget(const QByteArray &token);
// A second token for the key that `token` names (empty when there is none), for another
// opening of the same file; each token is forgotten on its own.
QByteArray Share(const QByteArray &token);

// A URI that opens fileName through the file layer with the remembered key.
QByteArray UriFor(const QString &fileName, const QByteArray &token);

// The system's error number of the last failed file call on this thread (0: none since the
// last clear); the engine does not keep it for errors found while committing.
int LastSystemError();
void ClearLastSystemError();

// True for the engine's result code of a page whose seal does not match.
bool IsSealFailure(int extendedCode);

} // namespace SealedVfs
