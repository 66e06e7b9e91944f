// Record files on disk: reading a stats file (whole, a buffer at a time, or mapped), and
// replacing a file atomically.
//
// A stats file is TPlayerRec records back to back with no header. Every rewrite goes
// through a complete scratch copy beside the target that is flushed and renamed into
// place, so a failure at any step leaves the old file exactly as it was.
//
// A command runs as a fresh process and pays for every page it touches, so the commands
// that rewrite a file never hold a copy of it: they stream it through one fixed buffer
// (StatsReader), let the kernel copy what stays as it was (ScratchFile::CopyFrom), or map
// it read-only where they need every record at once (StatsMap).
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
// Reads exactly `size` bytes at `offset`; a file that ends sooner is a read beyond its
// end. Raising.
void ReadExactly(int fd, char* dst, std::size_t size, off_t offset, const fs::path& name);

// A stats file read front to back through one buffer of about a megabyte, whatever the
// size of the file. The record count and any trailing partial record are fixed by the
// size at the open; a file that ends sooner reads as "Read beyond end of file".
class StatsReader {
public:
    static constexpr std::size_t kBufferRecords = (std::size_t{1} << 20) / kRecSize;

    // The tested open for update, as LoadStats.
    static std::optional<StatsReader> Open(const fs::path& file, int* openErr = nullptr);
    // A file this process has just written (the new stats file of a ranking pass):
    // opened for reading only, raising.
    static StatsReader OpenWritten(const fs::path& file);

    [[nodiscard]] std::size_t RecordCount() const { return count_; }
    [[nodiscard]] bool HasPartialRecord() const { return static_cast<std::size_t>(size_) % kRecSize != 0; }
    void RequireWhole() const;
    [[nodiscard]] off_t Size() const { return size_; }
    [[nodiscard]] int Fd() const { return fd_.Get(); }
    // The index of the record Next() returns first.
    [[nodiscard]] std::size_t Position() const { return next_; }

    // The next complete records in file order, at most a buffer full; empty at the end.
    // They may be changed in place; the next call overwrites them. Raising.
    std::span<TPlayerRec> Next();
    void Rewind() { next_ = 0; }

private:
    StatsReader(UniqueFd fd, off_t size, fs::path name);

    UniqueFd fd_;
    off_t size_ = 0;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    fs::path name_;
    std::vector<TPlayerRec> buffer_;
};

// A stats file mapped read-only: every record where it lies in the page cache, without
// a copy. Only the ranking pass needs the whole file at once. The folder's lock keeps
// this program's other processes from changing the file meanwhile, and they never
// shorten a file in place (every change is a rename of a new one), so the mapping stays
// whole.
class StatsMap {
public:
    // The tested open for update, as LoadStats.
    static std::optional<StatsMap> Open(const fs::path& file, int* openErr = nullptr);
    StatsMap(StatsMap&& other) noexcept;
    StatsMap& operator=(StatsMap&&) = delete;
    StatsMap(const StatsMap&) = delete;
    StatsMap& operator=(const StatsMap&) = delete;
    ~StatsMap();

    [[nodiscard]] std::span<const TPlayerRec> Records() const;
    [[nodiscard]] bool HasPartialRecord() const { return size_ % kRecSize != 0; }
    void RequireWhole() const;

private:
    StatsMap(UniqueFd fd, std::size_t size);

    UniqueFd fd_;
    void* base_ = nullptr;
    std::size_t size_ = 0;
};

// The new contents of one file, written beside it and put in its place in one rename.
//
// The scratch file belongs to the one operation that made it: it is created unnamed
// (O_TMPFILE), so no other process can see, write, rename or delete it and a crash
// leaves nothing behind. It gets a name only when it is placed, or earlier when a
// protocol needs it on disk under a name (the poll's claim). Such names are unique,
// "<target>.skirmora-<id>.<kind>", and are made without following links. Where the file
// system has no unnamed files, it is created under that name at once, exclusively.
//
// A file that is a symbolic link stays one: the file it points to is replaced, from a
// scratch file beside that file. The new file keeps the owner, group (where this
// process may set them) and exact mode of the one it replaces.
class ScratchFile {
public:
    // Raising; `id` names this operation's scratch files (NewScratchId()).
    explicit ScratchFile(const fs::path& target, std::string_view id = {});
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    void Write(const void* data, std::size_t size); // raising; a short write is "Disk full"
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void Write(std::span<const TPlayerRec> recs) { Write(recs.data(), recs.size_bytes()); }
    // Appends `size` bytes of `fd` from `offset` on, copied inside the kernel where the
    // file system can (copy_file_range), else through a buffer. Raising; a source that
    // ends sooner is "Read beyond end of file".
    void CopyFrom(int fd, off_t offset, std::size_t size);
    // Writes over bytes already written (or beyond them), raising.
    void WriteAt(const void* data, std::size_t size, off_t offset);
    void Commit(); // flushes to disk, raising
    // Commits and gives the file its name of `kind` beside the target, raising.
    const fs::path& Name(std::string_view kind);
    // Commits, names it if needed, renames it over the target and flushes the folder.
    void RenameOver();
    [[nodiscard]] const std::string& Id() const { return id_; }

private:
    void WriteAll(const char* p, std::size_t size);
    void CopyAll(int fd, off_t offset, std::size_t size);
    void Appended(std::size_t size);
    [[nodiscard]] fs::path NameOf(std::string_view kind) const;

    fs::path target_; // the file that is replaced: the target with its links followed
    std::string id_;
    fs::path name_; // empty while unnamed
    UniqueFd fd_;
    bool committed_ = false;
    bool placed_ = false;
    off_t written_ = 0; // bytes appended so far
    off_t started_ = 0;  // of which the disk has been asked to take this many
    off_t finished_ = 0; // and has taken this many
};

// A fresh identity for one operation's scratch files: 16 hexadecimal digits.
std::string NewScratchId();

// The scratch name of `kind` that operation `id` gives a file beside `target`.
fs::path ScratchName(const fs::path& target, std::string_view id, std::string_view kind);

// `file` with its symbolic links followed (a dangling link to where it points); `file`
// itself when it is no link.
fs::path FollowLinks(const fs::path& file);

// Raising rename and folder flush.
void RenameFile(const fs::path& from, const fs::path& to);
void SyncDir(const fs::path& dir);

// Removes a file; a failure is ignored and reported to nobody.
void RemoveQuietly(const fs::path& file);

// The folder a path lies in, "." for a bare name.
fs::path FolderOf(const fs::path& file);

} // namespace sk
