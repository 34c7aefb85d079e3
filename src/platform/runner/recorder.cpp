/*
 * Turns a live session into script text, and provides a file that takes such text without making
 * the caller wait for the disk. SessionRecorder copies the record at the first boot; started()
 * writes that copy as the opening and taps the engine's input, and each input then becomes a line
 * preceded by the ticks passed since the line before. finish() writes the checks of the end state
 * and removes the tap, so the order is construct, boot, started(), inputs, finish().
 * BackgroundFile shares one locked buffer between append() and a writer thread, and close() drains
 * it and reports the first failure.
 */
#include "platform/runner/recorder.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/engine/checksum.h"
#include "platform/engine/numbers.h"

#if !defined(__EMSCRIPTEN__)
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#ifndef TW_BUILD_NAME
#define TW_BUILD_NAME "unknown"
#endif

namespace tw::platform {

std::string_view thisBuild() { return TW_BUILD_NAME; }

// Each pixel is fed to the hash as four bytes, lowest first, taken by shifts and not from memory,
// so the byte order of the processor does not change the sum. 0x11223344 goes in as 44, 33, 22,
// 11.
std::string pictureChecksum(int width, int height, std::span<const std::uint32_t> pixels) {
    std::uint64_t hash = kFnv1aStart;
    for (const std::uint32_t p : pixels) {
        for (int shift = 0; shift < 32; shift += 8) hash = fnv1a(static_cast<std::uint8_t>(p >> shift), hash);
    }
    // The longest text is 40 characters (two numbers of 11, the x, the colon and 16 digits), so it
    // is not cut.
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d:%016llx", width, height, static_cast<unsigned long long>(hash));
    return text;
}

std::string serviceConditionsList(const ServiceConditions& conditions) {
    // From a world where everything works, each word in the table's order that brings the
    // conditions nearer the wanted ones, changing nothing that already fits.
    ServiceConditions now;
    std::string words = "normal";
    const auto fits = [&conditions](const ServiceConditions& c) {
        return std::array<bool, 7>{c.supported == conditions.supported, c.network == conditions.network,
                                   c.adFill == conditions.adFill, c.notifications == conditions.notifications,
                                   c.ratingPrompt == conditions.ratingPrompt, c.rewarded == conditions.rewarded,
                                   c.playerOffline == conditions.playerOffline};
    };
    for (const ServiceConditionWord& w : serviceConditionWords()) {
        // Stops as soon as the conditions are equal, so no word is added that changes nothing.
        if (now == conditions) break;
        ServiceConditions next = now;
        w.apply(next);
        const auto before = fits(now), after = fits(next);
        bool better = false, worse = false;
        // Compares field by field: a word counts as better if it mends one field, and as worse if
        // it breaks one that already fitted. It is taken only when it mends something and breaks
        // nothing, so an accepted word is never undone by a later one.
        for (std::size_t i = 0; i < before.size(); ++i) {
            better |= after[i] && !before[i];
            worse |= before[i] && !after[i];
        }
        if (better && !worse) {
            now = next;
            // The first accepted word replaces "normal", and later ones are joined to it by
            // commas.
            words = words == "normal" ? std::string(w.name) : words + "," + std::string(w.name);
        }
    }
    return words;
}

namespace {

std::string pointText(Point p) { return shortestText(p.x) + "," + shortestText(p.y); }

/// A record value as a script writes it; nothing for a text the script cannot hold (a line break).
std::optional<std::string> scriptValue(const StoreValue& v) {
    if (const auto* text = std::get_if<std::string>(&v); text && text->find_first_of("\r\n") != std::string::npos) {
        return std::nullopt;
    }
    return formatStoreValue(v);
}

// Used in comment lines of the recording only, so the clock on the wall has no effect on a replay.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#if defined(_WIN32)
    // The Windows call takes the result first and the POSIX one takes the time first; both fill
    // the caller's own struct.
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

}  // namespace

SessionRecorder::SessionRecorder(App& app, Sink sink, std::string by)
    : app_(app), sink_(std::move(sink)), by_(std::move(by)) {
    app_.setBootObserver([this](const Store& store) {
        if (booted_) return;  // the session starts from its first boot's record
        booted_ = true;
        opened_.insert(store.values().begin(), store.values().end());
    });
}

SessionRecorder::~SessionRecorder() {
    // The observer and the tap both hold this object's address, so they must be gone before it is.
    app_.setBootObserver({});
    if (started_ && !finished_ && app_.engine()) app_.engine()->setInputTap({});
}

void SessionRecorder::started() {
    // A second call, or one made before the game runs, does nothing, so the opening is written
    // once.
    if (started_ || !app_.running()) return;
    started_ = true;
    // The record is already copied, and later boots are of no interest to the recording.
    app_.setBootObserver({});
    Engine& engine = *app_.engine();
    std::string text;
    text += "# A session of " + app_.module().title + " recorded by " + by_ + ", begun " + utcNow() + ".\n";
    text += "# Build " + std::string(thisBuild()) + ", content " + app_.contentChecksum() + ".\n";
    text += "# Replay it headless on an empty save folder; it fails where the replay goes elsewhere:\n";
    text += "#     tarrowind --headless --save-dir EMPTY_FOLDER --script THIS_FILE\n";
    text += "recorded by " + std::string(thisBuild()) + " on content " + app_.contentChecksum() + "\n";
    text += "arch " + engine.architecture() + "\n";
    text += "services " + serviceConditionsList(app_.options().services) + "\n";
    text += "# The record the session started from:\n";
    text += "boot\nclear record\n";
    for (const auto& [key, value] : opened_) {
        // The key is kept even when its value cannot be written, so that endChecks() can still
        // notice its removal.
        startKeys_.insert(key);
        if (const auto v = scriptValue(value)) {
            text += "set record " + key + " " + *v + "\n";
        } else {
            text += "# " + key + " holds a text of more than one line, which a script cannot write\n";
        }
    }
    opened_.clear();
    text += "restart\n# What the player did:\n";
    sink_(text);
    // Ticks run before this point belong to the boot, which the script's own restart replays, so
    // counting begins here.
    lastTick_ = engine.tickCount();
    engine.setInputTap([this](InputKind kind, Point at, bool inTick) { input(kind, at, inTick); });
}

// Splits a long gap because the script's parser refuses a count above kMaxScriptTicks: a gap of
// that limit plus 5 gives two lines, the second "frames 5". When `tick` is not after `from` the
// text is empty.
std::string SessionRecorder::framesTo(std::uint64_t from, std::uint64_t tick) {
    std::string text;
    constexpr auto kMost = static_cast<std::uint64_t>(kMaxScriptTicks);
    for (std::uint64_t gap = tick > from ? tick - from : 0; gap > 0;) {
        const std::uint64_t n = std::min(gap, kMost);
        text += "frames " + std::to_string(n) + "\n";
        gap -= n;
    }
    return text;
}

void SessionRecorder::input(InputKind kind, Point at, bool inTick) {
    const Engine& engine = *app_.engine();
    // Input taken from the queue at the start of a tick is written just before that tick.
    const std::uint64_t tick = inTick && engine.tickCount() > 0 ? engine.tickCount() - 1 : engine.tickCount();
    // With the latest line at tick 10 and the engine's count at 13, input taken inside a tick
    // belongs to tick 12 and is preceded by "frames 2"; outside a tick it would be "frames 3".
    std::string text = framesTo(lastTick_, tick);
    // The maximum keeps the count from stepping back, which would write the same ticks twice.
    lastTick_ = std::max(lastTick_, tick);
    switch (kind) {
    case InputKind::Press: text += "press " + pointText(at) + "\n"; break;
    case InputKind::Release: text += "release " + pointText(at) + "\n"; break;
    case InputKind::Move: text += "move " + pointText(at) + "\n"; break;
    case InputKind::Cancel: text += "cancel\n"; break;
    case InputKind::Activate: text += "activate\n"; break;
    case InputKind::Deactivate: text += "deactivate\n"; break;
    }
    ++inputs_;
    sink_(text);
}

void SessionRecorder::resized(int width, int height) {
    if (!started_ || finished_) return;
    sink_("# the window is " + std::to_string(width) + "x" + std::to_string(height) + " points\n");
}

void SessionRecorder::heard(const SDL_Event& event, const PictureSumFn& pictureSum) {
    switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        finish(pictureSum);
        return;
    case SDL_KEYDOWN:
        // The back key quits the game.
        if (event.key.keysym.scancode == SDL_SCANCODE_AC_BACK) finish(pictureSum);
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized(event.window.data1, event.window.data2);
        return;
    default:
        return;
    }
}

