#include "platform/store/store.h"

#include "platform/engine/log.h"
#include "platform/engine/numbers.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace tw::platform {
namespace {

namespace fs = std::filesystem;

// Our files carry this application id and record version in their header, so a database that
// merely happens to have a table called "record" is still recognised as foreign.
constexpr int kApplicationId = 0x54575356;  // "TWSV"
constexpr int kRecordVersion = 1;

// The user version is the record version in its low byte and, above it, the record's identity:
// a number drawn when the record is made (0 in records made before identities, which get one at
// their first flush). Every flush writes it again, so every transaction in the log carries page 1
// with it, and a log whose pages give another identity than the file alone is another record's.
constexpr std::uint32_t kVersionMask = 0xff;
constexpr std::uint32_t kIdentityLimit = 1U << 23;  // identities 1 .. 2^23-1 keep the number positive

// The log's bound: its pages are folded back into the record once it holds 16 of them (8 KiB at
// 512 bytes a page), and when it starts over after that it is cut back to 16 KiB. It never holds
// more than those pages and one flush's (the whole record at most): about 20 KB for this record.
constexpr const char* kPageSizePragma = "PRAGMA page_size=512";
constexpr const char* kLogBoundPragmas = "PRAGMA wal_autocheckpoint=16; PRAGMA journal_size_limit=16384";

constexpr const char* kCreateSchema =
    "CREATE TABLE record(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";

// The kind column. Values: boolean as INTEGER 0/1, number as REAL (NULL for NaN, which SQLite
// cannot store), text as TEXT, list as TEXT of decimal integers joined by ',' ("" when empty).
enum class Kind : int { Boolean = 1, Number = 2, Text = 3, List = 4 };

struct CloseConnection {
    void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

/// Resets a statement and drops its bindings, so no bound pointer outlives the call that bound it.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* statement_;
};

std::string fileLabel(const std::string& name) { return "[" + name + ".db] "; }

std::string changesKept(std::size_t count) {
    return "; kept " + std::to_string(count) + (count == 1 ? " change" : " changes") +
           " for the next flush";
}

/// A report from SQLite folded onto one trace line and cut to a readable length.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    constexpr std::size_t kLongest = 160;
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

std::string formatList(const std::vector<int>& list, char separator) {
    std::string text;
    text.reserve(list.size() * 4);
    std::array<char, 16> digits{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0) text.push_back(separator);
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), list[i]);
        text.append(digits.data(), result.ptr);
    }
    return text;
}

/// Parses the stored list text; nothing when it is not strictly "n,n,...".
std::optional<std::vector<int>> parseList(std::string_view text) {
    std::vector<int> list;
    if (text.empty()) return list;
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    while (true) {
        int item = 0;
        const auto result = std::from_chars(cursor, end, item);
        if (result.ec != std::errc()) return std::nullopt;
        list.push_back(item);
        cursor = result.ptr;
        if (cursor == end) return list;
        if (*cursor != ',') return std::nullopt;
        ++cursor;
    }
}

/// Binds text without copying; `text` must outlive the statement's next step.
int bindText(sqlite3_stmt* statement, int parameter, std::string_view text) {
    return sqlite3_bind_text64(statement, parameter, text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

/// Decodes one stored row; nothing (with the reason in `why`) when the kind is unknown or the
/// value does not fit it.
std::optional<StoreValue> decodeRow(sqlite3_stmt* row, std::string& why) {
    // The type first: it is undefined once a column has been converted.
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
        why = "a kind that is not an integer";
        return std::nullopt;
    }
    // Read as 64 bits: a narrower read would fold 2^32 + 1 onto a known kind.
    const sqlite3_int64 kind = sqlite3_column_int64(row, 1);
    const int type = sqlite3_column_type(row, 2);
    switch (kind) {
    case static_cast<int>(Kind::Boolean):
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 flag = sqlite3_column_int64(row, 2);
            if (flag == 0 || flag == 1) return StoreValue(flag == 1);
        }
        why = "a boolean that is not 0 or 1";
        return std::nullopt;
    case static_cast<int>(Kind::Number):
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
            return StoreValue(sqlite3_column_double(row, 2));
        }
        if (type == SQLITE_NULL) return StoreValue(std::nan(""));
        why = "a number that is not numeric";
        return std::nullopt;
    case static_cast<int>(Kind::Text):
        if (type == SQLITE_TEXT) return StoreValue(columnText(row, 2));
        why = "a text that is not text";
        return std::nullopt;
    case static_cast<int>(Kind::List):
        if (type == SQLITE_TEXT) {
            if (auto list = parseList(columnText(row, 2))) return StoreValue(std::move(*list));
        }
        why = "a list that is not comma-separated integers";
        return std::nullopt;
    default:
        why = "unknown kind " + std::to_string(kind);
        return std::nullopt;
    }
}

