#pragma once

#include <string>

#include "engine/base/Ref.h"

// Sharing a picture with, and inviting friends on, the two account platforms through the publisher's
// bridge, after checking which platform the player logged in with and that its app is installed. The
// bridge's share results come back as tips and share events.
class ShareManager : public engine::Ref {
public:
    static ShareManager* getInstance();

    // A picture file on the first platform (scenes 1 and 2), for a player logged in there. A file
    // outside "/mnt/sdcard/" is shared as a copy, share.png in the writable path.
    void shareToPimoraWithPhoto(int scene, const std::string& path);
    // A picture's bytes on the second platform (scenes 0 and 1), for a player logged in there.
    void shareToTovanWithPhoto(int scene, const std::string& path);
    void invitePimoraFriend(const std::string& title, const std::string& description, const std::string& url,
                            const std::string& imageUrl);
    void inviteTovanFriend(const std::string& title, const std::string& description,
                           const std::string& imagePath);
    // The game's forum page.
    void showBBS(const std::string& url);

    // The bridge's share notification, from any thread: reaches the scripts at the next frame.
    static void shareSuccess();
    static void shareFailed();

private:
    ShareManager() = default;
};
