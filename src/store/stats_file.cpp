#include "store/stats_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "store/crash_point.h"
#include "store/error.h"

namespace sk {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The tested open for update: a file that is there, regular, and opens for reading and
// writing. Nothing (with the cause in *openErr) when it does not; errors after the open
// are raised.
std::optional<UniqueFd> OpenForUpdate(const fs::path& file, int* openErr, struct stat* st) {
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.Valid()) {
        if (openErr) *openErr = errno;
        return std::nullopt;
    }
    if (::fstat(fd.Get(), st) != 0) RaiseFileError(errno, file);
    if (!S_ISREG(st->st_mode)) {
        if (openErr) *openErr = EISDIR;
        return std::nullopt;
    }
    return fd;
}

} // namespace

void ReadExactly(int fd, char* dst, std::size_t size, off_t offset, const fs::path& name) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, dst, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(errno, name);
        }
        if (n == 0) RaiseReadBeyondEnd();
        dst += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

namespace {

// SKIRMORA_BUFFERED_COPY=1 makes every copy take the path of a file system without a
// kernel copy, so that tests cover it on any machine.
bool KernelCopyAllowed() {
    static const bool allowed = [] {
        const char* v = std::getenv("SKIRMORA_BUFFERED_COPY");
        return !(v && v[0] == '1');
    }();
    return allowed;
}

} // namespace

void StatsImage::RequireWhole() const {
    if (HasPartialRecord()) RaiseReadBeyondEnd();
}

StatsReader::StatsReader(UniqueFd fd, off_t size, fs::path name)
    : fd_(std::move(fd)), size_(size), count_(static_cast<std::size_t>(size) / kRecSize), name_(std::move(name)) {
    (void)::posix_fadvise(fd_.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::optional<StatsReader> StatsReader::Open(const fs::path& file, int* openErr) {
    struct stat st {};
    std::optional<UniqueFd> fd = OpenForUpdate(file, openErr, &st);
    if (!fd) return std::nullopt;
    return StatsReader(std::move(*fd), st.st_size, file);
}

StatsReader StatsReader::OpenWritten(const fs::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) RaiseFileError(errno, file);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) RaiseFileError(errno, file);
    return StatsReader(std::move(fd), st.st_size, file);
}

void StatsReader::RequireWhole() const {
    if (HasPartialRecord()) RaiseReadBeyondEnd();
}

std::span<TPlayerRec> StatsReader::Next() {
    const std::size_t n = std::min(kBufferRecords, count_ - next_);
    if (n == 0) return {};
    // As large as the file needs, up to the fixed size: a small file gets a small buffer.
    if (buffer_.size() < n) buffer_.resize(std::min(kBufferRecords, count_));
    ReadExactly(fd_.Get(), reinterpret_cast<char*>(buffer_.data()), n * kRecSize,
                static_cast<off_t>(next_ * kRecSize), name_);
    next_ += n;
    return {buffer_.data(), n};
}

StatsMap::StatsMap(UniqueFd fd, std::size_t size) : fd_(std::move(fd)), size_(size) {
    if (size_ < kRecSize) return; // nothing to map (mmap refuses an empty file)
    // Mapped in one go: cheaper than a fault per few pages, and the ranking pass reads
    // every record anyway.
    base_ = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_.Get(), 0);
    if (base_ == MAP_FAILED) {
        base_ = nullptr;
        RaiseFileError(errno);
    }
}

StatsMap::StatsMap(StatsMap&& other) noexcept
    : fd_(std::move(other.fd_)), base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}

StatsMap::~StatsMap() {
    if (base_) ::munmap(base_, size_);
}

std::optional<StatsMap> StatsMap::Open(const fs::path& file, int* openErr) {
    struct stat st {};
    std::optional<UniqueFd> fd = OpenForUpdate(file, openErr, &st);
    if (!fd) return std::nullopt;
    return StatsMap(std::move(*fd), static_cast<std::size_t>(st.st_size));
}