/// Local time as "YYYYMMDD-HHMMSS", for the names of moved-aside files.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return std::string(text.data(), length);
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

constexpr std::array<const char*, 3> kSetSuffixes = {"", "-wal", "-shm"};

/// The folder a move aside fills before it gets its final name. While it exists, every file of
/// the set still beside the record belongs in it: a move cut short by a kill is finished first.
fs::path pendingAside(const fs::path& file) { return fs::path(file.string() + ".moving-aside"); }

/// Moves the record's file set (the file and whichever of its -wal and -shm exist) into a folder
/// "<file>.damaged-<time>[.n]" that keeps their names. The files go into the pending folder one
/// by one and the folder then takes its final name in one rename, so a kill at any point leaves
/// every file either beside the record or in the pending folder, and the next open finishes
/// the move. Nothing is deleted. Returns the folder's name, or nothing with the reason in `error`.
std::optional<std::string> moveAside(const fs::path& file, std::string& error) {
    const fs::path directory = file.parent_path();
    const std::string name = file.filename().string();
    const fs::path pending = pendingAside(file);
    std::error_code code;
    if (!pathExists(pending) && !fs::create_directory(pending, code)) {
        error = "could not make the folder " + pending.filename().string() + ": " +
                (code ? code.message() : std::string("it exists"));
        return std::nullopt;
    }
    for (const char* suffix : kSetSuffixes) {
        const fs::path from(file.string() + suffix);
        if (!pathExists(from)) continue;
        const fs::path to = pending / (name + suffix);
        if (pathExists(to)) {
            error = "could not move " + name + suffix + " into " + pending.filename().string() +
                    ": a file of that name is already there";
            return std::nullopt;
        }
        fs::rename(from, to, code);
        if (code) {
            error = "could not move " + name + suffix + " into " + pending.filename().string() +
                    ": " + code.message();
            return std::nullopt;
        }
    }
    const std::string base = name + ".damaged-" + timestamp();
    std::string target = base;
    for (int counter = 2; pathExists(directory / target); ++counter) {
        target = base + "." + std::to_string(counter);
    }
    fs::rename(pending, directory / target, code);
    if (code) {
        error = "could not rename " + pending.filename().string() + " to " + target + ": " +
                code.message();
        return std::nullopt;
    }
    return target;
}

/// Before SQLite sees the folder: finishes a move aside that a kill cut short, and moves aside
/// a -wal or -shm file whose record is missing or empty (SQLite would delete such a WAL, or
/// replay it into a new record that is not its own). Returns false, with the reason in `error`,
/// when such files are there and cannot be moved: the record must not be opened then.
bool settleAside(const fs::path& file, const std::string& label, std::string& error) {
    std::string why;
    if (pathExists(pendingAside(file))) {
        why = "a move aside cut short";
    } else {
        std::error_code code;
        const auto size = fs::file_size(file, code);
        const bool noRecord = !pathExists(file) || (!code && size == 0);
        const bool companions = pathExists(fs::path(file.string() + "-wal")) ||
                                pathExists(fs::path(file.string() + "-shm"));
        if (!noRecord || !companions) return true;
        why = pathExists(file) ? "companion files beside an empty record"
                               : "companion files without their record";
    }
    std::string moveError;
    const auto movedTo = moveAside(file, moveError);
    if (!movedTo) {
        error = why + " cannot be moved aside (" + moveError + ")";
        return false;
    }
    trace("STORE", label + why + " moved aside to " + *movedTo);
    return true;
}

/// Checks the first bytes of an existing file before SQLite sees it. Returns the reason the
/// file cannot be one of ours, or nothing when it may be (or is empty, which SQLite treats as a
/// new database, or cannot be read, which SQLite will then report).
/// The identity in the file's own header, read from the file alone (no log): 0 when it has none
/// or there is no full header to read.
std::uint32_t identityOnFile(const fs::path& file) {
    std::array<unsigned char, 100> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.gcount() != static_cast<std::streamsize>(head.size())) return 0;
    const std::uint32_t version = (std::uint32_t{head[60]} << 24) | (std::uint32_t{head[61]} << 16) |
                                  (std::uint32_t{head[62]} << 8) | std::uint32_t{head[63]};
    return (version & kVersionMask) == kRecordVersion ? version >> 8 : 0;
}

