/*
 * Joins tag and message into one line and hands it to a single process-wide sink, or to SDL_Log
 * while that sink is empty.
 */
#include "platform/engine/log.h"

#include <SDL_log.h>

#include <string>

namespace tw::platform {
namespace {

TraceSink& currentSink() {
    static TraceSink sink;
    return sink;
}

}  // namespace

void trace(std::string_view tag, std::string_view message) {
    std::string line;
    line.reserve(tag.size() + 2 + message.size());
    line.append(tag).append(": ").append(message);
    if (const TraceSink& sink = currentSink()) {
        sink(line);
    } else {
        // Passed as an argument, so a percent sign in the message prints as itself.
        SDL_Log("%s", line.c_str());
    }
}

TraceSink setTraceSink(TraceSink sink) {
    TraceSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace tw::platform
