#include "data/pagecipher.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <nettle/version.h>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

// The engine's table of cipher operations, as its 3.4 releases lay it out,
// and the functions that install one. They are exported by the engine's
// library but not declared in its public header.
extern "C" {
struct EngineCipherSet {
    int (*activate)(void* ctx);
    int (*deactivate)(void* ctx);
    const char* (*name)(void* ctx);
    int (*addRandom)(void* ctx, void* buffer, int length);
    int (*random)(void* ctx, void* buffer, int length);
    int (*hmac)(void* ctx, unsigned char* key, int keySize, unsigned char* in, int inSize,
                unsigned char* in2, int in2Size, unsigned char* out);
    int (*kdf)(void* ctx, const unsigned char* pass, int passSize, unsigned char* salt,
               int saltSize, int rounds, int keySize, unsigned char* key);
    int (*cipher)(void* ctx, int mode, unsigned char* key, int keySize, unsigned char* iv,
                  unsigned char* in, int inSize, unsigned char* out);
    int (*setCipher)(void* ctx, const char* name);
    const char* (*cipherName)(void* ctx);
    int (*keySize)(void* ctx);
    int (*ivSize)(void* ctx);
    int (*blockSize)(void* ctx);
    int (*hmacSize)(void* ctx);
    int (*contextCopy)(void* target, void* source);
    int (*contextCompare)(void* c1, void* c2);
    int (*contextInit)(void** ctx);
    int (*contextFree)(void** ctx);
    int (*fipsStatus)(void* ctx);
    const char* (*version)(void* ctx);
};

void sqlcipher_activate(void);
int sqlcipher_register_provider(EngineCipherSet* set);
void* sqlcipher_malloc(int size);
int sqlcipher_openssl_setup(EngineCipherSet* set);
}

namespace data {

namespace {

constexpr int KeyBytes = 32;
constexpr int BlockBytes = AES_BLOCK_SIZE;
constexpr int MacBytes = SHA1_DIGEST_SIZE;
constexpr int Encrypt = 1; // the engine's mode numbers
constexpr char CipherName[] = "aes-256-cbc";

// What one of the engine's cipher contexts (one per connection and
// direction) keeps between pages: the key schedules and the HMAC state
// for the last keys seen, so that only a new key pays the set-up.
struct Context {
    unsigned char cipherKey[KeyBytes];
    bool haveEncrypt;
    bool haveDecrypt;
    aes256_ctx encrypt;
    aes256_ctx decrypt;
    unsigned char macKey[KeyBytes];
    int macKeySize;
    bool haveMac;
    hmac_sha1_ctx mac;
};

thread_local PageDamage damage;

// The engine checks a page's seal by having the HMAC of the page's content
// computed into its output buffer and comparing it with the seal stored
// right after the content; a page being sealed gets its HMAC written in
// that very place. So a computation whose output is not where the seal is
// stored is a check, and the seal it is checked against is known.
void noteFailedCheck(const unsigned char* in, int inSize, const unsigned char* in2, int in2Size,
                     const unsigned char* out) {
    const unsigned char* stored = in + inSize;
    if (out == stored || std::memcmp(out, stored, MacBytes) == 0)
        return;
    ++damage.count;
    damage.lastPage = 0;
    // The page number is hashed after the content, least significant byte first.
    for (int i = std::min(in2Size, 4) - 1; in2 && i >= 0; --i)
        damage.lastPage = (damage.lastPage << 8) | in2[i];
}

Context* asContext(void* ctx) {
    return static_cast<Context*>(ctx);
}

void forget(Context* c) {
    sodium_memzero(c, sizeof(Context));
}

int activate(void*) {
    return SQLITE_OK;
}

const char* name(void*) {
    return "nettle";
}

// The system's generator needs no seeding from the engine.
int addRandom(void*, void*, int) {
    return SQLITE_OK;
}

int randomBytes(void*, void* buffer, int length) {
    if (length < 0)
        return SQLITE_ERROR;
    randombytes_buf(buffer, size_t(length));
    return SQLITE_OK;
}

int hmac(void* ctx, unsigned char* key, int keySize, unsigned char* in, int inSize,
         unsigned char* in2, int in2Size, unsigned char* out) {
    Context* c = asContext(ctx);
    if (!c || !in || keySize <= 0 || keySize > KeyBytes || inSize < 0 || in2Size < 0)
        return SQLITE_ERROR;
    if (!c->haveMac || c->macKeySize != keySize || std::memcmp(c->macKey, key, size_t(keySize))) {
        hmac_sha1_set_key(&c->mac, size_t(keySize), key);
        std::memcpy(c->macKey, key, size_t(keySize));
        c->macKeySize = keySize;
        c->haveMac = true;
    }
    hmac_sha1_update(&c->mac, size_t(inSize), in);
    if (in2 && in2Size > 0)
        hmac_sha1_update(&c->mac, size_t(in2Size), in2);
    // Finishing also sets the state back to the key's start for the next page.
    hmac_sha1_digest(&c->mac, MacBytes, out);
    noteFailedCheck(in, inSize, in2, in2Size, out);
    return SQLITE_OK;
}

int kdf(void*, const unsigned char* pass, int passSize, unsigned char* salt, int saltSize,
        int rounds, int keySize, unsigned char* key) {
    if (passSize < 0 || saltSize < 0 || rounds <= 0 || keySize <= 0)
        return SQLITE_ERROR;
    pbkdf2_hmac_sha1(size_t(passSize), pass, unsigned(rounds), size_t(saltSize), salt,
                     size_t(keySize), key);
    return SQLITE_OK;
}

// The block functions in the form the chaining modes take.
void encryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    aes256_encrypt(static_cast<const aes256_ctx*>(ctx), length, dst, src);
}

void decryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    aes256_decrypt(static_cast<const aes256_ctx*>(ctx), length, dst, src);
}