/// A new record's identity, never 0.
std::uint32_t drawIdentity() {
    std::random_device device;
    return 1 + device() % (kIdentityLimit - 1);
}

std::optional<std::string> headerProblem(const fs::path& file) {
    std::error_code code;
    const auto size = fs::file_size(file, code);
    if (code || size == 0) return std::nullopt;
    constexpr std::string_view kMagic("SQLite format 3\0", 16);
    std::array<char, 20> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), head.size());
    const auto got = static_cast<std::uintmax_t>(in.gcount());
    if (got != std::min<std::uintmax_t>(size, head.size())) return std::nullopt;
    if (got < kMagic.size() || std::string_view(head.data(), kMagic.size()) != kMagic) {
        return std::string("not an SQLite database");
    }
    // The smallest page SQLite writes is 512 bytes.
    if (size < 512) return std::string("an SQLite header without its first page");
    // The write and read versions: 1 for a rollback journal, 2 for WAL. SQLite opens a file of a
    // higher write version read-only, which would keep the game from ever saving again.
    for (const std::size_t at : {std::size_t{18}, std::size_t{19}}) {
        const int version = static_cast<unsigned char>(head[at]);
        if (version != 1 && version != 2) {
            return "file format version " + std::to_string(version) + " at byte " + std::to_string(at) +
                   ", where SQLite writes 1 or 2";
        }
    }
    return std::nullopt;
}

/// A path for an SQLite URI: the characters that would end it or escape are percent-coded.
std::string uriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#' || static_cast<unsigned char>(c) < 0x20) {
            std::array<char, 4> hex{};
            std::snprintf(hex.data(), hex.size(), "%%%02X", static_cast<unsigned char>(c));
            out += hex.data();
        } else {
            out.push_back(c);
        }
    }
    return out;
}

enum class Verdict { Ours, Fresh, Damaged, Failed };

/// An error that the file's bytes caused, as opposed to the file system refusing: corruption, a
/// file that is not a database, and the plain error SQLite gives for a format it does not read
/// (a schema format number from the future, say). Our own statements are fixed and correct, so a
/// plain error while examining a file comes from the file.
/// A write refused for what the record holds (a constraint, a type, a table that changed or is
/// damaged), not for the folder or the disk.
bool refusedByTheRecord(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_SCHEMA ||
           primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
           primary == SQLITE_FORMAT;
}

bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
           primary == SQLITE_FORMAT;
}

/// The quick check reports a page it could not get as "... error code=N"; true when any N is an
/// error of reading rather than of the record's contents.
bool readFailures(std::string_view report) {
    constexpr std::string_view kMarker = "error code=";
    for (auto at = report.find(kMarker); at != std::string_view::npos; at = report.find(kMarker, at + 1)) {
        const char* digits = report.data() + at + kMarker.size();
        int code = 0;
        const auto parsed = std::from_chars(digits, report.data() + report.size(), code);
        if (parsed.ec == std::errc() && !isDamageCode(code)) return true;
    }
    return false;
}

}  // namespace

struct Store::Db {
    Connection connection;
    Statement upsert;
    Statement erase;
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement stamp;              ///< writes the user version with the identity: page 1 in every flush
    std::uint32_t identity = 0;   ///< the record's identity as SQLite reads it (through its log)

    /// Opens, checks and prepares the file of `store` for writing, moving a damaged file aside
    /// first, and reads its rows into the store (keys the store has changed since it was opened
    /// keep their value in memory). When it cannot be written, reads it read-only. Anything but
    /// Writable comes with the reason in `error`.
    static Access attach(Store& store, std::string& error);

    /// Writes the store's changed keys in one transaction, rolled back whole on any failure.
    /// `code` is SQLite's extended result code of the failure.
    bool writeChanges(const Store& store, std::string& error, int& code);

private:
    std::string errorText() const { return sqlite3_errmsg(connection.get()); }

    /// Runs a one-row query and gives its first column; `verdict` becomes Damaged or Failed
    /// (with the reason in `error`) when it cannot be run.
    std::optional<std::string> queryOne(const char* sql, Verdict& verdict, std::string& error);
    /// `fileIdentity`: the identity read from the file alone before it was opened (0: none).
    Verdict examine(std::string& error, std::uint32_t fileIdentity);
    bool execute(const char* sql, std::string& error);
    bool prepare(Statement& statement, const char* sql, std::string& error);
    bool configure(bool fresh, std::string& error);
    bool load(Store& store, std::string& error);
    bool openFile(const fs::path& file, bool forWriting, bool immutable, std::string& error);
    /// The writable connection; nothing when the file cannot be written (the reason in `error`).
    static std::optional<Access> attachForWriting(Store& store, const fs::path& file,
                                                  std::string& error);
    static Access attachForReading(Store& store, const fs::path& file, std::string& error);
};

