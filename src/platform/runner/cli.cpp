/*
 * Turns the program's arguments into settings and runs the game from them, in a window or
 * headless. Before anything boots, the run settles the content folder and art pack, reads the
 * script, loads the app and prepares fonts and the offscreen renderer. It then splits into a
 * window session that may be recorded, or a headless one that plays a script or just boots. A
 * failure during preparation goes to the error stream and gives exit code 2.
 */
#include "platform/runner/cli.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "platform/draw/render.h"
#include "platform/engine/log.h"
#include "platform/runner/recorder.h"
#include "platform/runner/scenario.h"
#include "platform/draw/window.h"

namespace tw::platform {

// Walks the arguments once; an option that takes a value also consumes the argument after it, and
// a repeated option overwrites the earlier one. Help does not stop the walk, so a bad argument
// after it is still reported.
std::variant<CommandLine, std::string> parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cmd;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Succeeds only if another argument follows and does not start with two dashes, so in
        // "--content --headless" the first option lacks its value instead of swallowing the
        // second. An empty argument is accepted; for the content folder that then means the
        // default.
        auto value = [&](std::string& into) -> bool {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--help" || a == "-h") {
            cmd.help = true;
        } else if (a == "--headless") {
            cmd.headless = true;
        } else if (a == "--content") {
            ok = value(cmd.contentDir);
        } else if (a == "--save-dir") {
            ok = value(cmd.saveDir);
        } else if (a == "--script") {
            ok = value(cmd.script);
        } else if (a == "--include-dir") {
            ok = value(cmd.includeDir);
        } else if (a == "--screenshot") {
            ok = value(cmd.screenshot);
        } else if (a == "--arch") {
            ok = value(cmd.arch);
        } else if (a == "--record") {
            ok = value(cmd.record);
        } else if (a == "--art-pack") {
            ok = value(cmd.artPack);
        } else if (a == "--services") {
            std::string list;
            ok = value(list);
            if (ok) {
                // The parsed list replaces the whole of cmd.services, so a second --services does
                // not add to the first.
                auto parsed = parseServiceConditions(list);
                if (auto* err = std::get_if<std::string>(&parsed)) return "--services: " + *err;
                cmd.services = std::get<ServiceConditions>(parsed);
            }
        } else {
            return "unknown argument \"" + a + "\" (see --help)";
        }
        if (!ok) return a + " needs a value (see --help)";
    }
    // Checked after the loop so that the order of the options does not matter. A script alone is
    // refused too, since it runs without a window.
    if (!cmd.record.empty() && (cmd.headless || !cmd.script.empty())) {
        return "--record records a session played in the window: leave out --headless and --script";
    }
    return cmd;
}

std::string usage() {
    std::string text =
        "usage: tarrowind [--content DIR] [--save-dir DIR] [--headless] [--script FILE]\n"
        "                 [--screenshot FILE] [--arch NAME] [--art-pack FILE] [--services LIST]\n"
        "                 [--record FILE] [--include-dir DIR]\n"
        "  --content DIR     the content folder (holding game.json)\n"
        "  --save-dir DIR    where the save record lives (default: the per-user data folder)\n"
        "  --headless        run without a window\n"
        "  --script FILE     play a scenario script (headless); exit 1 when an expectation fails\n"
        "  --include-dir DIR the folder the script's includes are read below (default: the script's)\n"
        "  --screenshot FILE write the picture after the script, or at start, as PNG\n"
        "  --arch NAME       the processor architecture to report (\"ARM\", \"x86\")\n"
        "  --art-pack FILE   draw from pictures packed beforehand instead of the SVG files\n"
        "  --record FILE     write the window's session to FILE as a script that replays it headless\n"
        "  --services LIST   what the outside services' stand-ins play, a comma-separated list of:\n";
    for (const ServiceConditionWord& w : serviceConditionWords()) {
        // Pads each name so the descriptions line up: a 12-letter name gets 19 - 12 = 7 spaces.
        // Capping the length at 18 leaves one space after a longer name and keeps the unsigned
        // subtraction from wrapping.
        text += "                      " + std::string(w.name) + std::string(19 - std::min<std::size_t>(18, w.name.size()), ' ') +
                std::string(w.does) + "\n";
    }
    text += "exit codes: 0 success, 1 a scenario expectation failed, 2 bad arguments, content or script\n";
    return text;
}

std::string freshArtPack(const std::string& defaultArtDir, const std::string& contentDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path index = fs::path(defaultArtDir) / "art.pack";
    const auto packed = fs::last_write_time(index, ec);
    if (ec) {
        trace("ART", "no art pack \"" + index.string() + "\" (build the tw_window_art target); drawing from the SVG files");
        return {};
    }
    // Stops at the first regular file written later than the pack, whether or not it is art; equal
    // times still count as packed. A failure to open the folder or step through it lands in ec,
    // which ends the loop and is examined below.
    for (auto it = fs::recursive_directory_iterator(contentDir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->last_write_time(ec) <= packed) continue;
        trace("ART", "\"" + it->path().string() + "\" is newer than the art pack; drawing from the SVG files (build again to pack it)");
        return {};
    }
    if (ec) {
        trace("ART", "cannot look through \"" + contentDir + "\" (" + ec.message() + "); drawing from the SVG files");
        return {};
    }
    return index.string();
}