std::span<const TPlayerRec> StatsMap::Records() const {
    if (!base_) return {};
    return {static_cast<const TPlayerRec*>(base_), size_ / kRecSize};
}

void StatsMap::RequireWhole() const {
    if (HasPartialRecord()) RaiseReadBeyondEnd();
}

fs::path FolderOf(const fs::path& file) {
    fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::string ReadAll(int fd, const fs::path& name) {
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(errno, name);
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::optional<StatsImage> LoadStats(const fs::path& file, int* openErr) {
    struct stat st {};
    const std::optional<UniqueFd> fd = OpenForUpdate(file, openErr, &st);
    if (!fd) return std::nullopt;

    StatsImage image;
    // Read straight into the record array; the file may have grown or shrunk since fstat.
    const auto size = static_cast<std::size_t>(st.st_size);
    image.records.resize(size / kRecSize);
    std::size_t got = 0;
    auto* dst = reinterpret_cast<char*>(image.records.data());
    const std::size_t want = image.records.size() * kRecSize;
    while (got < want) {
        const ssize_t n = ::read(fd->Get(), dst + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(errno, file);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    std::string rest = ReadAll(fd->Get(), file);
    if (got < want) {
        // Shrunk under us: keep what arrived as records and tail.
        std::string all(dst, got);
        all += rest;
        image.records.resize(all.size() / kRecSize);
        std::memcpy(image.records.data(), all.data(), image.records.size() * kRecSize);
        image.tail = all.substr(image.records.size() * kRecSize);
        return image;
    }
    if (rest.size() >= kRecSize) {
        const std::size_t extra = rest.size() / kRecSize;
        const std::size_t old = image.records.size();
        image.records.resize(old + extra);
        std::memcpy(&image.records[old], rest.data(), extra * kRecSize);
        rest.erase(0, extra * kRecSize);
    }
    image.tail = std::move(rest);
    return image;
}

std::string NewScratchId() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        // No entropy to be had: the process and the clock still make the name unique here.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
               (static_cast<std::uint64_t>(now.tv_sec) << 20);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

fs::path ScratchName(const fs::path& target, std::string_view id, std::string_view kind) {
    fs::path name = target;
    name += ".skirmora-";
    name += std::string(id);
    name += ".";
    name += std::string(kind);
    return name;
}

fs::path FollowLinks(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec))) return file;
    fs::path resolved = fs::weakly_canonical(file, ec);
    return ec ? file : resolved;
}

ScratchFile::ScratchFile(const fs::path& target, std::string_view id)
    : target_(FollowLinks(target)), id_(id.empty() ? NewScratchId() : std::string(id)) {
    const fs::path dir = FolderOf(target_);
    // 0666 less the umask, as a newly created file gets it.
    fd_ = UniqueFd(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd_.Valid()) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) RaiseFileError(errno, target_);
        // No unnamed files here: the name is made exclusively, so a planted file or link
        // under it makes the creation fail rather than be followed.
        name_ = NameOf("new");
        fd_ = UniqueFd(::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd_.Valid()) {
            const int err = errno;
            name_.clear();
            RaiseFileError(err, target_);
        }
    }
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        // Owner first: changing it clears the set-user-ID and set-group-ID bits.
        struct stat now {};
        if (::fstat(fd_.Get(), &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
            (void)::fchown(fd_.Get(), old.st_uid, old.st_gid);
        (void)::fchmod(fd_.Get(), old.st_mode & 07777);
    }
}

ScratchFile::~ScratchFile() {
    if (!placed_ && !name_.empty()) ::unlink(name_.c_str());
}

fs::path ScratchFile::NameOf(std::string_view kind) const { return ScratchName(target_, id_, kind); }