std::optional<std::string> Store::Db::queryOne(const char* sql, Verdict& verdict,
                                               std::string& error) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(connection.get(), sql, -1, &raw, nullptr);
    const Statement statement(raw);
    if (code == SQLITE_OK) code = sqlite3_step(statement.get());
    if (code == SQLITE_ROW) return columnText(statement.get(), 0);
    verdict = isDamageCode(sqlite3_extended_errcode(connection.get())) ? Verdict::Damaged
                                                                      : Verdict::Failed;
    error = code == SQLITE_DONE ? std::string("no answer to ") + sql : errorText();
    return std::nullopt;
}

Verdict Store::Db::examine(std::string& error, std::uint32_t fileIdentity) {
    Verdict verdict = Verdict::Ours;
    const auto application = queryOne("PRAGMA application_id", verdict, error);
    if (!application) return verdict;
    const auto version = queryOne("PRAGMA user_version", verdict, error);
    if (!version) return verdict;
    const auto check = queryOne("PRAGMA quick_check", verdict, error);
    if (!check) return verdict;
    if (*check != "ok") {
        error = "quick check failed: " + oneLine(*check);
        // A page the check could not read for an I/O error says nothing of the record: it is
        // not moved aside for what may pass.
        return readFailures(*check) ? Verdict::Failed : Verdict::Damaged;
    }

    std::vector<std::string> objects;
    {
        sqlite3_stmt* raw = nullptr;
        int code = sqlite3_prepare_v2(connection.get(),
                                      "SELECT type || ' ' || name FROM sqlite_schema", -1, &raw,
                                      nullptr);
        const Statement statement(raw);
        while (code == SQLITE_OK && (code = sqlite3_step(statement.get())) == SQLITE_ROW) {
            objects.push_back(columnText(statement.get(), 0));
            code = SQLITE_OK;
        }
        if (code != SQLITE_DONE) {
            error = errorText();
            return isDamageCode(sqlite3_extended_errcode(connection.get())) ? Verdict::Damaged
                                                                           : Verdict::Failed;
        }
    }
    if (objects.empty() && *application == "0" && *version == "0") return Verdict::Fresh;
    if (*application != std::to_string(kApplicationId)) {
        error = "not a save record (application id " + *application + ")";
        return Verdict::Damaged;
    }
    std::uint32_t stored = 0;
    const auto parsed = std::from_chars(version->data(), version->data() + version->size(), stored);
    if (parsed.ec != std::errc() || parsed.ptr != version->data() + version->size() ||
        (stored & kVersionMask) != kRecordVersion) {
        error = "record version " + *version + ", this game reads version " +
                std::to_string(kRecordVersion);
        return Verdict::Damaged;
    }
    identity = stored >> 8;
    if (objects != std::vector<std::string>{"table record"}) {
        error = "unexpected tables or indexes";
        return Verdict::Damaged;
    }
    // The whole definition as SQLite keeps it: columns, constraints and generated columns alike.
    const auto definition =
        queryOne("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'record'", verdict, error);
    if (!definition) return verdict;
    if (*definition != kCreateSchema) {
        error = "an unexpected table definition (" + oneLine(*definition) + ")";
        return Verdict::Damaged;
    }
    // Read through the log, the identity is the file's own unless the log is another record's:
    // its pages are never mixed into this one.
    if (fileIdentity != 0 && identity != fileIdentity) {
        error = "its log (-wal) belongs to another record: the file is record " + std::to_string(fileIdentity) +
                ", the log makes it " + (identity == 0 ? std::string("one without an identity") : "record " + std::to_string(identity));
        return Verdict::Damaged;
    }
    return Verdict::Ours;
}