int runCommandLine(const CommandLine& cmd, const std::vector<GameModule>& modules,
                   const std::string& defaultContentDir, std::ostream& out, std::ostream& err,
                   const std::string& defaultArtDir) {
    if (cmd.help) {
        out << usage();
        return 0;
    }
    AppOptions options;
    options.contentDir = cmd.contentDir.empty() ? defaultContentDir : cmd.contentDir;
    options.saveDir = cmd.saveDir;
    options.architecture = cmd.arch;
    options.artPack = cmd.artPack;
    // The prebuilt pack is considered only when content and pack are both left at their defaults,
    // because its age is compared with the default content folder alone.
    if (cmd.artPack.empty() && cmd.contentDir.empty() && !defaultArtDir.empty()) {
        options.artPack = freshArtPack(defaultArtDir, defaultContentDir);
    }
    options.services = cmd.services;

    // The script is read before anything starts, so a bad script costs nothing.
    std::optional<Script> script;
    if (!cmd.script.empty()) {
        auto loaded = loadScript(cmd.script, cmd.includeDir, App::routeFolder(modules, options.contentDir));
        if (auto* e = std::get_if<ScriptError>(&loaded)) {
            err << e->describe() << "\n";
            return 2;
        }
        script = std::move(std::get<Script>(loaded));
    }

    auto loaded = App::load(modules, options);
    if (auto* e = std::get_if<std::string>(&loaded)) {
        err << *e << "\n";
        return 2;
    }
    App& app = *std::get<std::unique_ptr<App>>(loaded);

    // A script makes the run headless even when --headless is absent.
    const bool windowed = !cmd.headless && !script;
    bool screenshots = !cmd.screenshot.empty();
    if (script) {
        for (const ScriptStep& s : script->steps) {
            // A script can need the renderer without --screenshot, through a screenshot step or an
            // "expect picture" step, so its steps are scanned before any is played.
            screenshots |= s.words[0] == "screenshot" || (s.words[0] == "expect" && s.words.size() > 1 && s.words[1] == "picture");
        }
    }
    // The recorder is handed pictureSum, which draws through shoot, so recording needs the
    // renderer as well.
    screenshots |= windowed && !cmd.record.empty();
    // Fonts and the offscreen renderer are made before anything runs, so a missing font stops
    // the run at once rather than halfway through a script.
    FontFiles fonts;
    if (windowed || screenshots) {
        auto found = findDefaultFonts();
        if (auto* e = std::get_if<std::string>(&found)) {
            err << *e << "\n";
            return 2;
        }
        fonts = std::get<FontFiles>(found);
    }
    Screenshotter shoot(fonts);
    if (screenshots) {
        if (std::string e = shoot.prepare(app); !e.empty()) {
            err << e << "\n";
            return 2;
        }
    }

    const PictureSumFn pictureSum = [&shoot](App& a, std::string& error) -> std::optional<std::string> {
        auto drawn = shoot.pixels(a);
        if (auto* e = std::get_if<std::string>(&drawn)) {
            error = *e;
            return std::nullopt;
        }
        return pictureChecksum(a.content().width, a.content().height, std::get<std::vector<std::uint32_t>>(drawn));
    };

    if (windowed) {
        // Declared before the recorder so that it is destroyed after it: the recorder's callback
        // keeps a bare pointer to this file.
        std::unique_ptr<BackgroundFile> file;
        std::unique_ptr<SessionRecorder> recorder;
        if (!cmd.record.empty()) {
            auto opened = BackgroundFile::open(cmd.record);
            if (auto* e = std::get_if<std::string>(&opened)) {
                err << *e << "\n";
                return 2;
            }
            file = std::move(std::get<std::unique_ptr<BackgroundFile>>(opened));
            recorder = std::make_unique<SessionRecorder>(app, [f = file.get()](std::string_view text) { f->append(text); },
                                                         "the window");
        }
        if (!cmd.soundDir.empty()) app.setAudio(mixerAudio(app.content(), cmd.soundDir));
        app.boot();
        if (recorder) recorder->started();
        if (!cmd.screenshot.empty()) {
            if (std::string e = shoot(app, cmd.screenshot); !e.empty()) {
                err << e << "\n";
                return 2;
            }
        }
        WindowOptions windowOptions;
        if (recorder) windowOptions.heard = [&](const SDL_Event& event) { recorder->heard(event, pictureSum); };
        int code = runWindow(app, fonts, err, windowOptions);
        if (recorder) {
            // finish() comes before close() because the recorder's text goes through this file. A
            // failed close turns a successful run into exit code 2 but keeps a nonzero code the
            // window already gave.
            recorder->finish(pictureSum);
            if (std::string e = file->close(); !e.empty()) {
                err << e << "\n";
                code = code == 0 ? 2 : code;
            } else {
                out << "the session is recorded in " << cmd.record << " (" << recorder->inputs() << " inputs, " << file->bytes()
                    << " bytes)\n";
            }
        }
        return code;
    }
    int code = 0;
    // With a script the app is not booted here, as booting is itself a script step; without one
    // the other branch boots it.
    if (script) {
        ScenarioRunner runner(app, [&shoot](App& a, const std::string& file) { return shoot(a, file); }, pictureSum);
        code = runner.run(*script, err);
    } else {
        app.boot();
    }
    // Taken even when the script failed, showing the state it ended in. If the picture cannot be
    // written, 2 replaces the script's own code.
    if (!cmd.screenshot.empty()) {
        if (std::string e = shoot(app, cmd.screenshot); !e.empty()) {
            err << e << "\n";
            return 2;
        }
    }
    return code;
}

}  // namespace tw::platform
