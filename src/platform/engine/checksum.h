// Checksums of bytes: 64-bit FNV-1a, the one hash the content's checksum and a picture's
// checksum share. Not for secrets: it tells two builds or two pictures apart, nothing more.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw::platform {

inline constexpr std::uint64_t kFnv1aStart = 14695981039346656037ull;

/// One byte more into the hash.
constexpr std::uint64_t fnv1a(std::uint8_t byte, std::uint64_t hash) { return (hash ^ byte) * 1099511628211ull; }

/// The bytes into the hash, continued from `hash`.
constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = kFnv1aStart) {
    for (const char c : bytes) hash = fnv1a(static_cast<std::uint8_t>(c), hash);
    return hash;
}

}  // namespace tw::platform
