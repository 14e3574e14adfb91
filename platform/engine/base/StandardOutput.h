#pragma once

#include <cstddef>
#include <cstdio>

namespace engine {

// The process's own writes to standard output and standard error. When the reader of one has gone
// away (`citadel | head` after head ended) the write fails with EPIPE and raises no SIGPIPE: the
// stream is given up (nothing more is written to it) and the closed-output handler runs, once for the
// process. A SIGPIPE of any other write is delivered as it would be without this. Thread-safe.
void writeStandard(FILE* stream, const char* data, size_t size);
// Flushes both streams the same way (what other code left in their buffers).
void flushStandard();
// True once the stream's reader has gone away.
bool standardStreamClosed(FILE* stream);
// Runs on the writing thread, possibly with the log's lock held: it must only set flags.
void setStandardClosedHandler(void (*handler)());

}  // namespace engine
