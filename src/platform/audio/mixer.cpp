// The device's audio through SDL2_mixer: effects as chunks on the mixer's channels, music as its
// one music stream, looped. The device is open only while sound can be heard: closed, nothing
// of the audio wakes the process (a phone's battery, the page's loop).
#include <map>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/audio.h"
#include "platform/engine/log.h"

namespace tw::platform {
namespace {

constexpr int kRateHz = 22050;       // the rate the sounds are rendered at
constexpr int kChunkSamples = 1024;  // about 46 ms at that rate: short enough for a button's click
constexpr int kChannels = 16;        // effects that may sound at once

class MixerAudio final : public AudioOutput {
public:
    MixerAudio(const ContentSet& content, std::string folder) : content_(content), folder_(std::move(folder)) {}
    ~MixerAudio() override { close(); }

    /// Opens the device and reads every sound's file; false when the device does not open.
    bool open() {
        if (opened_) return true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            trace("SOUND", std::string("no audio device (") + SDL_GetError() + "); the game plays silent");
            return false;
        }
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(kRateHz, AUDIO_S16SYS, 2, kChunkSamples) != 0) {
            trace("SOUND", std::string("the audio device does not open (") + Mix_GetError() + "); the game plays silent");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        opened_ = true;
        Mix_AllocateChannels(kChannels);
        for (const auto& [name, sound] : content_.sounds) {
            const std::string file = folder_ + "/" + name + ".ogg";
            if (sound.music) {
                if (Mix_Music* m = Mix_LoadMUS(file.c_str())) {
                    music_.emplace(name, m);
                    continue;
                }
            } else if (Mix_Chunk* c = Mix_LoadWAV(file.c_str())) {
                effects_.emplace(name, c);
                continue;
            }
            trace("SOUND", "[" + file + "] cannot be read (" + Mix_GetError() +
                               "); that sound stays silent (the build renders it: tools/render-sounds)");
        }
        return true;
    }

    void close() {
        if (!opened_) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [name, chunk] : effects_) Mix_FreeChunk(chunk);
        for (auto& [name, music] : music_) Mix_FreeMusic(music);
        effects_.clear();
        music_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened_ = false;
    }

    void setActive(bool on) override {
        if (on) {
            open();
        } else {
            close();
        }
    }
    void playEffect(std::string_view name) override {
        const auto it = effects_.find(name);
        if (it != effects_.end()) Mix_PlayChannel(-1, it->second, 0);
    }
    void playMusic(std::string_view name) override {
        const auto it = music_.find(name);
        if (it == music_.end()) {
            if (opened_) Mix_HaltMusic();
            return;
        }
        Mix_PlayMusic(it->second, -1);
    }
    void stopMusic() override {
        if (opened_) Mix_HaltMusic();
    }
    void stopAll() override {
        if (!opened_) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }

private:
    const ContentSet& content_;
    std::string folder_;
    bool opened_ = false;
    std::map<std::string, Mix_Chunk*, std::less<>> effects_;
    std::map<std::string, Mix_Music*, std::less<>> music_;
};

}  // namespace

std::unique_ptr<AudioOutput> mixerAudio(const ContentSet& content, const std::string& folder) {
    auto out = std::make_unique<MixerAudio>(content, folder);
    // Opened once to learn whether the device plays at all; then closed until sound is asked for.
    if (!out->open()) return nullptr;
    out->close();
    return out;
}

}  // namespace tw::platform
