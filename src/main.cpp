// The game's executable: the platform's command line with the games this build knows. The game
// runs from content/; the engine's demo from content/demo (--content content/demo).
#include <iostream>

#include "demo/demo.h"
#include "platform/runner/cli.h"
#include "shell/game_shell.h"

int main(int argc, char** argv) {
    using namespace tw::platform;
    auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << *error << "\n";
        return 2;
    }
#ifdef TW_ART_PACK
    // A build with no SVG renderer draws from the pictures packed beforehand.
    if (std::get<CommandLine>(parsed).artPack.empty()) std::get<CommandLine>(parsed).artPack = TW_ART_PACK;
#endif
#ifdef TW_SOUND_DIR
    // The sounds the build rendered from content/sounds/.
    std::get<CommandLine>(parsed).soundDir = TW_SOUND_DIR;
#endif
    const std::vector<GameModule> modules{tw::shell::gameModule(), tw::demo::module()};
#ifdef TW_WINDOW_ART_DIR
    // The game's pieces packed at build time; the SVG files while they are newer.
    return runCommandLine(std::get<CommandLine>(parsed), modules, TW_CONTENT_DIR, std::cout, std::cerr, TW_WINDOW_ART_DIR);
#else
    return runCommandLine(std::get<CommandLine>(parsed), modules, TW_CONTENT_DIR, std::cout, std::cerr);
#endif
}
