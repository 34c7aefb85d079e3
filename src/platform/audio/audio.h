// Sound: what the game hears of the device's audio. The game asks for a sound by its name in the
// content's sound table (content.h): an effect played once, or a music loop played under a screen
// until another is asked for. Whether anything is heard is this class's: nothing while the player
// has turned sound off, and nothing while something else holds the sound (the application in the
// background, the walkthrough's video on screen); the music asked for comes back when the last
// hold is let go. Every sound that starts writes a trace line, "SOUND: Door" for an effect and
// "SOUND: music RoomMusic" for music, so a scenario can check what a player hears.
//
// The output is an AudioOutput: silentAudio() plays nothing (headless runs and tests);
// mixerAudio() plays the rendered files through SDL2_mixer (mixer.cpp, the window and the page).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine/content.h"

namespace tw::platform {

/// What plays the sounds. Names are those of the sound table; an output that has no file for a
/// name plays nothing for it.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// On: the device is open and plays what it is asked. Off: everything stops and the device
    /// closes, so that nothing of the audio wakes the process while no sound can be heard.
    /// Starts off.
    virtual void setActive(bool on) = 0;
    /// Starts an effect once, over whatever plays.
    virtual void playEffect(std::string_view name) = 0;
    /// Starts a music loop from its beginning, replacing the music playing.
    virtual void playMusic(std::string_view name) = 0;
    /// Stops the music; effects play on.
    virtual void stopMusic() = 0;
    /// Stops the music and every effect at once.
    virtual void stopAll() = 0;
};

/// An output that plays nothing.
std::unique_ptr<AudioOutput> silentAudio();

/// The device's audio through SDL2_mixer, playing "<folder>/<name>.ogg" for every sound of the
/// table (the files read each time the device opens). Null, with the reason traced, when the
/// device has no audio; a missing or unreadable file is traced and that sound plays nothing. The
/// table must outlive it.
std::unique_ptr<AudioOutput> mixerAudio(const ContentSet& content, const std::string& folder);

/// Why sound is held off besides the player's choice.
enum class SoundHold { Background, Video };

class Sound {
public:
    /// The table must outlive the object; output may be null (nothing is played, the trace is
    /// still written).
    Sound(const ContentSet& content, AudioOutput* output) : content_(content), output_(output) {}
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    /// Plays an effect once, when sound is on and nothing holds it; "" plays nothing (a kind whose
    /// content names no sound). A name the table lacks is a programming error (content's names
    /// are checked at load): traced, nothing played.
    void play(std::string_view name);
    /// Asks for a music loop under what follows; "" for none. Asking again for the loop that
    /// plays changes nothing.
    void music(std::string_view name);
    /// The player's switch: off stops everything at once; on starts the music asked for.
    void setOff(bool off);
    bool off() const { return off_; }
    /// Holds sound off for a reason, and lets that hold go; holding twice for one reason is one.
    void hold(SoundHold why);
    void release(SoundHold why);
    /// Sound would be heard now: on, and nothing holds it.
    bool audible() const { return !off_ && holds_.empty(); }
    /// The loop asked for ("" none) and the one playing now.
    const std::string& musicWanted() const { return wanted_; }
    const std::string& musicPlaying() const { return playing_; }

private:
    bool known(std::string_view name, bool music) const;
    /// Opens or closes the output's device (AudioOutput::setActive) when that changes.
    void activate(bool on);
    void silence();
    void resume();

    const ContentSet& content_;
    AudioOutput* output_;
    bool off_ = false;
    bool active_ = false;
    std::set<SoundHold> holds_;
    std::string wanted_;
    std::string playing_;
};

}  // namespace tw::platform