bool Store::Db::execute(const char* sql, std::string& error) {
    if (sqlite3_exec(connection.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = errorText();
    return false;
}

bool Store::Db::prepare(Statement& statement, const char* sql, std::string& error) {
    sqlite3_stmt* raw = nullptr;
    const int code =
        sqlite3_prepare_v3(connection.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    statement.reset(raw);
    if (code == SQLITE_OK) return true;
    error = errorText();
    return false;
}

bool Store::Db::configure(bool fresh, std::string& error) {
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // A new record gets small pages: a flush rewrites the pages of the keys it changes, and a
    // record of a few KB in 512-byte pages makes that one or two sectors, not two 4 KB pages. The
    // size can only be chosen before the file holds anything; an older record keeps its own.
    if (fresh && !execute(kPageSizePragma, error)) return false;
    Verdict ignored = Verdict::Ours;
    const auto mode = queryOne("PRAGMA journal_mode=WAL", ignored, error);
    if (!mode) return false;
    if (*mode != "wal") {
        error = "the file system refused WAL mode (journal mode " + *mode + ")";
        return false;
    }
    if (!execute("PRAGMA synchronous=FULL", error)) return false;
    // The log stays small (see kLogBoundPragmas), so the folder never needs more than a few
    // times the record's size and a phone with little room left keeps saving.
    if (!execute(kLogBoundPragmas, error)) return false;
    if (identity == 0) identity = drawIdentity();
    const std::string userVersion = std::to_string((identity << 8) | kRecordVersion);
    if (fresh) {
        const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateSchema +
                                   "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   "; PRAGMA user_version=" + userVersion + "; COMMIT";
        if (!execute(create.c_str(), error)) {
            if (sqlite3_get_autocommit(connection.get()) == 0) {
                sqlite3_exec(connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            }
            return false;
        }
        // Folded into the file at once, so the file alone carries the identity from its start.
        if (!execute("PRAGMA wal_checkpoint(TRUNCATE)", error)) return false;
    }
    const std::string stampSql = "PRAGMA user_version=" + userVersion;
    return prepare(stamp, stampSql.c_str(), error) && prepare(upsert,
                   "INSERT INTO record(key, kind, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                   error) &&
           prepare(erase, "DELETE FROM record WHERE key = ?1", error) &&
           prepare(begin, "BEGIN IMMEDIATE", error) && prepare(commit, "COMMIT", error) &&
           prepare(rollback, "ROLLBACK", error);
}

bool Store::Db::load(Store& store, std::string& error) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(connection.get(), "SELECT key, kind, value FROM record", -1,
                                  &raw, nullptr);
    const Statement rows(raw);
    while (code == SQLITE_OK && (code = sqlite3_step(rows.get())) == SQLITE_ROW) {
        code = SQLITE_OK;
        const auto keyBytes = static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), 0));
        const auto valueBytes = static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), 2));
        std::string key = columnText(rows.get(), 0);
        if (store.dirty_.contains(key)) continue;
        std::string why;
        std::optional<StoreValue> value;
        const StoreKeeping& keeping = store.keeping_;
        if (keeping.largestUnknown != 0 && keeping.known != nullptr && !keeping.known(key) &&
            keyBytes + valueBytes > keeping.largestUnknown) {
            // Never copied out: a key this game does not have is kept only while it is small.
            why = "a key this game does not have, of " + std::to_string(keyBytes + valueBytes) +
                  " bytes, where such keys are kept up to " + std::to_string(keeping.largestUnknown);
            if (key.size() > 64) key.resize(64);  // the trace shows its start
            trace("STORE", fileLabel(store.name_) + "skipped key \"" + oneLine(key) + "\": " + why +
                               "; it is removed at the next flush");
            store.dirty_.insert(columnText(rows.get(), 0));
            continue;
        }
        value = decodeRow(rows.get(), why);
        if (value) {
            store.values_.insert_or_assign(std::move(key), std::move(*value));
            continue;
        }
        // What the game reads for it is no value at all, and so the record comes to hold: the
        // row is removed at the next flush, unless the game writes the key first.
        trace("STORE", fileLabel(store.name_) + "skipped key \"" + oneLine(key) + "\": " + why +
                           "; it is removed at the next flush");
        store.dirty_.insert(std::move(key));
    }
    if (code == SQLITE_DONE) return true;
    error = errorText();
    return false;
}

