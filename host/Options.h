#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The host's command line (see --help).
struct HostOptions {
    std::string assets;
    std::string data;
    std::string cache;
    float frameWidth = 1280.f;
    float frameHeight = 720.f;
    std::string appVersion;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    std::string events;
    std::string publisher = "auto";
    std::string logFile;
    bool strict = false;
    std::string javaClasspath;
    std::vector<std::pair<int64_t, std::string>> snapshots;  // frame, PNG file
    bool window = false;
    std::string renderer;  // "gl", "software", or empty for each output's default
    std::string audioOut;  // WAV file
    bool fast = false;
    bool watch = false;
    std::string record;  // trace file
    std::string replay;  // trace file
    bool help = false;
};

// Fills `out` from argv; on a bad command line returns false with a one-line reason in `error`.
bool parseOptions(int argc, char** argv, HostOptions& out, std::string& error);
std::string usageText();
