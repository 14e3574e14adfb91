/*
 * Hashes a file with SHA-256 through libcrypto functions bound at run time and gives the digest as
 * text. The first call fills a table of function pointers that later calls share. The file then
 * passes through one digest context in chunks, so its size does not decide the memory used.
 */
#include "update/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

#include "engine/base/LazyLibrary.h"

namespace {

constexpr size_t kReadBufferSize = 8192;

// libcrypto's SHA-256.
struct CryptoLibrary {
    EVP_MD_CTX* (*md_ctx_new)();
    int (*digest_init_ex)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
    int (*digest_update)(EVP_MD_CTX*, const void*, size_t);
    int (*digest_final_ex)(EVP_MD_CTX*, unsigned char*, unsigned int*);
    void (*md_ctx_free)(EVP_MD_CTX*);
    const EVP_MD* (*sha256)();
};

// Null when libcrypto cannot be loaded (logged once).
const CryptoLibrary* libcrypto() {
    static CryptoLibrary c{};
    static const CryptoLibrary* const loaded =
        engine::LazyLibrary::bindTable("libcrypto.so.3", c,
                                       {{"EVP_MD_CTX_new", &c.md_ctx_new},
                                        {"EVP_DigestInit_ex", &c.digest_init_ex},
                                        {"EVP_DigestUpdate", &c.digest_update},
                                        {"EVP_DigestFinal_ex", &c.digest_final_ex},
                                        {"EVP_MD_CTX_free", &c.md_ctx_free},
                                        {"EVP_sha256", &c.sha256}});
    return loaded;
}

}  // namespace

bool sha256HexOfFile(const std::string& path, std::string& hex) {
    FILE* f = std::fopen(path.c_str(), "rb");
    const CryptoLibrary* crypto = libcrypto();
    // Either one can fail alone, so a file that did open is closed before giving up.
    if (f == nullptr || crypto == nullptr) {
        if (f) std::fclose(f);
        return false;
    }
    EVP_MD_CTX* ctx = crypto->md_ctx_new();
    bool ok = ctx != nullptr && crypto->digest_init_ex(ctx, crypto->sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(kReadBufferSize);
    size_t n = 0;
    while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        ok = crypto->digest_update(ctx, buffer.data(), n) == 1;
    // fread returns 0 both at the end and on a read error; without this check a partly read file
    // would get a digest.
    ok = ok && !std::ferror(f);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    ok = ok && crypto->digest_final_ex(ctx, digest, &len) == 1;
    crypto->md_ctx_free(ctx);
    std::fclose(f);
    if (!ok) return false;
    static const char kHex[] = "0123456789abcdef";
    // The caller's string is touched only from here on, so a failure leaves it as it was.
    hex.clear();
    for (unsigned i = 0; i < len; ++i) {
        // High half first: 0xA7 gives 'a' (10), then '7'.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return true;
}