void ScratchFile::Appended(std::size_t size) {
    written_ += static_cast<off_t>(size);
    // The disk starts on each few megabytes as they are written, while the command goes on
    // working out the next ones. Before it starts on more, it finishes the few it was given
    // last time: so no wait, the flush at the end included, is ever for more than a few
    // megabytes, and a window goes on answering between them.
    constexpr off_t kStartEvery = off_t{8} << 20;
    if (written_ - started_ >= kStartEvery) {
        if (started_ > finished_) {
            (void)::sync_file_range(fd_.Get(), finished_, started_ - finished_,
                                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            finished_ = started_;
        }
        (void)::sync_file_range(fd_.Get(), started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
}

void ScratchFile::WriteAll(const char* p, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_.Get(), p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(errno, target_);
        }
        if (n == 0) RaiseDiskFull();
        p += n;
        size -= static_cast<std::size_t>(n);
        Appended(static_cast<std::size_t>(n));
    }
}

void ScratchFile::Write(const void* data, std::size_t size) {
    // In two halves, so that a crash test also stops with a half-written scratch file.
    const auto* p = static_cast<const char*>(data);
    const std::size_t half = size / 2;
    WriteAll(p, half);
    if (half > 0) CrashPoint("scratch: half written");
    WriteAll(p + half, size - half);
}

void ScratchFile::CopyAll(int fd, off_t offset, std::size_t size) {
    bool kernel = KernelCopyAllowed();
    std::unique_ptr<char[]> buffer;
    constexpr std::size_t kBuffer = std::size_t{1} << 20;
    while (size > 0) {
        if (kernel) {
            // The out file's own position moves, so what follows is appended after it.
            const ssize_t n = ::copy_file_range(fd, &offset, fd_.Get(), nullptr, size, 0);
            if (n > 0) {
                size -= static_cast<std::size_t>(n);
                Appended(static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) RaiseReadBeyondEnd();
            if (errno == EINTR) continue;
            // Another file system, an old kernel, or one that cannot: copy it ourselves.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                kernel = false;
                continue;
            }
            RaiseFileError(errno, target_);
        }
        const std::size_t chunk = std::min(size, kBuffer);
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(chunk);
        ReadExactly(fd, buffer.get(), chunk, offset, target_);
        WriteAll(buffer.get(), chunk);
        offset += static_cast<off_t>(chunk);
        size -= chunk;
    }
}

void ScratchFile::CopyFrom(int fd, off_t offset, std::size_t size) {
    // In two halves, as Write.
    const std::size_t half = size / 2;
    CopyAll(fd, offset, half);
    if (half > 0) CrashPoint("scratch: half written");
    CopyAll(fd, offset + static_cast<off_t>(half), size - half);
}

void ScratchFile::WriteAt(const void* data, std::size_t size, off_t offset) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_.Get(), p, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(errno, target_);
        }
        if (n == 0) RaiseDiskFull();
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

void ScratchFile::Commit() {
    if (committed_) return;
    CrashPoint("scratch: before flush");
    if (::fsync(fd_.Get()) != 0) RaiseFileError(errno, target_);
    committed_ = true;
}

const fs::path& ScratchFile::Name(std::string_view kind) {
    Commit();
    const fs::path name = NameOf(kind);
    if (name_.empty()) {
        // Linking an unnamed file by its descriptor needs CAP_DAC_READ_SEARCH; its
        // /proc entry does not. Neither follows a link planted at the new name.
        if (::linkat(fd_.Get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
                RaiseFileError(errno, target_);
        }
    } else if (name != name_) {
        RenameFile(name_, name);
    }
    name_ = name;
    return name_;
}

void ScratchFile::RenameOver() {
    if (name_.empty()) Name("new");
    RenameFile(name_, target_);
    placed_ = true;
    fd_ = UniqueFd();
    SyncDir(FolderOf(target_));
}

void RenameFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) RaiseFileError(errno, to);
}

void SyncDir(const fs::path& dir) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) RaiseFileError(errno, dir);
    if (::fsync(fd.Get()) != 0 && errno != EINVAL) RaiseFileError(errno, dir);
}

void RemoveQuietly(const fs::path& file) { ::unlink(file.c_str()); }

} // namespace sk
