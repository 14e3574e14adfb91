// The trace reader on hostile bytes: any file handed to --replay or citadel-trace.
#include <cstddef>
#include <cstdint>
#include <string>

#include "trace/Json.h"
#include "trace/Trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trace::ReadResult result;
    std::string error;
    if (!trace::read(data, size, result, error)) return 0;
    for (const auto& r : result.records)
        if (r.kind == trace::Kind::Received || r.kind == trace::Kind::Sent) trace::describeMessage(r.bytes);
    return 0;
}
