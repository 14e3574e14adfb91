#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

// How long a connection may take to be made, for every transfer: a server whose listen queue is full
// never completes one, and the system would keep trying for about two minutes.
constexpr long kConnectTimeoutMs = 1000;

// Shared settings of every transfer: no signals, the connection made within `connectTimeoutMs`, abort
// below 1 byte per second for 5 seconds, an HTTP status of 400 or more fails the transfer, HTTP(S) only
// (also after a redirect); TLS peer and host verification stay at libcurl's default (on). The progress
// callback aborts once transfers must stop (UpdateWorkers::transfersMustStop); a transfer that sets its
// own callback checks that first.
void applyTransferOptions(CURL* curl, const std::string& url, bool followRedirects,
                          long connectTimeoutMs = kConnectTimeoutMs);

// A CURLOPT_WRITEFUNCTION that writes the body to the FILE* of CURLOPT_WRITEDATA; a short write fails
// the transfer.
size_t writeToFile(char* data, size_t size, size_t count, void* file);

// The part of libcurl's easy interface the transfers use. libcurl and the many libraries it brings
// (TLS, Kerberos, LDAP, SSH...) are loaded at the first transfer, not at every start of the process;
// its global state is set up then too.
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_reset)(CURL*);
    void (*easy_cleanup)(CURL*);
    curl_version_info_data* (*version_info)(CURLversion);
};

// Loaded once, from any thread. When libcurl cannot be loaded (logged once), easy_init gives no
// handle, so every transfer fails as one whose handle could not be made.
const CurlLibrary& libcurl();

// Starts loading libcurl on an update worker, once per process: called as soon as a transfer is
// known to come (a version check is configured), so that the loading overlaps the rest of the
// launch. libcurl() then waits for it to end.
void preloadLibcurl();
