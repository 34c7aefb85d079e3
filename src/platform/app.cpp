/*
 * Loads a game's content once and then runs it through any number of boots. Loading goes from
 * files to art, parsed content, bound actions and route, and the first fault ends it with a
 * message. Each boot makes a fresh store, engine and session over that loaded content, which stays
 * as it is between boots. Ending a run drops the three again, and only the paths that flush
 * beforehand keep the latest writes.
 */
#include "platform/app.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <SDL_cpuinfo.h>
#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

#include "platform/draw/art_pack.h"
#include "platform/engine/content_files.h"
#include "platform/runner/film.h"
#include "platform/runner/scenario.h"
#include "platform/engine/checksum.h"
#include "platform/engine/log.h"

namespace tw::platform {

namespace {

/// The content files' part of the checksum: each file's name, length and bytes in name order.
/// Drawn from a pack, the art is the pack's bytes (added later) and its SVG files, which a build
/// may or may not have beside the pack, do not count.
std::uint64_t contentFilesHash(const ContentFiles& files, bool packed) {
    // The hash is chained, each call starting from the last result, so the order of the files
    // counts as well as their bytes.
    std::uint64_t hash = fnv1a("");
    for (const auto& [name, bytes] : files) {
        if (packed && name.starts_with("art/")) continue;
        hash = fnv1a(name, hash);
        // The zero byte ends the name. Without it a file "a1" of 2 bytes and a file "a" of 12
        // bytes would both feed "a12" before their contents.
        hash = fnv1a(std::string_view("\0", 1), hash);
        hash = fnv1a(std::to_string(bytes.size()), hash);
        hash = fnv1a(bytes, hash);
    }
    return hash;
}

}  // namespace

// Each stage returns its message at the first fault. Once the App exists, an early return destroys
// it, which is harmless because kill() only resets pointers that are still null.
std::variant<std::unique_ptr<App>, std::string> App::load(const std::vector<GameModule>& modules,
                                                          AppOptions options) {
    auto files = readContentDir(options.contentDir);
    if (auto* err = std::get_if<ContentError>(&files)) return err->describe();
    auto art = options.artPack.empty() ? ArtLibrary::create(std::get<ContentFiles>(files)) : loadArtPack(options.artPack);
    if (auto* err = std::get_if<ContentError>(&art)) return err->describe();
    if (!options.artPack.empty()) {
        // The packed pieces stand for the SVG files the content names.
        for (const std::string& piece : std::get<std::unique_ptr<ArtLibrary>>(art)->names()) {
            // An SVG that was read from the folder keeps its bytes, and only a missing one gets an
            // empty entry. Neither reaches the checksum, which skips "art/" names when a pack is
            // used.
            std::get<ContentFiles>(files).try_emplace("art/" + piece);
        }
    }
    const std::uint64_t filesHash = contentFilesHash(std::get<ContentFiles>(files), !options.artPack.empty());
    auto parsed = parseContent(std::get<ContentFiles>(files));
    if (auto* err = std::get_if<ContentError>(&parsed)) return err->describe();

    std::unique_ptr<App> app(new App());
    // From here on `options` is moved from, so later steps must read app->options_.
    app->options_ = std::move(options);
    app->contentFilesHash_ = filesHash;
    app->content_ = std::move(std::get<ContentSet>(parsed));
    app->art_ = std::move(std::get<std::unique_ptr<ArtLibrary>>(art));

    const SymbolDef* root = app->content_.symbol(app->content_.root);
    // A missing root symbol gives an empty name, which matches no module and ends in the root
    // behaviour message further down.
    const std::string rootBehaviour = root ? root->behaviour : std::string();
    for (const GameModule& m : modules) {
        // A registry of its own for each module shows which one brings the root's behaviour; the
        // shared registry below could not tell them apart. If several modules have it, the last
        // one wins.
        BehaviourRegistry own;
        if (m.registerBehaviours) m.registerBehaviours(own);
        if (!rootBehaviour.empty() && own.find(rootBehaviour)) app->module_ = m;
    }
    if (app->module_.loadTables) {
        if (const auto fault = app->module_.loadTables(app->content_)) return fault->describe();
    }

    // The behaviours of all modules are bound, not just those of the module that runs.
    BehaviourRegistry registry;
    for (const GameModule& m : modules) {
        if (m.registerBehaviours) m.registerBehaviours(registry);
    }
    BindOptions bind;
    std::vector<bool (*)(std::string_view)> keyTables;
    for (const GameModule& m : modules) {
        if (m.isRecordKey) keyTables.push_back(m.isRecordKey);
        // Two modules with tables "a.json" and "b.json" give "a.json or b.json".
        if (!m.keyTable.empty()) bind.keyTable += (bind.keyTable.empty() ? "" : " or ") + std::string(m.keyTable);
    }
    if (!keyTables.empty()) {
        // A key passes if any module knows it. With no key table at all the function stays unset.
        bind.isRecordKey = [keyTables](std::string_view key) {
            return std::any_of(keyTables.begin(), keyTables.end(), [&](auto known) { return known(key); });
        };
    }
    auto bound = bindBehaviours(app->content_, registry, bind);
    if (auto* err = std::get_if<ContentError>(&bound)) return err->describe();
    app->actions_ = std::move(std::get<BoundActions>(bound));

    // An empty name means that no module matched above. Binding has already run, so its faults are
    // reported before this one.
    if (app->module_.name.empty()) {
        return "content error in game.json: the root symbol \"" + app->content_.root +
               "\" must name the behaviour of a game (its \"behaviour\" is \"" + rootBehaviour + "\")";
    }
    if (app->module_.checkContent) {
        if (const auto fault = app->module_.checkContent(app->content_, app->actions_)) return fault->describe();
    }
    if (!app->module_.route.empty()) {
        // Only the running module is passed, so the route's includes come from its own folder and
        // not from another module's.
        const std::string folder = routeFolder({app->module_}, app->options_.contentDir);
        auto route = loadScript(app->options_.contentDir + "/" + app->module_.route, {}, folder);
        if (auto* err = std::get_if<ScriptError>(&route)) return "route error: " + err->describe();
        app->route_ = std::make_unique<Script>(std::move(std::get<Script>(route)));
        // The route tells the hints, so a recording replayed on another route is told of it.
        for (const ScriptStep& step : app->route_->steps) {
            // The line break keeps word boundaries in the hash: "ab", "c" and "a", "bc" would
            // otherwise count the same.
            for (const std::string& word : step.words) app->contentFilesHash_ = fnv1a(word + '\n', app->contentFilesHash_);
        }
        if (app->module_.loadRoute) {
            if (auto fault = app->module_.loadRoute(*app->route_, app->content_)) return "route error: " + *fault;
        }
    }
    return app;
}

std::string App::routeFolder(const std::vector<GameModule>& modules, const std::string& contentDir) {
    for (const GameModule& m : modules) {
        if (m.route.empty()) continue;
        // With contentDir "content", the route "route/route.inc" gives "content/route", and a
        // route without a slash gives "content" itself.
        const std::size_t slash = m.route.rfind('/');
        return slash == std::string::npos ? contentDir : contentDir + "/" + m.route.substr(0, slash);
    }
    return {};
}

App::~App() { kill(); }

const std::string& App::contentChecksum() const {
    // An empty string means not made yet, since a finished checksum has 16 digits.
    if (!contentChecksum_.empty()) return contentChecksum_;
    std::uint64_t hash = contentFilesHash_;
    if (!options_.artPack.empty()) {
        std::ifstream in(options_.artPack, std::ios::binary);
        std::ostringstream pack;
        pack << in.rdbuf();
        hash = fnv1a(pack.str(), hash);
    }
    // Sixteen digits and the closing null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    contentChecksum_ = text;
    return contentChecksum_;
}

std::string App::machineArchitecture() {
#if defined(__arm__) || defined(__aarch64__) || defined(_M_ARM) || defined(_M_ARM64)
    return "ARM";
#else
    return "x86";
#endif
}

std::string App::saveDirectory() const {
    if (!options_.saveDir.empty()) return options_.saveDir;
    if (char* pref = SDL_GetPrefPath(module_.saveOrg.c_str(), module_.name.c_str())) {
        // The path is copied before SDL's own string is freed.
        std::string dir = pref;
        SDL_free(pref);
        return dir;
    }
    trace("APP", "no per-user data folder; saving in the working folder (choose one with --save-dir DIR)");
    return ".";
}

void App::boot() {
    kill();
    // kill() has already let go of the previous store, so unflushed writes of the last run do not
    // carry over into this one.
    store_ = options_.memoryStore ? Store::memory(module_.storeName) : Store::open(saveDirectory(), module_.storeName, keeping());
    // The flush observer is set before anything else gets the store, so flushes made while the
    // game boots are seen too.
    store_->setFlushObserver(flushObserver_);
    if (bootObserver_) bootObserver_(*store_);
    EngineOptions eo;
    eo.fps = content_.fps;
    eo.maxNesting = options_.maxNesting;
    eo.services = options_.services;
    eo.audio = audio_.get();
    // The engine calls this later with a video's identifier. It captures `this`, so the App must
    // outlive the engine, and an unknown identifier comes back as a message.
    eo.films = [this](std::string_view videoId, double tailMs) -> std::variant<std::unique_ptr<Film>, std::string> {
        const auto& videos = module_.videos;
        const auto found = std::find_if(videos.begin(), videos.end(), [&](const auto& v) { return v.first == videoId; });
        if (found == videos.end()) return "no video " + std::string(videoId);
        // A video whose path is the route's own uses the script parsed at load instead of reading
        // the file again.
        if (route_ && found->second == module_.route) return Film::record(*this, *route_, tailMs);
        return Film::record(*this, options_.contentDir + "/" + found->second, tailMs);
    };
    engine_ = std::make_unique<Engine>(content_, actions_, art_.get(), eo);
    ++boots_;
    // The architecture is set before the module's boot and the root's building, so both can
    // already rely on it.
    engine_->setArchitecture(options_.architecture.empty() ? machineArchitecture() : options_.architecture);
    if (module_.boot) session_ = module_.boot(*engine_, *store_);
    engine_->buildRoot();
    engine_->raise(AppEvent::Invoke);
}

void App::setFlushObserver(Store::FlushObserver observer) {
    flushObserver_ = std::move(observer);
    // A store that is already open gets the new observer at once; later ones get it in boot().
    if (store_) store_->setFlushObserver(flushObserver_);
}

void App::kill() {
    // The session may hold handles and timers into the engine: it goes first.
    session_.reset();
    engine_.reset();
    store_.reset();
}

void App::killLeaving(const std::map<std::string, StoreValue, std::less<>>& record) {
    kill();
    if (options_.memoryStore) return;  // a record in memory dies with the process
    // This is a new store on the same record, opened after kill() has dropped the old one. It gets
    // no flush observer, so the flush below is not reported.
    auto store = Store::open(saveDirectory(), module_.storeName, keeping());
    // Keys are collected first so that nothing is removed while the values are being walked. With
    // a and b on disk and only a in `record`, b is removed and a is written with its recorded
    // value.
    std::vector<std::string> gone;
    for (const auto& [key, value] : store->values()) {
        if (!record.contains(key)) gone.push_back(key);
    }
    for (const std::string& key : gone) store->remove(key);
    for (const auto& [key, value] : record) store->write(key, value);
    store->flush();
}

void App::quit() {
    // The flush must come first, because kill() drops the store without one.
    if (store_) store_->flush();
    kill();
}

void App::deactivate() {
    if (!engine_) return;
    engine_->sound().hold(SoundHold::Background);
    engine_->raise(AppEvent::Deactivate);
    // Flushing comes last so that whatever the game writes in answer to Deactivate is saved as
    // well.
    if (store_) store_->flush();
}

void App::activate() {
    if (!engine_) return;
    // Releases the same hold that deactivate() placed, before the game hears of its return.
    engine_->sound().release(SoundHold::Background);
    engine_->raise(AppEvent::Activate);
    engine_->raise(AppEvent::StageActivate);
}

}  // namespace tw::platform