bool Store::Db::openFile(const fs::path& file, bool forWriting, bool immutable, std::string& error) {
    std::string name = file.string();
    int flags = forWriting ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (immutable) {
        name = "file:" + uriPath(name) + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    connection.reset(raw);
    if (opened != SQLITE_OK) {
        error = raw != nullptr ? errorText() : std::string(sqlite3_errstr(opened));
        return false;
    }
    sqlite3_extended_result_codes(raw, 1);
    // Until the file is known to be ours, closing must not fold its WAL into it: a damaged
    // file is moved aside with its bytes as they were.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return true;
}

std::optional<Store::Access> Store::Db::attachForWriting(Store& store, const fs::path& file,
                                                         std::string& error) {
    const std::string label = fileLabel(store.name_);
    // At most two rounds: a damaged file is moved aside and a new one is made in its place.
    for (int round = 0; round < 2; ++round) {
        auto db = std::make_unique<Db>();
        std::string problem;
        Verdict verdict = Verdict::Ours;
        if (auto header = headerProblem(file)) {
            problem = *header;
            verdict = Verdict::Damaged;
        } else {
            const std::uint32_t fileIdentity = identityOnFile(file);
            if (!db->openFile(file, true, false, error)) return std::nullopt;
            verdict = db->examine(problem, fileIdentity);
        }
        if (verdict == Verdict::Failed) {
            error = problem;
            return std::nullopt;
        }
        // The system may hand out a read-only file for a read-write open (a read-only mount);
        // what it holds is then read as from a read-only open.
        if (verdict != Verdict::Damaged && sqlite3_db_readonly(db->connection.get(), "main") == 1) {
            error = "the save file can only be read";
            return std::nullopt;
        }
        if (verdict == Verdict::Damaged) {
            db.reset();
            std::string moveError;
            const auto movedTo = moveAside(file, moveError);
            if (!movedTo) {
                error = "damaged record (" + problem + ") " + moveError;
                return Access::Detached;
            }
            trace("STORE", label + "damaged record (" + problem + ") moved aside to " + *movedTo +
                               "; starting with an empty record");
            continue;
        }
        if (!db->configure(verdict == Verdict::Fresh, error)) return std::nullopt;
        if (!db->load(store, error)) return std::nullopt;
        // A record made anew while the store holds values (read earlier, or kept in memory
        // while the file could not be made) must receive all of them, not only the changed.
        if (verdict == Verdict::Fresh) store.markAllDirty();
        store.db_ = std::move(db);
        return Access::Writable;
    }
    error = "the save file was damaged again right after it was made";
    return Access::Detached;
}

Store::Access Store::Db::attachForReading(Store& store, const fs::path& file, std::string& error) {
    // Plain read-only first, which reads the WAL when its shared index can be had; then as an
    // immutable file, which needs no shared index but ignores a WAL, so only when there is no
    // WAL or it holds nothing past its 32-byte header.
    std::string problem;
    for (const bool immutable : {false, true}) {
        std::error_code code;
        const auto walBytes = fs::file_size(fs::path(file.string() + "-wal"), code);
        if (immutable && !code && walBytes > 32) break;
        Db db;
        const std::uint32_t fileIdentity = identityOnFile(file);
        if (!db.openFile(file, false, immutable, problem)) continue;
        const Verdict verdict = db.examine(problem, fileIdentity);
        if (verdict == Verdict::Failed) continue;
        if (verdict == Verdict::Damaged) {
            error = "damaged record (" + problem + "), to be moved aside once it can be written";
            return Access::Detached;
        }
        if (verdict == Verdict::Fresh) return Access::Detached;
        if (db.load(store, problem)) return Access::ReadOnly;
    }
    error += "; reading it failed too: " + problem;
    return Access::Unreadable;
}

Store::Access Store::Db::attach(Store& store, std::string& error) {
    const fs::path directory(store.directory_);
    const fs::path file = directory / (store.name_ + ".db");
    std::error_code code;
    const fs::file_status status = fs::symlink_status(file, code);
    if (code && status.type() != fs::file_type::not_found) {
        error = "cannot look for the save file: " + code.message();
        return Access::Unreadable;
    }
    const bool present = fs::exists(status);
    fs::create_directories(directory, code);
    if (code) {
        error = "cannot create the save directory " + store.directory_ + ": " + code.message();
        return present ? attachForReading(store, file, error) : Access::Detached;
    }
    store.notAFile_.clear();
    if (present && !fs::is_regular_file(status)) {
        // Not followed: a link may lead out of the save folder, and a damaged record could not
        // be moved aside with its companions. Nothing is written in its place either.
        store.notAFile_ = status.type() == fs::file_type::symlink     ? "a symbolic link"
                          : status.type() == fs::file_type::directory ? "a folder"
                                                                      : "not a regular file";
        std::string target;
        if (status.type() == fs::file_type::symlink) {
            const fs::path to = fs::read_symlink(file, code);
            if (!code) target = " to " + to.string();
        }
        error = file.filename().string() + " is " + store.notAFile_ + target +
                ", not a file, so it is not used: progress stays in memory; put the record "
                "itself in its place";
        return Access::Detached;
    }
    if (!settleAside(file, fileLabel(store.name_), error)) return Access::Detached;
    if (const auto access = attachForWriting(store, file, error)) return *access;
    const auto size = fs::file_size(file, code);
    if (code || size == 0) return Access::Detached;  // nothing there to read
    return attachForReading(store, file, error);
}

bool Store::Db::writeChanges(const Store& store, std::string& error, int& code) {
    sqlite3* handle = connection.get();
    // SQLite already rolls back on a full disk or an I/O error; any other failure (a value over
    // its size limit, say) leaves the transaction open, and it must not stay so.
    const auto fail = [&] {
        error = errorText();
        code = sqlite3_extended_errcode(handle);
        if (sqlite3_get_autocommit(handle) == 0) {
            const StatementUse use(rollback.get());
            sqlite3_step(rollback.get());
        }
        return false;
    };
    {
        const StatementUse use(begin.get());
        if (sqlite3_step(begin.get()) != SQLITE_DONE) return fail();
    }
    {
        const StatementUse use(stamp.get());
        if (sqlite3_step(stamp.get()) != SQLITE_DONE) return fail();
    }
    std::string listText;  // the bound list, alive until its step has run
    for (const std::string& key : store.dirty_) {
        const auto found = store.values_.find(key);
        sqlite3_stmt* statement = found == store.values_.end() ? erase.get() : upsert.get();
        const StatementUse use(statement);
        int bound = bindText(statement, 1, key);
        if (found != store.values_.end()) {
            const StoreValue& value = found->second;
            if (const bool* flag = std::get_if<bool>(&value)) {
                sqlite3_bind_int(statement, 2, static_cast<int>(Kind::Boolean));
                sqlite3_bind_int(statement, 3, *flag ? 1 : 0);
            } else if (const double* number = std::get_if<double>(&value)) {
                sqlite3_bind_int(statement, 2, static_cast<int>(Kind::Number));
                sqlite3_bind_double(statement, 3, *number);
            } else if (const std::string* text = std::get_if<std::string>(&value)) {
                sqlite3_bind_int(statement, 2, static_cast<int>(Kind::Text));
                if (bound == SQLITE_OK) bound = bindText(statement, 3, *text);
            } else {
                listText = formatList(std::get<std::vector<int>>(value), ',');
                sqlite3_bind_int(statement, 2, static_cast<int>(Kind::List));
                if (bound == SQLITE_OK) bound = bindText(statement, 3, listText);
            }
        }
        if (bound != SQLITE_OK) {
            fail();
            error = "key \"" + key + "\" not written: " + sqlite3_errstr(bound);
            code = bound;
            return false;
        }
        if (sqlite3_step(statement) != SQLITE_DONE) return fail();
    }
    const StatementUse use(commit.get());
    if (sqlite3_step(commit.get()) != SQLITE_DONE) return fail();
    return true;
}

std::string formatStoreValue(const StoreValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const double* number = std::get_if<double>(&value)) {
        // Integral values inside the exact range of a double print as integers: 7, not 7.0.
        if (std::isfinite(*number) && std::trunc(*number) == *number &&
            std::fabs(*number) <= 9007199254740992.0) {
            return std::to_string(static_cast<long long>(*number));
        }
        return shortestText(*number);
    }
    if (const std::string* text = std::get_if<std::string>(&value)) {
        std::string quoted;
        quoted.reserve(text->size() + 2);
        quoted.push_back('"');
        for (const char c : *text) {
            if (c == '"' || c == '\\') quoted.push_back('\\');
            quoted.push_back(c);
        }
        quoted.push_back('"');
        return quoted;
    }
    return "[" + formatList(std::get<std::vector<int>>(value), ',') + "]";
}

