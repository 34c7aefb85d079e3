// Reads a content directory into the byte map that parseContent() and ArtLibrary take:
// "game.json", every other "*.json" in any folder but art/, and every "*.svg" under art/, keyed
// by their paths relative to the directory ("walls/main.json", "art/walls/main/mv1.svg"). A
// folder holding a game.json of its own is another content set and is left out.
#pragma once

#include <string>
#include <variant>

#include "platform/engine/content.h"

namespace tw::platform {

/// Fails (naming the directory or file and the fix) when the directory or its "game.json" cannot
/// be read.
std::variant<ContentFiles, ContentError> readContentDir(const std::string& directory);

}  // namespace tw::platform
