#include "store/sealed_vfs.h"

#include <QFile>
#include <QUrl>

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace SealedVfs {

namespace {

// Header layout (big-endian numbers); see docs/budget-file-format.md.
constexpr char Magic[16] = {'P', 'e', 'n', 'r', 'i', 'c', 'o', 't',
                            ' ', 's', 'e', 'a', 'l', 'e', 'd', '\0'};
constexpr int OffVersion = 16;
constexpr int OffPageSize = 20;
constexpr int OffReserve = 24;
constexpr int OffCipher = 28;
constexpr int OffKdf = 32;
constexpr int OffOps = 36;
constexpr int OffMem = 44;
constexpr int OffSalt = 52;
constexpr int OffCheck = 68;
constexpr int CheckedBytes = OffCheck;
constexpr int CheckSize = 32;
// The state block: whether the file was closed cleanly and the digest of its pages then.
constexpr int OffState = 100;
constexpr int OffStatePages = 104;
constexpr int OffDigest = 112;
constexpr int OffStateSeal = 144;
constexpr int StateBlockEnd = 176;
constexpr int DigestSize = 32;
constexpr quint32 StateClean = 1;
constexpr quint32 StateInUse = 2;
// Version 1 has no state block; it is read and upgraded at the next clean close.
constexpr quint32 Version = 2;
constexpr quint32 FirstVersion = 1;
constexpr quint32 CipherXChaCha20Poly1305 = 1;
constexpr quint32 KdfArgon2id13 = 1;
constexpr int NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(NonceSize + TagSize == ReserveBytes);
static_assert(crypto_pwhash_SALTBYTES == 16);
constexpr char KdfContext[crypto_kdf_CONTEXTBYTES + 1] = "PnrcPage";
// A file's scratch page: the largest page and the header fit.
constexpr size_t BufferSize = 65536;
static_assert(BufferSize >= HeaderSize);

void putBE(unsigned char *p, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
}

quint64 getBE(const unsigned char *p, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot be initialised");
}

} // namespace

class TKey
{
public:
    static constexpr size_t KeySize = 32;
    static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == KeySize);
    TKey()
        : page(static_cast<unsigned char *>(sodium_malloc(4 * KeySize)))
        , check(page + KeySize)
        , state(check + KeySize)
        , digest(state + KeySize)
    {
        if (!page)
            throw std::bad_alloc();
    }
    ~TKey() { sodium_free(page); } // wipes the keys
    TKey(const TKey &) = delete;
    TKey &operator=(const TKey &) = delete;

    unsigned char *page;   // seals pages
    unsigned char *check;  // the header's password check
    unsigned char *state;  // seals the header's state block
    unsigned char *digest; // the digest of the pages' seals
    int pageSize = 0;
    QByteArray header; // the whole header of the file the key belongs to
};

