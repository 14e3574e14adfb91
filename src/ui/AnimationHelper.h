#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace engine {
class Animation;
}

// Frame animations kept in a folder: "config.anim" ("name", "frames", "delay") next to the atlas
// "texture.plist" whose frames are "<name>/01.png", "<name>/02.png", ... Animations are cached under
// the config path as given.
class AnimationHelper : public engine::Ref {
public:
    static constexpr int kMaxFrames = 10000;

    // Loads the atlas of the animation (its image as a 16-bit texture).
    static bool preloadAnimation(const std::string& path);
    // The animation of a "config.anim", built on first use. Null when the file is missing or its frame
    // count is out of range.
    static engine::Animation* loadAnimation(const std::string& configPath);
    static engine::Animation* loadAnimation(const std::string& atlasPath, const std::string& configPath);
    // Drops the animation and its atlas's frames; the path names either file of the folder.
    static bool unloadAnimation(const std::string& path);
};
