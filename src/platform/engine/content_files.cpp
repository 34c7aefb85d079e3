// Reading a content directory from disk: the only part of content loading that touches files.
// Everything is read as raw bytes; judging them is parseContent()'s and ArtLibrary's job.
#include "platform/engine/content_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace tw::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFix = "pass --content DIR pointing at a folder with game.json";

bool readBytes(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool hasExtension(const fs::path& file, const char* extension) { return file.extension() == extension; }

/// Adds every regular file under `dir`, in any folder, with `extension` to `out`, keyed by
/// `prefix` + its path relative to `dir` with '/' separators. `skip` names a top folder left out.
std::optional<ContentError> readFiles(const fs::path& dir, const char* extension, const std::string& prefix,
                                      const char* skip, ContentFiles& out) {
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, ec);
    const auto listError = [&] {
        return ContentError{dir.string(), "", "cannot list the folder (" + ec.message() + "); check its permissions"};
    };
    if (ec) return listError();
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& file = it->path();
        std::error_code typeEc;
        if (it->is_directory(typeEc)) {
            // A folder with a game.json of its own is another content set (the demo's).
            if ((skip != nullptr && it.depth() == 0 && file.filename() == skip) ||
                fs::is_regular_file(file / "game.json", typeEc)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!it->is_regular_file(typeEc) || !hasExtension(file, extension)) continue;
        const std::string key = prefix + file.lexically_relative(dir).generic_string();
        std::string bytes;
        if (!readBytes(file, bytes)) {
            return ContentError{key, "", "cannot read the file from " + dir.string() + "; check its permissions"};
        }
        out[key] = std::move(bytes);
    }
    if (ec) return listError();
    return std::nullopt;
}

}  // namespace

std::variant<ContentFiles, ContentError> readContentDir(const std::string& directory) {
    const fs::path dir(directory);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        return ContentError{directory, "",
                            std::string(fs::exists(dir, ec) ? "is not a folder" : "no such content folder") + "; " +
                                kFix};
    }
    if (!fs::is_regular_file(dir / "game.json", ec)) {
        return ContentError{"game.json", "", "there is no game.json in " + directory + "; " + kFix};
    }

    ContentFiles files;
    if (auto err = readFiles(dir, ".json", "", "art", files)) return *err;
    if (files.find("game.json") == files.end()) {
        return ContentError{"game.json", "", "cannot read game.json in " + directory + "; check its permissions"};
    }
    if (fs::is_directory(dir / "art", ec)) {
        if (auto err = readFiles(dir / "art", ".svg", "art/", nullptr, files)) return *err;
    }
    return files;
}

}  // namespace tw::platform
