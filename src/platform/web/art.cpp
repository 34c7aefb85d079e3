// The art of a build with no SVG renderer (the browser): only packs of pictures drawn beforehand
// (art_pack.h) can be read; content that names SVG files alone is refused, saying so.
#include "platform/draw/art.h"

namespace tw::platform {

std::variant<std::unique_ptr<ArtLibrary>, ContentError> ArtLibrary::create(const ContentFiles& files) {
    for (const auto& file : files) {
        if (file.first.starts_with("art/") && file.first.ends_with(".svg")) {
            return ContentError{file.first, "",
                                "this build cannot draw SVG; give it the pieces as an art pack made by tw_artpack "
                                "(--art-pack FILE)"};
        }
    }
    return assemble({});
}

}  // namespace tw::platform
