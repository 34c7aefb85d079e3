// The text font of a build without a font configuration (the browser): the same faces as the
// window build's, copied beside the build by the art packer (TW_FONT_DIR).
#include "platform/draw/render.h"

namespace tw::platform {

std::variant<FontFiles, std::string> findDefaultFonts() {
    // A missing file is reported when the renderer opens it, naming the file.
    return FontFiles{TW_FONT_DIR "/DejaVuSans.ttf", TW_FONT_DIR "/DejaVuSans-Bold.ttf"};
}

}  // namespace tw::platform
