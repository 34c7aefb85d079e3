// What the store's tests share: a fresh save folder per test, a raw SQLite connection for making
// files the store did not write, a capture of trace lines, and a cap on file sizes that plays a
// full disk.
#pragma once

#include "platform/engine/log.h"
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

namespace fs = std::filesystem;
using platform::Store;
using platform::StoreValue;

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Collects every trace line written while it lives.
struct TraceLines {
    std::vector<std::string> lines;
    platform::ScopedTraceSink sink{[this](std::string_view line) { lines.emplace_back(line); }};

    std::size_t count(std::string_view fragment) const {
        std::size_t found = 0;
        for (const std::string& line : lines) found += line.find(fragment) != std::string::npos;
        return found;
    }
    std::string joined() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

/// A direct SQLite connection, for making files the store did not write.
class RawDb {
public:
    explicit RawDb(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK); }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    }
    std::string queryText(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string text;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return text;
    }
    /// Leaves the -wal file and its frames in place when closing, as a killed process would.
    void keepWalOnClose() {
        int persist = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
};

/// Caps the size of any file this process writes, as a full disk would; SIGXFSZ is ignored so
/// the write fails with EFBIG instead of killing the test. Restores both when destroyed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void lift() {
        if (lifted_) return;
        lifted_ = true;
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool lifted_ = false;
};

/// A fresh directory per test, removed afterwards.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string unique = std::string("tw-store-") + info->test_suite_name() + "-" +
                             info->name() + "-" + std::to_string(getpid());
        for (char& c : unique) {
            if (c == '/') c = '_';
        }
        dir_ = fs::temp_directory_path() / unique;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<Store> open() const { return Store::open(dir_.string(), "save"); }
    fs::path file(const std::string& suffix = "") const { return dir_ / ("save.db" + suffix); }

    /// The largest file in the directory, in bytes.
    std::uintmax_t largestFile() const {
        std::uintmax_t largest = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            largest = std::max(largest, entry.file_size());
        }
        return largest;
    }

    fs::path dir_;
};

}  // namespace tw::test
