// The application: one content set, its art and code, and per boot a store, an engine and the
// game's session object. Booting, killing (the process dies without a flush) and quitting
// cleanly are the three ways its life changes; the window loop and the scenario runner both
// drive it through this class.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/draw/art.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/content.h"
#include "platform/engine/engine.h"
#include "platform/store/store.h"

namespace tw::platform {

struct Script;  // platform/runner/scenario.h

/// The game's state for one boot (the shell and what it owns). The engine holds it as its host.
class GameSession {
public:
    virtual ~GameSession() = default;
};

/// A game that the platform can run: its behaviours and what it does at each boot.
struct GameModule {
    std::string name;                         ///< "demo", "tarrowind"; the save folder's last part
    std::string storeName;                    ///< the save record's name
    std::string title;                        ///< the window's title
    std::string saveOrg;                      ///< the per-user data folder's first part
    void (*registerBehaviours)(BehaviourRegistry& registry) = nullptr;
    /// Makes the session for a fresh engine and store, before the root is built.
    std::unique_ptr<GameSession> (*boot)(Engine& engine, Store& store) = nullptr;
    /// Whether a string names a key of the game's save record (content's RecordKey parameters
    /// are checked against it); null: the game has no key table.
    bool (*isRecordKey)(std::string_view key) = nullptr;
    /// Where that key table is, named in the fix of an unknown key ("content/tables/keys.json").
    std::string_view keyTable;
    /// Reads the game's tables from the content (its tables/ files, table.h) and makes them the
    /// game's, before any behaviour is bound, so the checks of binding see them: the first fault,
    /// or nothing. Run only for the module that runs the game.
    std::optional<ContentError> (*loadTables)(const ContentSet& content) = nullptr;
    /// The largest row, in bytes, the save record keeps of a key isRecordKey() does not know (a
    /// later version's); 0 keeps every row (StoreKeeping).
    std::size_t largestUnknownRow = 0;
    /// The game's checks of content against the tables its code keeps beyond parameters (what
    /// a dragged item does where, say), run at load once the content is bound and this module
    /// runs it: the first fault, or nothing.
    std::optional<ContentError> (*checkContent)(const ContentSet& content, const BoundActions& bound) = nullptr;
    /// The game's route through itself: a scenario script in the content folder
    /// ("route/route.inc", its includes beside it), read and parsed whole at load, so a route
    /// that does not parse stops the load; empty: the game has none.
    std::string route;
    /// Reads the parsed route into the game (what its hints tell), checked against the content:
    /// the first fault, naming the route's file and line and the fix, or nothing. Run only for
    /// the module that runs the game.
    std::optional<std::string> (*loadRoute)(const Script& route, const ContentSet& content) = nullptr;
    /// The stand-in video service's catalogue: a video identifier and the scenario script
    /// whose play is that video (film.h), a path in the content folder; the route's path plays
    /// the route as it was parsed at load.
    std::vector<std::pair<std::string, std::string>> videos;
    /// The path from the root of the clip shown while the player has paused the game; the page
    /// offers a recorded session for saving while it shows. Empty: the game has none.
    std::string pauseCover;
};

struct AppOptions {
    std::string contentDir;
    std::string saveDir;        ///< empty: the platform's per-user data folder
    std::string architecture;   ///< empty: the machine's own
    /// An art pack (art_pack.h) to draw from instead of the content's SVG files; empty: the SVGs.
    std::string artPack;
    /// What the stand-ins of the outside services play (services/conditions.h).
    ServiceConditions services;
    int maxNesting = 64;
    /// The record lives in memory only: nothing is read from or written to the save folder.
    bool memoryStore = false;
};

class App {
public:
    /// Reads and checks the content against the modules' code. The module whose behaviours
    /// include the root symbol's behaviour runs the game. Fails with a message naming the file,
    /// the place and the fix.
    static std::variant<std::unique_ptr<App>, std::string> load(const std::vector<GameModule>& modules,
                                                                AppOptions options);
    ~App();

