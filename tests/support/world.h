// A small hand-made world for engine tests: symbols built in code, every frame of every symbol
// bound to a spy action that records "symbol:frame" and then runs the test's hook, if any.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/art.h"
#include "platform/engine/engine.h"

namespace tw::test {

using platform::ClipId;
using platform::Engine;

class World {
public:
    using Hook = std::function<void(Engine&, ClipId)>;

    /// Adds a symbol; the first one added is the root.
    platform::SymbolDef& symbol(const std::string& name, int frames = 1,
                                std::vector<platform::FrameLabel> labels = {});
    /// Places a child symbol on frames [first, last] of a parent.
    platform::Placement& placeSymbol(const std::string& parent, const std::string& child,
                                     const std::string& name, int first = 1, int last = -1,
                                     platform::Transform t = {});
    platform::Placement& placeArt(const std::string& parent, const std::string& piece,
                                  const std::string& name = "", int first = 1, int last = -1,
                                  platform::Transform t = {});
    platform::Placement& placeText(const std::string& parent, const std::string& name,
                                   const std::string& text, int first = 1, int last = -1);
    /// An art piece from SVG text, under its name ("dot.svg").
    void art(const std::string& piece, const std::string& svg);
    /// Runs after the spy records the frame: hooks["Door:2"] = ...
    void hook(const std::string& key, Hook h) { hooks_[key] = std::move(h); }

    /// Binds the spy to every frame, makes the engine and builds the root.
    Engine& start(platform::EngineOptions options = {});
    Engine& engine() { return *engine_; }
    ClipId at(const std::string& path) { return engine_->find(engine_->root(), path); }

    /// What the spy saw, in order, since the last call.
    std::vector<std::string> takeLog();

private:
    static void spy(Engine& e, ClipId self);
    static World* current_;

    platform::ContentSet content_;
    platform::BoundActions actions_;
    platform::ContentFiles artFiles_;
    std::unique_ptr<platform::ArtLibrary> library_;
    std::unique_ptr<Engine> engine_;
    std::map<std::string, Hook> hooks_;
    std::vector<std::string> log_;
};

/// An SVG of a filled circle of radius r centred on the registration point.
std::string circleSvg(int r, const std::string& fill = "#ff0000");
/// An SVG of a filled w × h rectangle with its top-left at the registration point.
std::string rectSvg(int w, int h, const std::string& fill = "#ff0000");

}  // namespace tw::test
