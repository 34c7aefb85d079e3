// The text font as the system's font configuration locates it.
#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>

#include "platform/draw/render.h"

namespace tw::platform {

namespace {

/// A font file found through fontconfig, or why none was.
struct FontMatch {
    std::string file;
    std::string error;
};

/// The file of a face, only when fontconfig's best match is that very family and weight (it
/// would otherwise hand back whatever font it has).
FontMatch matchFont(FcConfig* config, const char* family, bool bold) {
    const std::string face = std::string(family) + (bold ? " Bold" : "");
    const std::string missing = "the font " + face + " is not installed; install the fonts-dejavu-core package";
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return {{}, missing};
    FcChar8* file = nullptr;
    FcChar8* foundFamily = nullptr;
    int weight = 0;
    const bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                    FcPatternGetString(match, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
                    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                    std::string_view(reinterpret_cast<const char*>(foundFamily)) == family &&
                    (weight >= FC_WEIGHT_BOLD) == bold;
    FontMatch found{ok ? std::string(reinterpret_cast<const char*>(file)) : std::string(), ok ? std::string() : missing};
    FcPatternDestroy(match);
    return found;
}

}  // namespace

std::variant<FontFiles, std::string> findDefaultFonts() {
    // A configuration of our own, destroyed after the lookup, rather than fontconfig's shared
    // default one, which the SVG rasteriser's text layout also uses and which lives for ever.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return std::string("the font configuration cannot be read (fontconfig did not start)");
    FontMatch regular = matchFont(config, "DejaVu Sans", false);
    FontMatch bold = matchFont(config, "DejaVu Sans", true);
    FcConfigDestroy(config);
    if (!regular.error.empty()) return regular.error;
    if (!bold.error.empty()) return bold.error;
    return FontFiles{std::move(regular.file), std::move(bold.file)};
}

}  // namespace tw::platform
