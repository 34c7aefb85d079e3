// Reads a content directory into the byte map that parseContent() and ArtLibrary take:
// "game.json", every other "*.json" at the top level, and every "art/*.svg".
#pragma once

#include <string>
#include <variant>

#include "platform/content.h"

namespace tw::platform {

/// Fails (naming the directory or file and the fix) when the directory or its "game.json" cannot
/// be read.
std::variant<ContentFiles, ContentError> readContentDir(const std::string& directory);

}  // namespace tw::platform
