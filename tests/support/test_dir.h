// A fresh game directory per test, and small helpers to read and write its files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/player_rec.h"

namespace sk::test {

class TestDir {
public:
    TestDir();
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void Write(const std::string& name, const std::string& bytes) const;
    [[nodiscard]] std::string Read(const std::string& name) const;
    [[nodiscard]] bool Exists(const std::string& name) const;
    // Every file name in the directory, sorted.
    [[nodiscard]] std::vector<std::string> Files() const;

    void WriteRecords(const std::string& name, const std::vector<TPlayerRec>& recs, const std::string& tail = {}) const;
    [[nodiscard]] std::vector<TPlayerRec> ReadRecords(const std::string& name) const;

private:
    std::filesystem::path path_;
};

TPlayerRec Rec(const std::string& name, int kills = 0, int deaths = 0, int games = 1, int hitTotal = 0,
               int fired = 0, int taken = 0, int hitAverage = 0, int skill = 0);

std::string RecordBytes(const TPlayerRec& rec);

// Runs a shell command line, returns its exit status and puts its stdout in *out.
int RunCommand(const std::string& commandLine, std::string* out = nullptr);

} // namespace sk::test
