#pragma once

#include <string>

#include "engine/audio/mix/Sound.h"

namespace engine {

// Decodes a whole WAV, OGG (Vorbis) or MP3 file through libsndfile, loaded on the first call. Null
// with the reason in `error` when the library or the file cannot be read.
SoundPtr decodeSound(const std::string& path, std::string& error);

}  // namespace engine
