#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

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

// What the header of an open sealed file says about its pages (see "Closed cleanly" in
// docs/budget-file-format.md).
enum class TPagesState
{
    NotSealed, // a plain file: nothing is recorded
    InUse,     // not closed cleanly since its last change (or never): nothing to compare
    Verified,  // closed cleanly, and the pages are the ones recorded then
    Differs,   // closed cleanly, but some page is not the one recorded then
};
struct TPagesCheck
{
    TPagesState state = TPagesState::NotSealed;
    qint64 pages = 0;         // pages in the file now
    qint64 recordedPages = 0; // pages recorded at the clean close
};
// Compares the open file's pages with the digest recorded at its last clean close. The caller
// holds at least a read lock, so that no other process writes meanwhile.
TPagesCheck CheckPages(sqlite3 *db);
// Records the digest of the open file's pages in its header and marks it closed cleanly (a
// version-1 header is upgraded). The caller holds the write lock and has nothing uncommitted.
// False when the header could not be written; the file then stays marked as in use.
bool RecordCleanClose(sqlite3 *db);

} // namespace SealedVfs
