// The page's program: the game in a browser tab (the engine's page loop in platform/web/page.h).
#include "platform/web/page.h"
#include "shell/game_shell.h"

int main() { return tw::platform::runWebPage(tw::shell::gameModule()); }