namespace {

bool validHeader(const QByteArray &header, quint64 *ops = nullptr, quint64 *mem = nullptr,
                 int *pageSize = nullptr)
{
    if (header.size() < HeaderSize || std::memcmp(header.constData(), Magic, sizeof Magic) != 0)
        return false;
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    const quint64 size = getBE(h + OffPageSize, 4);
    const quint64 o = getBE(h + OffOps, 8);
    const quint64 m = getBE(h + OffMem, 8);
    // Bounds keep a crafted header from making the key derivation run for hours.
    const quint64 version = getBE(h + OffVersion, 4);
    const bool ok = (version == Version || version == FirstVersion) && size >= 512 &&
                    size <= 65536 && (size & (size - 1)) == 0 &&
                    getBE(h + OffReserve, 4) == ReserveBytes &&
                    getBE(h + OffCipher, 4) == CipherXChaCha20Poly1305 &&
                    getBE(h + OffKdf, 4) == KdfArgon2id13 && o >= crypto_pwhash_OPSLIMIT_MIN &&
                    o <= 16 && m >= 8192 && m <= (quint64(1) << 30);
    if (ok && ops)
        *ops = o;
    if (ok && mem)
        *mem = m;
    if (ok && pageSize)
        *pageSize = int(size);
    return ok;
}

// The page key and the header check of a password; false when the derivation fails (memory).
bool derive(const QString &password, const unsigned char *salt, quint64 ops, quint64 mem, TKey &key,
            unsigned char check[CheckSize], const unsigned char *headerBytes)
{
    QByteArray secret = password.toUtf8();
    unsigned char master[crypto_kdf_KEYBYTES];
    const int rc = crypto_pwhash(master, sizeof master, secret.constData(), quint64(secret.size()),
                                 salt, ops, size_t(mem), crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(secret.data(), size_t(secret.size()));
    if (rc != 0)
        return false;
    crypto_kdf_derive_from_key(key.page, TKey::KeySize, 1, KdfContext, master);
    crypto_kdf_derive_from_key(key.check, TKey::KeySize, 2, KdfContext, master);
    crypto_kdf_derive_from_key(key.state, TKey::KeySize, 3, KdfContext, master);
    crypto_kdf_derive_from_key(key.digest, TKey::KeySize, 4, KdfContext, master);
    crypto_generichash(check, CheckSize, headerBytes, CheckedBytes, key.check, TKey::KeySize);
    sodium_memzero(master, sizeof master);
    return true;
}

// Writes the state block of a version-2 header (the first StateBlockEnd bytes in h): the state,
// the pages and their digest at a clean close (zeros otherwise), sealed with the state key.
void fillState(const TKey &key, unsigned char *h, quint32 state, quint64 pages,
               const unsigned char *digest)
{
    putBE(h + OffState, state, 4);
    putBE(h + OffStatePages, pages, 8);
    if (digest)
        std::memcpy(h + OffDigest, digest, DigestSize);
    else
        std::memset(h + OffDigest, 0, DigestSize);
    crypto_generichash(h + OffStateSeal, DigestSize, h, OffStateSeal, key.state, TKey::KeySize);
}

// A version-2 header whose state block says "closed cleanly" and is sealed by this key.
bool claimsClean(const TKey &key, const unsigned char *h)
{
    if (getBE(h + OffVersion, 4) != Version || getBE(h + OffState, 4) != StateClean)
        return false;
    unsigned char seal[DigestSize];
    crypto_generichash(seal, DigestSize, h, OffStateSeal, key.state, TKey::KeySize);
    return sodium_memcmp(seal, h + OffStateSeal, DigestSize) == 0;
}

QByteArray readHeader(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(HeaderSize);
}

// ---------------------------------------------------------------------------------------------
// The key registry: openings find their key by the token in their URI.

std::mutex registryMutex;
std::map<std::string, std::shared_ptr<TKey>> &registry()
{
    static std::map<std::string, std::shared_ptr<TKey>> keys;
    return keys;
}

std::shared_ptr<TKey> lookUp(const char *token)
{
    if (!token)
        return nullptr;
    const std::lock_guard lock(registryMutex);
    const auto it = registry().find(token);
    return it == registry().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// The file layer.

enum class FileKind
{
    Plain,   // plain budget files and temporary files: passed through
    Main,    // the database: pages after our header, each sealed
    Journal, // the rollback journal: page images sealed, the rest passed through
};

struct SealedFile
{
    sqlite3_file base;
    sqlite3_file *real;
    std::shared_ptr<TKey> *key;
    FileKind kind;
    unsigned char *buffer;
    // The header was found or marked "in use" under the current write lock.
    bool markedInUse;
};

// Our own file controls on the database file.
constexpr int FcntlCheckPages = 0x506e7201;
constexpr int FcntlRecordClean = 0x506e7202;

// The system's error number of the last failed call on this thread: the engine asks for it
// only after later calls may have changed errno.
thread_local int lastErrno = 0;

int noted(int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ && errno != 0)
        lastErrno = errno;
    return rc;
}

sqlite3_vfs *rootVfs()
{
    static sqlite3_vfs *root = sqlite3_vfs_find(nullptr);
    return root;
}

SealedFile *of(sqlite3_file *f)
{
    return reinterpret_cast<SealedFile *>(f);
}

// Associated data: the kind of file and the page number (database) or offset (journal), so a
// sealed page read anywhere else fails its check.
void associatedData(unsigned char ad[9], FileKind kind, quint64 where)
{
    ad[0] = kind == FileKind::Main ? 'M' : 'J';
    putBE(ad + 1, where, 8);
}

void seal(const TKey &key, FileKind kind, quint64 where, const unsigned char *plain,
          unsigned char *out)
{
    const int n = key.pageSize - ReserveBytes;
    unsigned char *nonce = out + n;
    unsigned char *tag = nonce + NonceSize;
    randombytes_buf(nonce, NonceSize);
    unsigned char ad[9];
    associatedData(ad, kind, where);
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(out, tag, nullptr, plain, quint64(n), ad,
                                                        sizeof ad, nullptr, nonce, key.page);
}

bool unseal(const TKey &key, FileKind kind, quint64 where, const unsigned char *sealed,
            unsigned char *out)
{
    const int n = key.pageSize - ReserveBytes;
    const unsigned char *nonce = sealed + n;
    const unsigned char *tag = nonce + NonceSize;
    unsigned char ad[9];
    associatedData(ad, kind, where);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(out, nullptr, sealed, quint64(n), tag,
                                                            ad, sizeof ad, nonce, key.page) != 0)
        return false;
    std::memset(out + n, 0, ReserveBytes);
    return true;
}

int xClose(sqlite3_file *f)
{
    SealedFile *p = of(f);
    const int rc = p->real->pMethods ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
    delete p->key;
    p->key = nullptr;
    if (p->buffer) {
        sodium_memzero(p->buffer, BufferSize);
        sqlite3_free(p->buffer);
        p->buffer = nullptr;
    }
    return rc;
}

// Reads the sealed page at offset `at` of the underlying file and opens it into out.
int readPage(SealedFile *p, sqlite3_int64 at, quint64 where, unsigned char *out)
{
    const TKey &key = **p->key;
    const int rc = noted(p->real->pMethods->xRead(p->real, p->buffer, key.pageSize, at));
    if (rc == SQLITE_IOERR_SHORT_READ) {
        // Past the end the engine expects zeros; a page cut short is damage.
        sqlite3_int64 size = 0;
        p->real->pMethods->xFileSize(p->real, &size);
        std::memset(out, 0, size_t(key.pageSize));
        return size <= at ? SQLITE_IOERR_SHORT_READ : SQLITE_IOERR_DATA;
    }
    if (rc != SQLITE_OK)
        return rc;
    return unseal(key, p->kind, where, p->buffer, out) ? SQLITE_OK : SQLITE_IOERR_DATA;
}

// The digest of the file's pages: the XOR over every page n of BLAKE2b-256 keyed with the
// digest key over n (8 bytes, big-endian) and the page's nonce and tag. Order-free, so the same
// set of pages gives the same digest however it was written; a page put back from an older copy
// (its seal is still valid) changes it. Reads the pages' last bytes in large blocks.
int pagesDigest(SealedFile *p, quint64 *pages, unsigned char digest[DigestSize])
{
    const TKey &key = **p->key;
    sqlite3_int64 size = 0;
    int rc = noted(p->real->pMethods->xFileSize(p->real, &size));
    if (rc != SQLITE_OK)
        return rc;
    const quint64 count =
        size > HeaderSize ? quint64(size - HeaderSize) / quint64(key.pageSize) : 0;
    const quint64 perBlock = std::max<quint64>(1, (1u << 20) / quint64(key.pageSize));
    auto *block = static_cast<unsigned char *>(sqlite3_malloc64(perBlock * quint64(key.pageSize)));
    if (!block)
        return SQLITE_IOERR_NOMEM;
    crypto_generichash_state keyed;
    crypto_generichash_init(&keyed, key.digest, TKey::KeySize, DigestSize);
    std::memset(digest, 0, DigestSize);
    for (quint64 first = 0; first < count && rc == SQLITE_OK; first += perBlock) {
        const quint64 n = std::min(perBlock, count - first);
        rc = noted(p->real->pMethods->xRead(p->real, block, int(n * quint64(key.pageSize)),
                                            HeaderSize + sqlite3_int64(first) * key.pageSize));
        for (quint64 i = 0; i < n && rc == SQLITE_OK; ++i) {
            unsigned char item[8 + ReserveBytes];
            putBE(item, first + i + 1, 8);
            std::memcpy(item + 8, block + (i + 1) * quint64(key.pageSize) - ReserveBytes,
                        ReserveBytes);
            crypto_generichash_state one = keyed;
            unsigned char h[DigestSize];
            crypto_generichash_update(&one, item, sizeof item);
            crypto_generichash_final(&one, h, DigestSize);
            for (int b = 0; b < DigestSize; ++b)
                digest[b] ^= h[b];
        }
    }
    sqlite3_free(block);
    *pages = count;
    return rc;
}

// Before the first change under a write lock: a header that says "closed cleanly" is marked
// "in use" and synced before any page changes, so a crash or another process's later close
// never leaves a clean mark over pages it does not describe.
int markInUse(SealedFile *p)
{
    if (p->markedInUse)
        return SQLITE_OK;
    unsigned char h[StateBlockEnd];
    int rc = noted(p->real->pMethods->xRead(p->real, h, StateBlockEnd, 0));
    if (rc != SQLITE_OK)
        return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_WRITE : rc;
    if (getBE(h + OffVersion, 4) == Version && getBE(h + OffState, 4) != StateInUse) {
        fillState(**p->key, h, StateInUse, 0, nullptr);
        rc = noted(
            p->real->pMethods->xWrite(p->real, h + OffState, StateBlockEnd - OffState, OffState));
        if (rc == SQLITE_OK)
            rc = noted(p->real->pMethods->xSync(p->real, SQLITE_SYNC_NORMAL));
        if (rc != SQLITE_OK)
            return rc;
    }
    p->markedInUse = true;
    return SQLITE_OK;
}

int checkPages(SealedFile *p, TPagesCheck *out)
{
    unsigned char h[StateBlockEnd];
    int rc = noted(p->real->pMethods->xRead(p->real, h, StateBlockEnd, 0));
    if (rc != SQLITE_OK)
        return rc;
    unsigned char digest[DigestSize];
    quint64 pages = 0;
    rc = pagesDigest(p, &pages, digest);
    if (rc != SQLITE_OK)
        return rc;
    out->pages = qint64(pages);
    if (!claimsClean(**p->key, h)) {
        out->state = TPagesState::InUse;
        return SQLITE_OK;
    }
    out->recordedPages = qint64(getBE(h + OffStatePages, 8));
    out->state = quint64(out->recordedPages) == pages &&
                         sodium_memcmp(digest, h + OffDigest, DigestSize) == 0
                     ? TPagesState::Verified
                     : TPagesState::Differs;
    return SQLITE_OK;
}

int recordClean(SealedFile *p)
{
    const TKey &key = **p->key;
    unsigned char h[StateBlockEnd];
    int rc = noted(p->real->pMethods->xRead(p->real, h, StateBlockEnd, 0));
    if (rc != SQLITE_OK)
        return rc;
    // Still clean: nobody changed a page since it was recorded.
    if (claimsClean(key, h))
        return SQLITE_OK;
    unsigned char digest[DigestSize];
    quint64 pages = 0;
    rc = pagesDigest(p, &pages, digest);
    if (rc != SQLITE_OK)
        return rc;
    if (getBE(h + OffVersion, 4) == FirstVersion) {
        putBE(h + OffVersion, Version, 4);
        crypto_generichash(h + OffCheck, CheckSize, h, CheckedBytes, key.check, TKey::KeySize);
    }
    fillState(key, h, StateClean, pages, digest);
    rc = noted(p->real->pMethods->xWrite(p->real, h, StateBlockEnd, 0));
    if (rc == SQLITE_OK)
        rc = noted(p->real->pMethods->xSync(p->real, SQLITE_SYNC_NORMAL));
    return rc;
}

int xRead(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    SealedFile *p = of(f);
    auto *out = static_cast<unsigned char *>(data);
    if (p->kind == FileKind::Plain)
        return noted(p->real->pMethods->xRead(p->real, data, amount, offset));
    const int pageSize = (*p->key)->pageSize;
    if (p->kind == FileKind::Journal) {
        if (amount == pageSize && offset % 8 == 4)
            return readPage(p, offset, quint64(offset), out);
        return noted(p->real->pMethods->xRead(p->real, data, amount, offset));
    }
    // The engine reads whole pages, and parts of the first one (its header).
    const sqlite3_int64 start = offset - offset % pageSize;
    if (offset + amount > start + pageSize)
        return SQLITE_IOERR_READ;
    const quint64 page = quint64(start / pageSize) + 1;
    if (amount == pageSize)
        return readPage(p, start + HeaderSize, page, out);
    unsigned char *whole = static_cast<unsigned char *>(sqlite3_malloc(pageSize));
    if (!whole)
        return SQLITE_IOERR_NOMEM;
    const int rc = readPage(p, start + HeaderSize, page, whole);
    std::memcpy(out, whole + (offset - start), size_t(amount));
    sodium_memzero(whole, size_t(pageSize));
    sqlite3_free(whole);
    return rc;
}

int xWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    SealedFile *p = of(f);
    const auto *in = static_cast<const unsigned char *>(data);
    if (p->kind == FileKind::Plain)
        return noted(p->real->pMethods->xWrite(p->real, data, amount, offset));
    const TKey &key = **p->key;
    if (p->kind == FileKind::Journal) {
        if (amount != key.pageSize || offset % 8 != 4)
            return noted(p->real->pMethods->xWrite(p->real, data, amount, offset));
        seal(key, p->kind, quint64(offset), in, p->buffer);
        return noted(p->real->pMethods->xWrite(p->real, p->buffer, amount, offset));
    }
    if (amount != key.pageSize || offset % key.pageSize != 0)
        return SQLITE_IOERR_WRITE;
    if (const int rc = markInUse(p); rc != SQLITE_OK)
        return rc;
    if (offset == 0) {
        // The first page must keep room for the seal and the page size of the header.
        const int size = (in[16] << 8 | in[17]) == 1 ? 65536 : (in[16] << 8 | in[17]);
        if (size != key.pageSize || in[20] != ReserveBytes)
            return SQLITE_IOERR_WRITE;
    }
    seal(key, p->kind, quint64(offset / key.pageSize) + 1, in, p->buffer);
    return noted(p->real->pMethods->xWrite(p->real, p->buffer, amount, offset + HeaderSize));
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    SealedFile *p = of(f);
    if (p->kind == FileKind::Main)
        if (const int rc = markInUse(p); rc != SQLITE_OK)
            return rc;
    return noted(p->real->pMethods->xTruncate(p->real, p->kind == FileKind::Main ? size + HeaderSize
                                                                                 : size));
}

