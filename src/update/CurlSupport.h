#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

// Shared settings of every transfer: no signals, abort below 1 byte per second for 5 seconds, an HTTP
// status of 400 or more fails the transfer, HTTP(S) only (also after a redirect); TLS peer and host
// verification stay at libcurl's default (on).
void applyTransferOptions(CURL* curl, const std::string& url, bool followRedirects);

// Makes sure libcurl's global state is set up once, before any handle is made.
void initCurlOnce();

// Opens `path` for writing raw bytes (created or truncated, not world-writable, never through a link).
FILE* openForWrite(const std::string& path);