Store::Store(std::string directory, std::string name)
    : directory_(std::move(directory)), name_(std::move(name)) {}

Store::~Store() = default;

std::unique_ptr<Store> Store::open(const std::string& directory, const std::string& name, StoreKeeping keeping) {
    std::unique_ptr<Store> store(new Store(directory, name));
    store->keeping_ = keeping;
    std::string error;
    store->access_ = Db::attach(*store, error);
    store->saving_ = store->access_ == Access::Writable;
    const std::string label = fileLabel(name);
    switch (store->access_) {
    case Access::Writable:
    case Access::Memory:
        break;
    case Access::ReadOnly:
        trace("STORE", label + "cannot write the record (" + error +
                           "); read it read-only, keeping changes in memory and trying to write "
                           "them at each flush");
        break;
    case Access::Detached:
        store->values_.clear();
        trace("STORE", label + "cannot open the record (" + error +
                           "); keeping it in memory and retrying at the next flush");
        break;
    case Access::Unreadable:
        store->values_.clear();
        trace("STORE", label + "cannot read the record (" + error +
                           "); it stays as it is, and this run keeps its changes in memory only");
        break;
    }
    return store;
}

std::unique_ptr<Store> Store::memory(const std::string& name) {
    std::unique_ptr<Store> store(new Store({}, name));
    store->access_ = Access::Memory;
    store->saving_ = true;
    return store;
}