int xSync(sqlite3_file *f, int flags)
{
    return noted(of(f)->real->pMethods->xSync(of(f)->real, flags));
}

int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    SealedFile *p = of(f);
    const int rc = p->real->pMethods->xFileSize(p->real, size);
    if (rc == SQLITE_OK && p->kind == FileKind::Main)
        *size = *size > HeaderSize ? *size - HeaderSize : 0;
    return rc;
}

int xLock(sqlite3_file *f, int level)
{
    return of(f)->real->pMethods->xLock(of(f)->real, level);
}

int xUnlock(sqlite3_file *f, int level)
{
    // Another process may close the file cleanly once our write lock is gone.
    if (level <= SQLITE_LOCK_SHARED)
        of(f)->markedInUse = false;
    return of(f)->real->pMethods->xUnlock(of(f)->real, level);
}

int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return of(f)->real->pMethods->xCheckReservedLock(of(f)->real, out);
}

int xFileControl(sqlite3_file *f, int op, void *arg)
{
    SealedFile *p = of(f);
    if (op == FcntlCheckPages || op == FcntlRecordClean) {
        if (p->kind != FileKind::Main)
            return SQLITE_NOTFOUND;
        return op == FcntlCheckPages ? checkPages(p, static_cast<TPagesCheck *>(arg))
                                     : recordClean(p);
    }
    if (op == SQLITE_FCNTL_SIZE_HINT && p->kind == FileKind::Main) {
        sqlite3_int64 hint = *static_cast<sqlite3_int64 *>(arg) + HeaderSize;
        return p->real->pMethods->xFileControl(p->real, op, &hint);
    }
    if (op == SQLITE_FCNTL_MMAP_SIZE)
        *static_cast<sqlite3_int64 *>(arg) = 0;
    return p->real->pMethods->xFileControl(p->real, op, arg);
}

