// Record files on disk: reading a stats file whole, and replacing a file atomically.
//
// A stats file is TPlayerRec records back to back with no header. Every rewrite goes
// through a complete scratch copy beside the target that is flushed and renamed into
// place, so a failure at any step leaves the old file exactly as it was.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/player_rec.h"

namespace sk {

namespace fs = std::filesystem;

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    [[nodiscard]] int Get() const { return fd_; }
    [[nodiscard]] bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// The whole contents of a stats file.
struct StatsImage {
    std::vector<TPlayerRec> records; // the complete records, in file order
    std::string tail;                // trailing bytes that make no whole record (a damaged file)
    mode_t mode = 0666;              // permission bits, kept by a rewrite

    [[nodiscard]] bool HasPartialRecord() const { return !tail.empty(); }
    // Reading such a file to its end fails on the trailing bytes.
    void RequireWhole() const;
};

// The tested open for update: the file must exist and open for reading and writing
// (a read-only file counts as not there). Returns nothing when the open fails, with
// its error number in *openErr. Errors after a successful open are raised.
std::optional<StatsImage> LoadStats(const fs::path& file, int* openErr = nullptr);

// Reads everything from an open descriptor; raising.
std::string ReadAll(int fd, const fs::path& name);

// A scratch file that is removed again unless it was committed and renamed into place.
class ScratchFile {
public:
    // Creates (or empties) the file, raising.
    ScratchFile(fs::path path, mode_t mode);
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    void Write(const void* data, std::size_t size); // raising; a short write is "Disk full"
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void Write(std::span<const TPlayerRec> recs) { Write(recs.data(), recs.size_bytes()); }
    void Commit();                     // flushes to disk and closes, raising
    void RenameOver(const fs::path& target); // commits if needed, renames, syncs the folder
    [[nodiscard]] const fs::path& Path() const { return path_; }

private:
    void WriteAll(const char* p, std::size_t size);

    fs::path path_;
    UniqueFd fd_;
    bool placed_ = false;
};

// Writes records (and any trailing bytes) to `scratch`, then renames it over `target`.
void ReplaceStatsFile(const fs::path& target, const fs::path& scratch, const StatsImage& image);

// Raising rename and folder flush.
void RenameFile(const fs::path& from, const fs::path& to);
void SyncDir(const fs::path& dir);

// Removes a file; a failure is ignored and reported to nobody.
void RemoveQuietly(const fs::path& file);

// The folder a path lies in, "." for a bare name.
fs::path FolderOf(const fs::path& file);

} // namespace sk
