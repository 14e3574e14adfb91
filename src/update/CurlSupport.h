#pragma once

#include <curl/curl.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

// Shared settings of every transfer: no signals, abort below 1 byte per second for 5 seconds, an HTTP
// status of 400 or more fails the transfer, HTTP(S) only (also after a redirect); TLS peer and host
// verification stay at libcurl's default (on).
void applyTransferOptions(CURL* curl, const std::string& url, bool followRedirects);

// The part of libcurl's easy interface the transfers use. libcurl and the many libraries it brings
// (TLS, Kerberos, LDAP, SSH...) are loaded at the first transfer, not at every start of the process;
// its global state is set up then too.
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    void (*easy_reset)(CURL*);
    void (*easy_cleanup)(CURL*);
    curl_version_info_data* (*version_info)(CURLversion);
};

// Loaded once, from any thread. When libcurl cannot be loaded (logged once), easy_init gives no
// handle, so every transfer fails as one whose handle could not be made.
const CurlLibrary& libcurl();

// libcrypto's SHA-256, loaded the same way when a package's digest is first checked.
struct CryptoLibrary {
    EVP_MD_CTX* (*md_ctx_new)();
    int (*digest_init_ex)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
    int (*digest_update)(EVP_MD_CTX*, const void*, size_t);
    int (*digest_final_ex)(EVP_MD_CTX*, unsigned char*, unsigned int*);
    void (*md_ctx_free)(EVP_MD_CTX*);
    const EVP_MD* (*sha256)();
};

// Null when libcrypto cannot be loaded (logged once).
const CryptoLibrary* libcrypto();

// Opens `path` for writing raw bytes (created or truncated, not world-writable, never through a link).
FILE* openForWrite(const std::string& path);
