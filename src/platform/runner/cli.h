// The command line of the game's executable:
//   tarrowind [--content DIR] [--save-dir DIR] [--headless] [--script FILE]
//             [--screenshot FILE] [--arch NAME] [--art-pack FILE] [--services LIST]
//             [--record FILE]
// Exit codes: 0 success, 1 an expectation of the script failed, 2 bad arguments, content or
// script (or no display for a window).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app.h"

namespace tw::platform {

struct CommandLine {
    std::string contentDir;
    std::string saveDir;
    bool headless = false;
    std::string script;
    std::string includeDir;      ///< --include-dir: the script's includes may come from below it
    std::string screenshot;
    std::string arch;
    std::string artPack;
    ServiceConditions services;  ///< --services: what the outside services' stand-ins play
    /// The folder of the rendered sounds the window plays; empty: the window is silent too.
    /// Headless runs play nothing and trace what they would.
    std::string soundDir;
    std::string record;          ///< --record: the window's session written here as a script
    bool help = false;
};

/// Parses the arguments after the program name; fails with a message naming the bad argument.
std::variant<CommandLine, std::string> parseCommandLine(const std::vector<std::string>& args);

/// The text of --help.
std::string usage();

/// Runs the executable: loads the content, then either plays the script headless, writes a
/// screenshot, or opens the window. Returns the process's exit code. The default content is
/// drawn from the art pack in defaultArtDir (made at build time) unless --art-pack names one,
/// --content another content, or a file of the content is newer than the pack (the art is being
/// authored: the SVG files are drawn then, and a trace line says so); an empty defaultArtDir
/// draws the SVG files.
int runCommandLine(const CommandLine& cmd, const std::vector<GameModule>& modules,
                   const std::string& defaultContentDir, std::ostream& out, std::ostream& err,
                   const std::string& defaultArtDir = {});

/// The pack of defaultArtDir ("art.pack") when it is there and no file of contentDir is newer;
/// else "", with the reason traced.
std::string freshArtPack(const std::string& defaultArtDir, const std::string& contentDir);

}  // namespace tw::platform