int xSectorSize(sqlite3_file *f)
{
    return of(f)->real->pMethods->xSectorSize(of(f)->real);
}

int xDeviceCharacteristics(sqlite3_file *f)
{
    // Batch-atomic writes would let the engine skip the journal's page images; no mapping.
    return of(f)->real->pMethods->xDeviceCharacteristics(of(f)->real) & ~SQLITE_IOCAP_BATCH_ATOMIC;
}

// Version 1: no shared memory (so no WAL, whose frames would not be sealed) and no mapping.
const sqlite3_io_methods Methods = {
    1,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    sqlite3_vfs *root = rootVfs();
    SealedFile *p = of(f);
    std::memset(p, 0, sizeof *p);
    p->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(p) +
                                               ((sizeof(SealedFile) + 7) & ~size_t(7)));
    FileKind kind = FileKind::Plain;
    std::shared_ptr<TKey> key;
    // Plain budget files come through here too (so their errors are reported with the
    // system's reason); a file named with a key is always sealed.
    const char *token = name ? sqlite3_uri_parameter(name, KeyParameter) : nullptr;
    if (token && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) {
        key = lookUp(token);
        // A sealed file is never opened without its key, nor given a log whose frames
        // would be plain.
        if (!key || (flags & SQLITE_OPEN_WAL))
            return SQLITE_CANTOPEN;
        kind = (flags & SQLITE_OPEN_MAIN_DB) ? FileKind::Main : FileKind::Journal;
    }
    int rc = noted(root->xOpen(root, name, p->real, flags, outFlags));
    if (rc != SQLITE_OK)
        return rc;
    p->kind = kind;
    p->base.pMethods = &Methods;
    if (kind == FileKind::Plain)
        return SQLITE_OK;
    p->key = new std::shared_ptr<TKey>(key);
    p->buffer = static_cast<unsigned char *>(sqlite3_malloc(int(BufferSize)));
    if (!p->buffer) {
        xClose(f);
        p->base.pMethods = nullptr;
        return SQLITE_NOMEM;
    }
    if (kind == FileKind::Main) {
        // The file must carry the header the key was made for (its version and state may have
        // changed since: an upgrade, a clean close).
        rc = p->real->pMethods->xRead(p->real, p->buffer, HeaderSize, 0);
        if (rc != SQLITE_OK ||
            std::memcmp(p->buffer + OffPageSize, key->header.constData() + OffPageSize,
                        size_t(OffCheck - OffPageSize)) != 0) {
            xClose(f);
            p->base.pMethods = nullptr;
            return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ ? SQLITE_NOTADB : rc;
        }
    }
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return noted(rootVfs()->xDelete(rootVfs(), name, syncDir));
}

int xAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return rootVfs()->xAccess(rootVfs(), name, flags, out);
}

int xFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return rootVfs()->xFullPathname(rootVfs(), name, size, out);
}

void *xDlOpen(sqlite3_vfs *, const char *)
{
    return nullptr; // extensions are never loaded
}

void xDlError(sqlite3_vfs *, int size, char *out)
{
    sqlite3_snprintf(size, out, "extensions are not loaded");
}

void (*xDlSym(sqlite3_vfs *, void *, const char *))(void)
{
    return nullptr;
}

void xDlClose(sqlite3_vfs *, void *) {}

int xRandomness(sqlite3_vfs *, int size, char *out)
{
    return rootVfs()->xRandomness(rootVfs(), size, out);
}

int xSleep(sqlite3_vfs *, int micro)
{
    return rootVfs()->xSleep(rootVfs(), micro);
}

int xCurrentTime(sqlite3_vfs *, double *out)
{
    return rootVfs()->xCurrentTime(rootVfs(), out);
}

int xGetLastError(sqlite3_vfs *, int, char *)
{
    return lastErrno;
}

int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return rootVfs()->xCurrentTimeInt64(rootVfs(), out);
}

sqlite3_vfs *sealedVfs()
{
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v{};
        v.iVersion = 2;
        v.szOsFile = int(((sizeof(SealedFile) + 7) & ~size_t(7)) + size_t(rootVfs()->szOsFile));
        v.mxPathname = rootVfs()->mxPathname;
        v.zName = "penricot-sealed";
        v.xOpen = xOpen;
        v.xDelete = xDelete;
        v.xAccess = xAccess;
        v.xFullPathname = xFullPathname;
        v.xDlOpen = xDlOpen;
        v.xDlError = xDlError;
        v.xDlSym = xDlSym;
        v.xDlClose = xDlClose;
        v.xRandomness = xRandomness;
        v.xSleep = xSleep;
        v.xCurrentTime = xCurrentTime;
        v.xGetLastError = xGetLastError;
        v.xCurrentTimeInt64 = xCurrentTimeInt64;
        sqlite3_vfs_register(&v, 0);
        return v;
    }();
    return &vfs;
}

} // namespace

