// Fuzzes the store's reading of a save file: any bytes as the record (and, after a line
// "@@wal@@", as its -wal file) open into values or an empty store with the file moved aside,
// and the store can then be written and flushed.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/engine/log.h"
#include "platform/store/store.h"

namespace {

namespace fs = std::filesystem;

fs::path folder;

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where the system has such a folder: every flush syncs, and a disk makes that slow.
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    folder = base / ("tw-fuzz-store-" + std::to_string(getpid()));
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    });
    tw::platform::setTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kWalMarker = "\n@@wal@@\n";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kWalMarker);
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "save.db", input.substr(0, split));
    if (split != std::string_view::npos) writeFile(folder / "save.db-wal", input.substr(split + kWalMarker.size()));
    {
        auto store = tw::platform::Store::open(folder.string(), "save");
        std::size_t length = 0;
        for (const auto& [key, value] : store->values()) length += key.size() + tw::platform::formatStoreValue(value).size();
        store->write("fuzz", static_cast<double>(length));
        if (!store->flush()) __builtin_trap();  // the folder is writable: a flush must land
    }
    return 0;
}