void takeCipherKey(Context* c, const unsigned char* key) {
    if (std::memcmp(c->cipherKey, key, KeyBytes) == 0)
        return;
    std::memcpy(c->cipherKey, key, KeyBytes);
    c->haveEncrypt = false;
    c->haveDecrypt = false;
}

int cipher(void* ctx, int mode, unsigned char* key, int keySize, unsigned char* iv,
           unsigned char* in, int inSize, unsigned char* out) {
    Context* c = asContext(ctx);
    if (!c || keySize != KeyBytes || inSize < 0 || inSize % BlockBytes != 0)
        return SQLITE_ERROR;
    takeCipherKey(c, key);
    // The chaining value is worked on in a copy: the engine keeps the
    // page's own IV in the output buffer.
    unsigned char chain[BlockBytes];
    std::memcpy(chain, iv, BlockBytes);
    if (mode == Encrypt) {
        if (!c->haveEncrypt) {
            aes256_set_encrypt_key(&c->encrypt, c->cipherKey);
            c->haveEncrypt = true;
        }
        cbc_encrypt(&c->encrypt, encryptBlocks, BlockBytes, chain, size_t(inSize), out, in);
    } else {
        if (!c->haveDecrypt) {
            aes256_set_decrypt_key(&c->decrypt, c->cipherKey);
            c->haveDecrypt = true;
        }
        cbc_decrypt(&c->decrypt, decryptBlocks, BlockBytes, chain, size_t(inSize), out, in);
    }
    sodium_memzero(chain, sizeof chain);
    return SQLITE_OK;
}

int setCipher(void*, const char* cipherName) {
    return cipherName && strcasecmp(cipherName, CipherName) == 0 ? SQLITE_OK : SQLITE_ERROR;
}

const char* cipherName(void*) {
    return CipherName;
}

int keySize(void*) {
    return KeyBytes;
}

int blockSize(void*) {
    return BlockBytes;
}

int hmacSize(void*) {
    return MacBytes;
}

// Only the cipher's choice is copied, and there is one; the target keeps
// no key schedule of its own from before.
int contextCopy(void* target, void*) {
    if (target)
        forget(asContext(target));
    return SQLITE_OK;
}

int contextCompare(void*, void*) {
    return 1;
}

int contextInit(void** ctx) {
    *ctx = std::calloc(1, sizeof(Context));
    return *ctx ? SQLITE_OK : SQLITE_NOMEM;
}

int contextFree(void** ctx) {
    if (*ctx) {
        forget(asContext(*ctx));
        std::free(*ctx);
        *ctx = nullptr;
    }
    return SQLITE_OK;
}

int fipsStatus(void*) {
    return 0;
}

const char* version(void*) {
    static const std::string text = "Nettle " + std::to_string(nettle_version_major()) + "." +
                                    std::to_string(nettle_version_minor());
    return text.c_str();
}

void fill(EngineCipherSet& set) {
    set.activate = activate;
    set.deactivate = activate;
    set.name = name;
    set.addRandom = addRandom;
    set.random = randomBytes;
    set.hmac = hmac;
    set.kdf = kdf;
    set.cipher = cipher;
    set.setCipher = setCipher;
    set.cipherName = cipherName;
    set.keySize = keySize;
    set.ivSize = blockSize;
    set.blockSize = blockSize;
    set.hmacSize = hmacSize;
    set.contextCopy = contextCopy;
    set.contextCompare = contextCompare;
    set.contextInit = contextInit;
    set.contextFree = contextFree;
    set.fipsStatus = fipsStatus;
    set.version = version;
}

// The table's layout above is that of the engine's 3.4 releases; any other
// release keeps its own operations.
bool engineKnown() {
    sqlite3* db = nullptr;
    bool known = false;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            known = text && std::strncmp(reinterpret_cast<const char*>(text), "3.4.", 4) == 0;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return known;
}

// The engine frees the table it replaces, and its own when the last
// keyed connection closes unless it is kept active: the activation taken
// in installPageCipher() is never given back, so the table stays.
bool registerSet(bool ours) {
    auto* set = static_cast<EngineCipherSet*>(sqlcipher_malloc(int(sizeof(EngineCipherSet))));
    if (!set)
        return false;
    if (ours)
        fill(*set);
    else
        sqlcipher_openssl_setup(set);
    sqlcipher_register_provider(set);
    return true;
}

bool installed = false;

} // namespace

bool installPageCipher() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite3_initialize() != SQLITE_OK || sodium_init() < 0 || !engineKnown())
            return;
        sqlcipher_activate();
        installed = registerSet(true);
    });
    return installed;
}

bool usePageCipher(bool ours) {
    if (!installPageCipher())
        return false;
    return registerSet(ours);
}

PageDamage pageDamage() {
    return damage;
}

} // namespace data
