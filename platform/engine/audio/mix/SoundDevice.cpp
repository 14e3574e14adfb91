/*
 * Plays the mixer's frames through SDL2, whose functions are bound at run time into one table that
 * sdl() fills on its first call. open() starts the audio subsystem and a device fed from a queue;
 * queue() hands it frames, and the destructor undoes both steps in reverse order. No callback
 * pulls samples, so the caller sets the pace.
 */
#include "engine/audio/mix/SoundDevice.h"

#include <SDL.h>

#include "engine/audio/mix/Mixer.h"
#include "engine/base/LazyLibrary.h"

namespace engine {

namespace {

struct Sdl {
    decltype(&::SDL_InitSubSystem) initSubSystem;
    decltype(&::SDL_QuitSubSystem) quitSubSystem;
    decltype(&::SDL_GetError) getError;
    decltype(&::SDL_OpenAudioDevice) openAudioDevice;
    decltype(&::SDL_CloseAudioDevice) closeAudioDevice;
    decltype(&::SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&::SDL_QueueAudio) queueAudio;
    decltype(&::SDL_GetQueuedAudioSize) getQueuedAudioSize;
};

const Sdl* sdl(std::string& error) {
    static Sdl s{};
    static std::string failure;
    static const Sdl* const loaded =
        LazyLibrary::bindTable("libSDL2-2.0.so.0", s,
                               {{"SDL_InitSubSystem", &s.initSubSystem},
                                {"SDL_QuitSubSystem", &s.quitSubSystem},
                                {"SDL_GetError", &s.getError},
                                {"SDL_OpenAudioDevice", &s.openAudioDevice},
                                {"SDL_CloseAudioDevice", &s.closeAudioDevice},
                                {"SDL_PauseAudioDevice", &s.pauseAudioDevice},
                                {"SDL_QueueAudio", &s.queueAudio},
                                {"SDL_GetQueuedAudioSize", &s.getQueuedAudioSize}},
                               failure);
    if (!loaded) error = failure;
    return loaded;
}

// More than this waiting in the queue means the device plays slower than the run's clock: frames
// are dropped rather than let the sound fall further behind the picture.
constexpr uint32_t kMaxQueuedBytes = Mixer::kRate / 4 * Mixer::kChannels * 2;

}  // namespace

std::unique_ptr<SoundDevice> SoundDevice::open(std::string& error) {
    const Sdl* lib = sdl(error);
    if (!lib) return nullptr;
    if (lib->initSubSystem(SDL_INIT_AUDIO) != 0) {
        error = lib->getError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = Mixer::kChannels;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // The null callback in `want` selects SDL's queue, and 0 as the last argument allows no change
    // of format, so SDL converts if needed and `have` goes unread.
    const SDL_AudioDeviceID id = lib->openAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        error = lib->getError();
        lib->quitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens a device paused; without this the queue would fill and nothing would be heard.
    lib->pauseAudioDevice(id, 0);
    return std::unique_ptr<SoundDevice>(new SoundDevice(id));
}

SoundDevice::~SoundDevice() {
    std::string unused;
    // A SoundDevice exists only after open() has bound the table, so `lib` is not null here or in
    // queue().
    const Sdl* lib = sdl(unused);
    lib->closeAudioDevice(_id);
    lib->quitSubSystem(SDL_INIT_AUDIO);
}

void SoundDevice::queue(const int16_t* frames, size_t count) {
    std::string unused;
    const Sdl* lib = sdl(unused);
    // The limit is 48000 / 4 * 2 * 2 = 48000 bytes, a quarter of a second. It is tested before
    // adding, so the queue can pass it by one call's frames, and a drop takes the whole call.
    if (lib->getQueuedAudioSize(_id) > kMaxQueuedBytes) return;
    lib->queueAudio(_id, frames, uint32_t(count * Mixer::kChannels * sizeof(int16_t)));
}

}  // namespace engine