const char *Name()
{
    ensureSodium();
    return sealedVfs()->zName;
}

bool HasHeader(const QString &fileName)
{
    const QByteArray header = readHeader(fileName);
    return header.size() >= int(sizeof Magic) &&
           std::memcmp(header.constData(), Magic, sizeof Magic) == 0;
}

int HeaderPageSize(const QString &fileName)
{
    int pageSize = 0;
    return validHeader(readHeader(fileName), nullptr, nullptr, &pageSize) ? pageSize : 0;
}

TNewFile NewHeader(const QString &password, int pageSize)
{
    ensureSodium();
    QByteArray header(HeaderSize, '\0');
    auto *h = reinterpret_cast<unsigned char *>(header.data());
    std::memcpy(h, Magic, sizeof Magic);
    putBE(h + OffVersion, Version, 4);
    putBE(h + OffPageSize, quint64(pageSize), 4);
    putBE(h + OffReserve, ReserveBytes, 4);
    putBE(h + OffCipher, CipherXChaCha20Poly1305, 4);
    putBE(h + OffKdf, KdfArgon2id13, 4);
    putBE(h + OffOps, crypto_pwhash_OPSLIMIT_INTERACTIVE, 8);
    putBE(h + OffMem, crypto_pwhash_MEMLIMIT_INTERACTIVE, 8);
    randombytes_buf(h + OffSalt, crypto_pwhash_SALTBYTES);
    auto key = std::make_shared<TKey>();
    if (!derive(password, h + OffSalt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                crypto_pwhash_MEMLIMIT_INTERACTIVE, *key, h + OffCheck, h))
        throw std::bad_alloc();
    fillState(*key, h, StateInUse, 0, nullptr);
    key->pageSize = pageSize;
    key->header = header;
    return {header, key};
}