void Store::markAllDirty() {
    for (const auto& [key, value] : values_) {
        if (!dirty_.contains(key)) dirty_.insert(key);
    }
}

std::optional<StoreValue> Store::read(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void Store::write(std::string_view key, StoreValue value) {
    auto found = values_.find(key);
    if (found != values_.end()) {
        // The same value again changes nothing to write: the clock's minutes, say, or a scene's
        // number written at each entry.
        if (found->second == value) return;
        found->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    if (!dirty_.contains(key)) dirty_.emplace(key);
}

void Store::remove(std::string_view key) {
    const auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
    if (!dirty_.contains(key)) dirty_.emplace(key);
}

bool Store::flush() {
    if (access_ == Access::Memory) {
        dirty_.clear();
        return true;
    }
    std::string error;
    const std::string label = fileLabel(name_);
    if (access_ == Access::Unreadable) {
        // The game on disk was never seen by this run: what is in memory is not the player's
        // choice over it. Restarting the game offers it again.
        return failed(label + "flush failed: the record could not be read at start and is not written over" +
                      changesKept(dirty_.size()));
    }
    if (!db_) {
        const Access reached = Db::attach(*this, error);
        if (reached != Access::Writable) {
            if (reached == Access::ReadOnly || access_ != Access::ReadOnly) access_ = reached;
            if (access_ == Access::Unreadable) access_ = Access::Detached;  // read before, or empty
            return failed(label + "flush failed: cannot open the record for writing (" + error + ")" +
                          changesKept(dirty_.size()));
        }
        access_ = Access::Writable;
    }
    int code = SQLITE_OK;
    if (!dirty_.empty() && !db_->writeChanges(*this, error, code)) {
        // A fresh connection at the next flush: whatever state the failure left this one in,
        // the file is examined and read again before anything more is written to it.
        if (refusedByTheRecord(code)) {
            // Not the folder: the record itself refuses the write (its table changed under the
            // game, say), and would refuse every flush after it. It is moved aside as it stands
            // and the game, whole in memory, saved anew.
            sqlite3_db_config(db_->connection.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            db_.reset();
            access_ = Access::Detached;
            const fs::path file = fs::path(directory_) / (name_ + ".db");
            std::string moveError;
            if (const auto movedTo = moveAside(file, moveError)) {
                trace("STORE", label + "the record refused a write (" + error + "), not the folder: moved aside to " +
                                   *movedTo + "; saving the game anew");
                markAllDirty();
                const Access reached = Db::attach(*this, error);
                if (reached == Access::Writable && db_->writeChanges(*this, error, code)) {
                    access_ = Access::Writable;
                    return flushed();
                }
                db_.reset();
                if (reached == Access::ReadOnly) access_ = reached;
                return failed(label + "flush failed: the record made anew after a refused write could not be written (" +
                              error + ")" + changesKept(dirty_.size()));
            }
            return failed(label + "flush failed: the record refused a write (" + error + ") and could not be moved aside (" +
                          moveError + ")" + changesKept(dirty_.size()));
        }
        db_.reset();
        access_ = Access::Detached;
        return failed(label + "flush failed: " + error + changesKept(dirty_.size()));
    }
    return flushed();
}

bool Store::flushed() {
    const std::string label = fileLabel(name_);
    dirty_.clear();
    saving_ = true;
    if (failedFlushes_ > 0) {
        trace("STORE", label + "saving again after " + std::to_string(failedFlushes_) + " failed flushes");
        failedFlushes_ = 0;
    }
    if (flushObserver_) flushObserver_(*this);
    return true;
}

bool Store::failed(const std::string& message) {
    // The first failure of a run says why; the ones after it (the clock flushes every second)
    // are only counted, and the count is told when saving works again.
    if (failedFlushes_++ == 0) trace("STORE", message);
    saving_ = false;
    return false;
}

}  // namespace tw::platform
