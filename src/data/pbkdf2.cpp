#include "data/pbkdf2.h"

#include <nettle/hmac.h>
#include <nettle/sha1.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace data {

namespace {

constexpr size_t BlockBytes = SHA1_BLOCK_SIZE;   // 64
constexpr size_t DigestBytes = SHA1_DIGEST_SIZE; // 20
constexpr size_t StateWords = _SHA1_DIGEST_LENGTH;

struct State {
    uint32_t h[StateWords];
};

void putBigEndian(const State& state, uint8_t* out) {
    for (size_t i = 0; i < StateWords; ++i) {
        out[4 * i] = uint8_t(state.h[i] >> 24);
        out[4 * i + 1] = uint8_t(state.h[i] >> 16);
        out[4 * i + 2] = uint8_t(state.h[i] >> 8);
        out[4 * i + 3] = uint8_t(state.h[i]);
    }
}

// The state after the first block of an HMAC's inner or outer hash: the
// key, padded to a block, XORed with the pad byte.
State keyedState(const uint8_t* key, uint8_t padByte) {
    uint8_t block[BlockBytes];
    for (size_t i = 0; i < BlockBytes; ++i)
        block[i] = uint8_t(key[i] ^ padByte);
    sha1_ctx ctx;
    sha1_init(&ctx);
    State state;
    std::memcpy(state.h, ctx.state, sizeof state.h);
    nettle_sha1_compress(state.h, block);
    sodium_memzero(block, sizeof block);
    return state;
}

// A block holding a digest after one block already hashed: the digest,
// the end marker, and the message's length in bits (64 + 20 bytes).
void padDigestBlock(uint8_t* block) {
    std::memset(block + DigestBytes, 0, BlockBytes - DigestBytes);
    block[DigestBytes] = 0x80;
    constexpr uint64_t bits = (BlockBytes + DigestBytes) * 8;
    block[BlockBytes - 2] = uint8_t(bits >> 8);
    block[BlockBytes - 1] = uint8_t(bits);
}

} // namespace

void pbkdf2HmacSha1(QByteArrayView password, QByteArrayView salt, unsigned rounds, uint8_t* out,
                    size_t length) {
    // The HMAC key: the password, or its digest when longer than a block.
    uint8_t key[BlockBytes] = {};
    const auto* pw = reinterpret_cast<const uint8_t*>(password.data());
    if (size_t(password.size()) > BlockBytes) {
        sha1_ctx ctx;
        sha1_init(&ctx);
        sha1_update(&ctx, size_t(password.size()), pw);
        sha1_digest(&ctx, DigestBytes, key);
        // The context's buffer still holds the password's last bytes.
        sodium_memzero(&ctx, sizeof ctx);
    } else if (!password.isEmpty()) {
        std::memcpy(key, pw, size_t(password.size()));
    }
    State inner = keyedState(key, 0x36);
    State outer = keyedState(key, 0x5c);
    hmac_sha1_ctx first;
    hmac_sha1_set_key(&first, size_t(password.size()), pw);

    uint8_t innerBlock[BlockBytes];
    uint8_t outerBlock[BlockBytes];
    padDigestBlock(innerBlock);
    padDigestBlock(outerBlock);
    uint8_t sum[DigestBytes];
    State state{};
    for (uint32_t index = 1; length > 0; ++index) {
        // The first round hashes the salt and the block's number.
        const uint8_t number[4] = {uint8_t(index >> 24), uint8_t(index >> 16), uint8_t(index >> 8),
                                   uint8_t(index)};
        hmac_sha1_update(&first, size_t(salt.size()),
                         reinterpret_cast<const uint8_t*>(salt.data()));
        hmac_sha1_update(&first, sizeof number, number);
        hmac_sha1_digest(&first, DigestBytes, innerBlock);
        std::memcpy(sum, innerBlock, DigestBytes);
        // Every further round hashes the round before's digest.
        for (unsigned round = 1; round < rounds; ++round) {
            state = inner;
            nettle_sha1_compress(state.h, innerBlock);
            putBigEndian(state, outerBlock);
            state = outer;
            nettle_sha1_compress(state.h, outerBlock);
            putBigEndian(state, innerBlock);
            for (size_t i = 0; i < DigestBytes; ++i)
                sum[i] ^= innerBlock[i];
        }
        const size_t take = std::min(length, DigestBytes);
        std::memcpy(out, sum, take);
        out += take;
        length -= take;
    }
    sodium_memzero(key, sizeof key);
    sodium_memzero(innerBlock, sizeof innerBlock);
    sodium_memzero(outerBlock, sizeof outerBlock);
    sodium_memzero(sum, sizeof sum);
    sodium_memzero(&first, sizeof first);
    // The keyed states stand for the password: with them anyone can
    // compute the key as well as with the password itself.
    sodium_memzero(&inner, sizeof inner);
    sodium_memzero(&outer, sizeof outer);
    sodium_memzero(&state, sizeof state);
}

} // namespace data
