/*
 * Puts each request for sound past the player's switch and the set of holds before it reaches the
 * output. The loop asked for is kept apart from the loop playing: silencing clears the second and
 * leaves the first, so resume() can tell what to start again. The tracked device state keeps
 * repeated requests from switching the output twice.
 */
#include "platform/audio/audio.h"

#include "platform/engine/log.h"

namespace tw::platform {
namespace {

class SilentAudio final : public AudioOutput {
public:
    void setActive(bool) override {}
    void playEffect(std::string_view) override {}
    void playMusic(std::string_view) override {}
    void stopMusic() override {}
    void stopAll() override {}
};

}  // namespace

std::unique_ptr<AudioOutput> silentAudio() { return std::make_unique<SilentAudio>(); }

// Calls the output, so a non-null one must still be alive here.
Sound::~Sound() {
    silence();
    activate(false);
}

void Sound::activate(bool on) {
    if (on == active_) return;
    active_ = on;
    if (output_ != nullptr) output_->setActive(on);
}

bool Sound::known(std::string_view name, bool music) const {
    const SoundDef* s = content_.sound(name);
    if (s != nullptr && s->music == music) return true;
    trace("SOUND", "error: \"" + std::string(name) + "\" is not " + (music ? "a music loop" : "an effect") +
                       " of the sound table; add it to content/sounds/ or name one that is");
    return false;
}

void Sound::play(std::string_view name) {
    if (name.empty() || !audible() || !known(name, false)) return;
    trace("SOUND", name);
    activate(true);
    if (output_ != nullptr) output_->playEffect(name);
}

// An unknown name leaves the earlier request standing. While sound is blocked, the new name is
// just remembered.
void Sound::music(std::string_view name) {
    if (!name.empty() && !known(name, true)) return;
    wanted_ = name;
    if (wanted_ == playing_) return;
    if (wanted_.empty()) {
        if (output_ != nullptr) output_->stopMusic();
        playing_.clear();
        return;
    }
    resume();
}

void Sound::setOff(bool off) {
    if (off == off_) return;
    off_ = off;
    if (off_) {
        silence();
        activate(false);
    } else {
        resume();
    }
}

void Sound::hold(SoundHold why) {
    holds_.insert(why);
    silence();
    activate(false);
}

void Sound::release(SoundHold why) {
    if (holds_.erase(why) == 0) return;
    resume();
}

void Sound::silence() {
    if (output_ != nullptr) output_->stopAll();
    playing_.clear();
}

// With a null output playing_ is still set, so the state and trace stay the same. The device is
// activated first because the output starts off.
void Sound::resume() {
    if (!audible() || wanted_.empty() || wanted_ == playing_) return;
    playing_ = wanted_;
    trace("SOUND", "music " + playing_);
    activate(true);
    if (output_ != nullptr) output_->playMusic(playing_);
}

}  // namespace tw::platform
