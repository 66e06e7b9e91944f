/*
 * TestDir creates a unique temporary directory when it is constructed and deletes it, with
 * everything in it, when it is destroyed. The other members read and write files by name inside
 * that directory. A stats file is a run of raw TPlayerRec images of kRecSize bytes each, plus an
 * optional tail. WriteRecords builds it with RecordBytes, and ReadRecords copies it back into
 * records. RunCommand runs a shell command line through popen and collects its standard output.
 */
#include "support/test_dir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <algorithm>

namespace sk::test {

TestDir::TestDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "skirmora-test-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in the buffer itself and creates the directory, so
    // path_ is taken from templ only afterwards.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TestDir::~TestDir() {
    std::error_code ec;
    // Gives the owner full rights on the directory itself, so remove_all can list and delete its
    // entries. Errors go to ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TestDir::Write(const std::string& name, const std::string& bytes) const {
    // trunc replaces any earlier content, and binary mode writes the bytes with no line-end
    // translation.
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TestDir::Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TestDir::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

std::vector<std::string> TestDir::Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void TestDir::WriteRecords(const std::string& name, const std::vector<TPlayerRec>& recs,
                           const std::string& tail) const {
    std::string bytes;
    for (const auto& r : recs) bytes += RecordBytes(r);
    Write(name, bytes + tail);
}

std::vector<TPlayerRec> TestDir::ReadRecords(const std::string& name) const {
    const std::string bytes = Read(name);
    // Integer division drops a tail shorter than a record, so a file of one record plus 16 stray
    // bytes gives one record.
    std::vector<TPlayerRec> recs(bytes.size() / kRecSize);
    // Copies exactly recs.size() whole records. This relies on TPlayerRec being plain bytes laid
    // out as in the file.
    std::memcpy(recs.data(), bytes.data(), recs.size() * kRecSize);
    return recs;
}

TPlayerRec Rec(const std::string& name, int kills, int deaths, int games, int hitTotal, int fired, int taken,
               int hitAverage, int skill) {
    TPlayerRec r;
    // Name first, then the counters. games defaults to 1 and everything else to 0.
    r.SetName(name);
    r.Kills = kills;
    r.Deaths = deaths;
    r.GamesPlayed = games;
    r.HitTotal = hitTotal;
    r.RoundsFired = fired;
    r.RoundsTaken = taken;
    r.HitAverage = hitAverage;
    r.SkillPoints = skill;
    return r;
}

// The record's in-memory bytes, exactly kRecSize of them, are the bytes a stats file holds for it.
std::string RecordBytes(const TPlayerRec& rec) { return {reinterpret_cast<const char*>(&rec), kRecSize}; }

int RunCommand(const std::string& commandLine, std::string* out) {
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) text.append(buf.data(), n);
    const int status = ::pclose(pipe);
    if (out) *out = text;
    // Gives -1 when popen fails or the command did not exit normally, such as when a signal killed
    // it, and gives its exit code otherwise.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sk::test
