// Sound: what is heard follows the player's switch and the holds, the trace tells each sound
// that starts, a frame plays what content names for it, and the mixer really plays the rendered
// files (recorded through SDL's disk audio driver, which writes what a device would play).
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/content_files.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace tw::platform {
namespace {

/// Writes down what it is asked, as "open", "close", "effect X", "music X", "stop music", "stop".
class RecordingOutput final : public AudioOutput {
public:
    // A test compares this whole list, so the order of requests counts, and an empty list shows
    // that nothing was asked of the output.
    std::vector<std::string> calls;
    void setActive(bool on) override { calls.push_back(on ? "open" : "close"); }
    void playEffect(std::string_view name) override { calls.push_back("effect " + std::string(name)); }
    void playMusic(std::string_view name) override { calls.push_back("music " + std::string(name)); }
    void stopMusic() override { calls.push_back("stop music"); }
    void stopAll() override { calls.push_back("stop"); }
};

// Door is the one effect; Hum and Tune are both loops, so a step can ask for other music while a
// hold is on. The last two fields give the file and JSON pointer a sound comes from.
ContentSet table() {
    ContentSet set;
    set.sounds["Door"] = {"Door", false, "sounds/sounds.json", "/sounds/0"};
    set.sounds["Hum"] = {"Hum", true, "sounds/sounds.json", "/sounds/1"};
    set.sounds["Tune"] = {"Tune", true, "sounds/sounds.json", "/sounds/2"};
    return set;
}

// The sink's lambda holds this object's address, so a Traced must stay where it was built and must
// not be copied or moved.
struct Traced {
    // Declared before the sink so that it is built first and destroyed last: the sink never writes
    // into a dead vector.
    std::vector<std::string> lines;
    ScopedTraceSink sink{[this](std::string_view l) { lines.emplace_back(l); }};
};

// The steps share one Sound, so each starts from the state the previous one left, and moving or
// dropping a step changes what later ones should see.
TEST(Sound, WhatIsHeardFollowsTheSwitchAndTheHolds) {
    // Each step: an operation, then what the output was asked and what the trace says.
    struct Step {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*act)(Sound&);
        std::vector<std::string> calls;
        std::vector<std::string> trace;
    };
    // Two holds overlap here. Background closes the output, Video adds just a "stop", and
    // releasing Background opens nothing because Video still holds. Releasing Video opens the
    // output again and starts Tune, the loop asked for during the hold, not Hum, which played
    // before it. The Door asked for meanwhile is not made up for.
    const Step steps[] = {
        {"an effect opens the device", [](Sound& s) { s.play("Door"); }, {"open", "effect Door"}, {"SOUND: Door"}},
        {"music", [](Sound& s) { s.music("Hum"); }, {"music Hum"}, {"SOUND: music Hum"}},
        {"the same music again", [](Sound& s) { s.music("Hum"); }, {}, {}},
        {"the background closes it", [](Sound& s) { s.hold(SoundHold::Background); }, {"stop", "close"}, {}},
        {"an effect while held", [](Sound& s) { s.play("Door"); }, {}, {}},
        {"other music while held", [](Sound& s) { s.music("Tune"); }, {}, {}},
        {"the video besides", [](Sound& s) { s.hold(SoundHold::Video); }, {"stop"}, {}},
        {"the front again, the video still up", [](Sound& s) { s.release(SoundHold::Background); }, {}, {}},
        {"the video closed", [](Sound& s) { s.release(SoundHold::Video); }, {"open", "music Tune"},
         {"SOUND: music Tune"}},
        {"a release of nothing held", [](Sound& s) { s.release(SoundHold::Video); }, {}, {}},
        {"sound off", [](Sound& s) { s.setOff(true); }, {"stop", "close"}, {}},
        {"an effect while off", [](Sound& s) { s.play("Door"); }, {}, {}},
        {"the front again while off", [](Sound& s) { s.release(SoundHold::Background); }, {}, {}},
        {"sound on", [](Sound& s) { s.setOff(false); }, {"open", "music Tune"}, {"SOUND: music Tune"}},
        {"no music", [](Sound& s) { s.music(""); }, {"stop music"}, {}},
        {"no effect named", [](Sound& s) { s.play(""); }, {}, {}},
        {"a music loop played as an effect", [](Sound& s) { s.play("Hum"); }, {},
         {"SOUND: error: \"Hum\" is not an effect of the sound table"}},
        {"a name the table lacks", [](Sound& s) { s.music("Drum"); }, {}, {"SOUND: error: \"Drum\" is not a music loop"}},
    };
    const ContentSet content = table();
    RecordingOutput out;
    Sound sound(content, &out);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Without this, a step would also be compared with the requests of the steps before it.
        out.calls.clear();
        // The sink must be in place before the act, and a new one for each step keeps its lines
        // apart.
        Traced traced;
        step.act(sound);
        EXPECT_EQ(out.calls, step.calls);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(traced.lines.size(), step.trace.size());
        for (std::size_t i = 0; i < step.trace.size(); ++i) {
            // rfind with position 0 finds a match at the start or not at all, so this tests a
            // prefix: a trace line may go on after the expected text.
            EXPECT_EQ(traced.lines[i].rfind(step.trace[i], 0), 0u) << traced.lines[i];
        }
    }
}

