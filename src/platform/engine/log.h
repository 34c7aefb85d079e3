// Trace log: the one function through which every subsystem writes its debug lines.
//
// The player never sees these lines. The application sends them to SDL_Log; tests and the
// scenario runner install a sink of their own to capture them. A line carries a subsystem
// tag and the message, e.g. "STORE: [tarrowind.db] flush failed: disk I/O error".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tw::platform {

using TraceSink = std::function<void(std::string_view line)>;

/// Writes one trace line "TAG: message" to the current sink.
void trace(std::string_view tag, std::string_view message);

/// Replaces the sink; returns the previous one so a caller can put it back.
/// An empty sink restores the default, which writes to SDL_Log.
TraceSink setTraceSink(TraceSink sink);

/// Installs a sink for the life of the object and restores the previous one afterwards.
class ScopedTraceSink {
public:
    explicit ScopedTraceSink(TraceSink sink) : previous_(setTraceSink(std::move(sink))) {}
    ~ScopedTraceSink() { setTraceSink(std::move(previous_)); }
    ScopedTraceSink(const ScopedTraceSink&) = delete;
    ScopedTraceSink& operator=(const ScopedTraceSink&) = delete;

private:
    TraceSink previous_;
};

}  // namespace tw::platform