std::string SessionRecorder::endChecks(const PictureSumFn& pictureSum) const {
    // With no session under way there is nothing to check, and the text is empty.
    if (!started_ || !app_.running()) return "";
    App& app = app_;
    Engine& engine = *app.engine();
    // lastTick_ is left as it is, so this can be called repeatedly in the middle of a session
    // without disturbing the lines that follow.
    std::string text = framesTo(lastTick_, engine.tickCount());
    text += "# The end of the session, " + utcNow() + ": the record, the screen and the picture as they were.\n";
    const auto& record = app.store()->values();
    for (const auto& [key, value] : record) {
        if (const auto v = scriptValue(value)) {
            text += "expect record " + key + " " + *v + "\n";
        } else {
            text += "# " + key + " holds a text of more than one line, which a script cannot check\n";
        }
    }
    for (const std::string& key : startKeys_) {
        if (!record.contains(key)) text += "expect record " + key + " absent\n";
    }
    const std::string_view label = engine.currentLabel(engine.root());
    // A frame without a label gets no line, since the check needs a word to compare with.
    if (!label.empty()) text += "expect screen " + std::string(label) + "\n";
    if (pictureSum) {
        std::string error;
        if (const auto sum = pictureSum(app, error)) {
            text += "expect picture " + *sum + "\n";
        } else {
            text += "# the picture could not be drawn: " + error + "\n";
        }
    }
    return text;
}

