/*
 * Builds up symbols, placements and art in memory, then turns them into a running engine whose
 * frame actions all lead to one spy function. Symbols have to be added before start(), which binds
 * the spy only to those present at that moment. As the engine runs frames, the spy appends to a
 * log that tests drain, and calls the hook registered under the same key.
 */
#include "support/world.h"

#include <stdexcept>
#include <variant>

namespace tw::test {

using namespace platform;

World* World::current_ = nullptr;

SymbolDef& World::symbol(const std::string& name, int frames, std::vector<FrameLabel> labels) {
    if (content_.root.empty()) content_.root = name;
    // Adding a name again reuses its entry: the fields below are overwritten, while placements
    // already made stay.
    SymbolDef& s = content_.symbols[name];
    s.name = name;
    s.frameCount = frames;
    s.labels = std::move(labels);
    s.behaviour = "spy";
    s.file = "test";
    return s;
}

static Placement& place(ContentSet& c, const std::string& parent, Placement p, int first, int last,
                        Transform t) {
    // at() throws std::out_of_range when the parent has not been added yet.
    SymbolDef& s = c.symbols.at(parent);
    p.firstFrame = first;
    // A negative last means the parent's final frame as it stands now: with 3 frames, -1 becomes
    // 3.
    p.lastFrame = last < 0 ? s.frameCount : last;
    p.keyframes = {Keyframe{first, t}};
    s.placements.push_back(std::move(p));
    return s.placements.back();
}

Placement& World::placeSymbol(const std::string& parent, const std::string& child, const std::string& name,
                              int first, int last, Transform t) {
    Placement p;
    p.kind = PlacementKind::Symbol;
    p.name = name;
    p.ref = child;
    return place(content_, parent, std::move(p), first, last, t);
}

Placement& World::placeArt(const std::string& parent, const std::string& piece, const std::string& name,
                           int first, int last, Transform t) {
    Placement p;
    p.kind = PlacementKind::Art;
    p.name = name;
    p.ref = piece;
    return place(content_, parent, std::move(p), first, last, t);
}

Placement& World::placeText(const std::string& parent, const std::string& name, const std::string& text,
                            int first, int last) {
    Placement p;
    p.kind = PlacementKind::Text;
    p.name = name;
    p.text = text;
    return place(content_, parent, std::move(p), first, last, {});
}

void World::art(const std::string& piece, const std::string& svg) { artFiles_["art/" + piece] = svg; }

Engine& World::start(EngineOptions options) {
    for (auto& [name, sym] : content_.symbols) {
        SymbolActions a;
        // Frames count from 1, so a symbol of 3 frames gets 4 slots and slot 0 stays empty.
        a.byFrame.assign(static_cast<std::size_t>(sym.frameCount) + 1, &World::spy);
        a.byFrame[0] = nullptr;
        actions_.bySymbol[name] = std::move(a);
    }
    auto lib = ArtLibrary::create(artFiles_);
    if (auto* err = std::get_if<ContentError>(&lib)) throw std::runtime_error(err->describe());
    library_ = std::move(std::get<std::unique_ptr<ArtLibrary>>(lib));
    // The spy is a static function and reaches its World only through this pointer, so it is set
    // before the engine can run any action.
    current_ = this;
    engine_ = std::make_unique<Engine>(content_, actions_, library_.get(), options);
    engine_->buildRoot();
    return *engine_;
}

std::vector<std::string> World::takeLog() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

void World::spy(Engine& e, ClipId self) {
    World& w = *current_;
    const std::string key = std::string(e.symbolName(self)) + ":" + std::to_string(e.currentFrame(self));
    // Logged before the hook runs, so frames the hook triggers come later in the log.
    w.log_.push_back(key);
    if (auto it = w.hooks_.find(key); it != w.hooks_.end()) {
        Hook h = it->second;  // the hook may replace itself
        h(e, self);
    }
}

// The viewBox starts at minus r, which puts the origin at the centre: r = 10 gives "-10 -10 20
// 20".
std::string circleSvg(int r, const std::string& fill) {
    const std::string d = std::to_string(2 * r);
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-" + std::to_string(r) + " -" + std::to_string(r) +
           " " + d + " " + d + "'><circle cx='0' cy='0' r='" + std::to_string(r) + "' fill='" + fill + "'/></svg>";
}

std::string rectSvg(int w, int h, const std::string& fill) {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(w) + " " + std::to_string(h) +
           "'><rect width='" + std::to_string(w) + "' height='" + std::to_string(h) + "' fill='" + fill + "'/></svg>";
}

}  // namespace tw::test