// Main has three frames: 1 starts Hum, 2 (labelled "open") plays Door, and 3 names an empty sound,
// which ends the music. It rests on 1 and 3.
TEST(Sound, AFramePlaysWhatContentNamesForItOnEveryEntry) {
    ContentFiles files = {
        {"game.json", R"({"root": "Main"})"},
        {"sounds/s.json", R"({"sounds": [{"name": "Door", "voices": ["synth 1 sine 1"]},
                                         {"name": "Hum", "music": true, "voices": ["synth 1 sine 1"]}]})"},
        {"main.json", R"({"symbols": [{"name": "Main", "frames": 3, "rest": [1, 3], "labels": {"open": 2},
                                        "sounds": {"1": "Hum", "open": "Door", "3": ""}}]})"},
    };
    const ContentSet content = std::get<ContentSet>(parseContent(files));
    const BoundActions none;
    // Declared before the engine, which gets a pointer to it through the options, so it outlives
    // the engine.
    RecordingOutput out;
    EngineOptions options;
    options.audio = &out;
    Engine e(content, none, nullptr, options);
    e.buildRoot();
    // Building the root already counts as entering frame 1.
    EXPECT_EQ(out.calls, (std::vector<std::string>{"open", "music Hum"}));
    e.gotoAndPlay(e.root(), "open");
    // The limit of three ticks keeps a clip that never reaches frame 3 from hanging the test; the
    // assertion below then fails instead.
    for (int i = 0; i < 3 && e.currentFrame(e.root()) != 3; ++i) e.tick();  // on to frame 3: the music ends
    ASSERT_EQ(e.currentFrame(e.root()), 3);
    // Jumping back enters frame 2 a second time, so Door sounds again; Hum does not, since frame 1
    // is not entered.
    e.gotoAndStop(e.root(), "open");
    EXPECT_EQ(out.calls, (std::vector<std::string>{"open", "music Hum", "effect Door", "stop music", "effect Door"}));
}

// SDL's disk driver writes what it mixes to a file instead of a device; at no delay it runs
// faster than time. A missing or undecodable file, or a mixer that never starts, leaves silence.
TEST(Sound, TheMixerPlaysTheRenderedFiles) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tw_audio_test.raw";
    // A recording left by an earlier run must not pass for this one.
    std::filesystem::remove(file);
    // SDL reads these variables when audio is opened, so they must be set before the mixer is
    // made. They stay set for the rest of the process.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    auto files = readContentDir(TW_CONTENT_DIR);
    ASSERT_TRUE(std::holds_alternative<ContentFiles>(files));
    auto parsedContent = parseContent(std::get<ContentFiles>(files));
    ASSERT_TRUE(std::holds_alternative<ContentSet>(parsedContent)) << std::get<ContentError>(parsedContent).describe();
    const ContentSet& content = std::get<ContentSet>(parsedContent);
    // In place before the mixer is made, so that a complaint from making it can be shown by the
    // assertion below.
    Traced traced;
    {
        // The inner block ends the mixer's life before the recording is opened for reading.
        auto mixer = mixerAudio(content, TW_SOUND_DIR);
        ASSERT_NE(mixer, nullptr) << (traced.lines.empty() ? "" : traced.lines.back());
        mixer->setActive(true);
        // No sound has been asked for yet, so a line traced by now is taken as a failure. The loop
        // has to stay ahead of the two play calls.
        for (const std::string& line : traced.lines) ADD_FAILURE() << line;  // every file read
        mixer->playEffect("Door");
        mixer->playMusic("RoomMusic");
        // Mixing goes on beside this thread, so the test waits in real time for some output to be
        // written.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    ASSERT_GE(bytes.size(), 4096u);
    int loudest = 0;
    // Steps over 16-bit samples; the bound i + 1 leaves out an odd last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Joins two bytes, low byte first. Going through unsigned char stops a byte above 127 from
        // being sign-extended over the other: 0x18 and 0xFC give 0xFC18, which is -1000.
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
        // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 1000) << "the recorded audio is silent";
}

}  // namespace
}  // namespace tw::platform