void SessionRecorder::finish(const PictureSumFn& pictureSum) {
    // Several events can end one session, such as the back key followed by a quit; only the first
    // writes the end.
    if (!started_ || finished_) return;
    sink_(endChecks(pictureSum));
    finished_ = true;
    if (app_.engine()) app_.engine()->setInputTap({});
}

// --- the file ------------------------------------------------------------------------------------

#if !defined(__EMSCRIPTEN__)

struct BackgroundFile::Impl {
    std::string path;
    std::FILE* file = nullptr;
    std::mutex mutex;
    std::condition_variable wake;
    std::string buffer;          ///< appended, not yet taken by the writer
    bool closing = false;
    std::string error;           ///< the first write that failed
    std::uint64_t appended = 0;  ///< guarded by mutex
    std::thread writer;

    static constexpr std::size_t kWriteAtBytes = 64u << 10;
    static constexpr auto kWriteEvery = std::chrono::milliseconds(500);

    // The writer's loop. It holds the lock only to swap the shared buffer for its own empty one,
    // and writes with the lock released, so append() never waits for the disk.
    void run() {
        std::string taken;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait_for(lock, kWriteEvery, [this] { return closing || buffer.size() >= kWriteAtBytes; });
            taken.swap(buffer);
            const bool last = closing;
            lock.unlock();
            // After a failed write the text is still taken but dropped, so the buffer does not
            // grow and the first error is the one reported.
            if (!taken.empty() && error.empty()) {
                if (std::fwrite(taken.data(), 1, taken.size(), file) != taken.size() || std::fflush(file) != 0) {
                    error = "the recording could not be written to " + path + " (is the disk full?)";
                }
            }
            taken.clear();
            lock.lock();
            // Leaves only if closing was already set when the last text was taken and nothing has
            // been added since; otherwise it goes round once more.
            if (last && buffer.empty()) return;
        }
    }
};

BackgroundFile::BackgroundFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::variant<std::unique_ptr<BackgroundFile>, std::string> BackgroundFile::open(const std::string& path) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->file = std::fopen(path.c_str(), "wb");
    if (impl->file == nullptr) return "cannot write the recording to " + path + ": check that its folder exists and can be written";
    // The thread gets the Impl's address, which stays the same when the unique_ptr is moved into
    // the BackgroundFile.
    Impl* raw = impl.get();
    impl->writer = std::thread([raw] { raw->run(); });
    return std::unique_ptr<BackgroundFile>(new BackgroundFile(std::move(impl)));
}

BackgroundFile::~BackgroundFile() { close(); }

void BackgroundFile::append(std::string_view text) {
    bool full = false;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->buffer.append(text);
        impl_->appended += text.size();
        full = impl_->buffer.size() >= Impl::kWriteAtBytes;
    }
    if (full) impl_->wake.notify_one();
}

std::string BackgroundFile::close() {
    // The thread is joined by the first close, so a later one, such as the destructor's, only
    // repeats the result.
    if (!impl_->writer.joinable()) return impl_->error;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->closing = true;
    }
    impl_->wake.notify_one();
    // After the join no other thread touches the file or the error, so both are used below without
    // the lock.
    impl_->writer.join();
    if (std::fclose(impl_->file) != 0 && impl_->error.empty()) {
        impl_->error = "the recording could not be written to " + impl_->path + " (is the disk full?)";
    }
    impl_->file = nullptr;
    return impl_->error;
}

std::uint64_t BackgroundFile::bytes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->appended;
}

#else

// The page keeps its recording in memory (page.h); the command line under node writes none.
struct BackgroundFile::Impl {};

BackgroundFile::BackgroundFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BackgroundFile::~BackgroundFile() = default;

// Always answers with a reason here, so a caller gets no object in this build.
std::variant<std::unique_ptr<BackgroundFile>, std::string> BackgroundFile::open(const std::string& path) {
    return "cannot write the recording to " + path + ": this build records in the page (?record), not to a file";
}

void BackgroundFile::append(std::string_view) {}
std::string BackgroundFile::close() { return {}; }
std::uint64_t BackgroundFile::bytes() const { return 0; }

#endif

}  // namespace tw::platform
