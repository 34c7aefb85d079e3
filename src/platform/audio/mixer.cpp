// The device's audio through SDL2_mixer: effects as chunks on the mixer's channels, music as its
// one music stream, looped.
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
    ~MixerAudio() override {
        if (!opened_) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [name, chunk] : effects_) Mix_FreeChunk(chunk);
        for (auto& [name, music] : music_) Mix_FreeMusic(music);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(const ContentSet& content, const std::string& folder) {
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
        for (const auto& [name, sound] : content.sounds) {
            const std::string file = folder + "/" + name + ".ogg";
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

    void playEffect(std::string_view name) override {
        const auto it = effects_.find(name);
        if (it != effects_.end()) Mix_PlayChannel(-1, it->second, 0);
    }
    void playMusic(std::string_view name) override {
        const auto it = music_.find(name);
        if (it == music_.end()) {
            Mix_HaltMusic();
            return;
        }
        Mix_PlayMusic(it->second, -1);
    }
    void stopMusic() override { Mix_HaltMusic(); }
    void stopAll() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }

private:
    bool opened_ = false;
    std::map<std::string, Mix_Chunk*, std::less<>> effects_;
    std::map<std::string, Mix_Music*, std::less<>> music_;
};

}  // namespace

std::unique_ptr<AudioOutput> mixerAudio(const ContentSet& content, const std::string& folder) {
    auto out = std::make_unique<MixerAudio>();
    if (!out->open(content, folder)) return nullptr;
    return out;
}

}  // namespace tw::platform