    /// Opens the store from disk, makes the engine and the session, builds the root and enters
    /// its frame 1. A running instance is killed first.
    void boot();
    /// The process dies at once: nothing is flushed, unflushed writes are lost.
    void kill();
    /// The process dies just after a flush that wrote `record`, before any later flush: the
    /// record on disk is left exactly so (for scripts that stop the game between two flushes).
    void killLeaving(const std::map<std::string, StoreValue, std::less<>>& record);
    /// A clean quit: flush the store, then end.
    void quit();
    /// The application left the front: sound stops, the engine hears of it, then the store is
    /// flushed (a phone may stop a background application without warning).
    void deactivate();
    /// The application came to the front and its display area was activated; sound comes back.
    void activate();

    bool running() const { return engine_ != nullptr; }
    /// Boots so far: each boot makes a new engine, with a picture of its own.
    std::uint64_t boots() const { return boots_; }
    Engine* engine() { return engine_.get(); }
    Store* store() { return store_.get(); }
    const ContentSet& content() const { return content_; }
    /// The game's route as parsed at load (GameModule::route); null: the game has none.
    const Script* route() const { return route_.get(); }
    /// The content's route folder of the first module that has a route (contentDir joined with
    /// its route's folder); "" when none has one. Scripts may include the route's files from it.
    static std::string routeFolder(const std::vector<GameModule>& modules, const std::string& contentDir);
    const ArtLibrary& art() const { return *art_; }
    const AppOptions& options() const { return options_; }
    const GameModule& module() const { return module_; }
    /// Watches every good flush of the store of this and every later boot (Store::setFlushObserver).
    void setFlushObserver(Store::FlushObserver observer);
    /// Called at every boot with the record just opened, before the game has read or written
    /// it (a recorder of the session keeps the record the session starts from); empty: none.
    void setBootObserver(std::function<void(const Store&)> observer) { bootObserver_ = std::move(observer); }
    /// A checksum of the content as loaded: every file read from the content folder (the art
    /// pack's bytes in place of the SVG files when one is drawn from); 16 hexadecimal digits.
    /// Two runs on the same content give the same checksum. The pack is read for it on the
    /// first call.
    const std::string& contentChecksum() const;
    /// The architecture reported from the next boot on.
    void setArchitecture(std::string arch) { options_.architecture = std::move(arch); }
    /// What plays the sounds from the next boot on (audio.h); null: nothing is heard, and the
    /// trace still tells what would be.
    void setAudio(std::unique_ptr<AudioOutput> audio) { audio_ = std::move(audio); }
    /// The outside services' conditions from the next boot on.
    void setServiceConditions(const ServiceConditions& c) { options_.services = c; }
    /// The machine's own processor architecture as the platform names it ("ARM", "x86", ...).
    static std::string machineArchitecture();

private:
    App() = default;
    /// The save folder: the one given, or the platform's per-user data folder.
    std::string saveDirectory() const;
    /// What the record keeps of keys the game does not have.
    StoreKeeping keeping() const { return {module_.isRecordKey, module_.largestUnknownRow}; }

    AppOptions options_;
    GameModule module_;
    ContentSet content_;
    std::unique_ptr<Script> route_;
    BoundActions actions_;
    std::unique_ptr<ArtLibrary> art_;
    std::unique_ptr<AudioOutput> audio_;  // before engine_: it outlives every engine that plays on it
    std::unique_ptr<Store> store_;
    Store::FlushObserver flushObserver_;
    std::function<void(const Store&)> bootObserver_;
    std::uint64_t contentFilesHash_ = 0;     ///< the content files' part of the checksum
    mutable std::string contentChecksum_;  ///< made on the first contentChecksum()
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GameSession> session_;
    std::uint64_t boots_ = 0;
};

}  // namespace tw::platform
