// The host's command line on hostile arguments (NUL bytes separate them): every line is taken or
// refused with a one-line reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"citadel"};
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += char(data[i]);
        }
    }
    if (size) args.push_back(arg);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    HostOptions options;
    std::string error;
    if (!parseOptions(int(args.size()), argv.data(), options, error)) {
        // One line, whatever the arguments held: no control character reaches the reason.
        if (error.empty()) std::abort();
        for (char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
        return 0;
    }
    if (!(options.frameWidth > 0) || !(options.frameHeight > 0)) std::abort();
    return 0;
}