std::shared_ptr<TKey> KeyForFile(const QString &fileName, const QString &password, bool *badHeader)
{
    ensureSodium();
    const QByteArray header = readHeader(fileName);
    quint64 ops = 0;
    quint64 mem = 0;
    int pageSize = 0;
    if (badHeader)
        *badHeader = false;
    if (!validHeader(header, &ops, &mem, &pageSize)) {
        if (badHeader)
            *badHeader = true;
        return nullptr;
    }
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    auto key = std::make_shared<TKey>();
    unsigned char check[CheckSize];
    if (!derive(password, h + OffSalt, ops, mem, *key, check, h) ||
        sodium_memcmp(check, h + OffCheck, CheckSize) != 0)
        return nullptr;
    key->pageSize = pageSize;
    key->header = header;
    return key;
}

QByteArray Remember(const std::shared_ptr<TKey> &key)
{
    ensureSodium();
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex();
    const std::lock_guard lock(registryMutex);
    registry()[token.toStdString()] = key;
    return token;
}

QByteArray Share(const QByteArray &token)
{
    if (token.isEmpty())
        return {};
    const std::shared_ptr<TKey> key = lookUp(token.constData());
    return key ? Remember(key) : QByteArray();
}

void Forget(const QByteArray &token)
{
    if (token.isEmpty())
        return;
    const std::lock_guard lock(registryMutex);
    registry().erase(token.toStdString());
}

QByteArray UriFor(const QString &fileName, const QByteArray &token)
{
    const QByteArray path = "file:" + QUrl::toPercentEncoding(fileName, "/") + "?vfs=" + Name();
    return token.isEmpty() ? path : path + '&' + KeyParameter + '=' + token;
}

int LastSystemError()
{
    return lastErrno;
}

void ClearLastSystemError()
{
    lastErrno = 0;
}

bool IsSealFailure(int extendedCode)
{
    return extendedCode == SQLITE_IOERR_DATA;
}

TPagesCheck CheckPages(sqlite3 *db)
{
    TPagesCheck result;
    const int rc = sqlite3_file_control(db, "main", FcntlCheckPages, &result);
    if (rc == SQLITE_NOTFOUND)
        return {};
    // Pages that cannot be read now: nothing to compare; the engine's check reports them.
    if (rc != SQLITE_OK)
        result.state = TPagesState::InUse;
    return result;
}

bool RecordCleanClose(sqlite3 *db)
{
    return sqlite3_file_control(db, "main", FcntlRecordClean, nullptr) == SQLITE_OK;
}

} // namespace SealedVfs
