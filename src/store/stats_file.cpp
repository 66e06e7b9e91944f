#include "store/stats_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

void StatsImage::RequireWhole() const {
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
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.Valid()) {
        if (openErr) *openErr = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) RaiseFileError(errno, file);
    if (!S_ISREG(st.st_mode)) {
        if (openErr) *openErr = EISDIR;
        return std::nullopt;
    }

    StatsImage image;
    image.mode = st.st_mode & 07777;
    // Read straight into the record array; the file may have grown or shrunk since fstat.
    const auto size = static_cast<std::size_t>(st.st_size);
    image.records.resize(size / kRecSize);
    std::size_t got = 0;
    auto* dst = reinterpret_cast<char*>(image.records.data());
    const std::size_t want = image.records.size() * kRecSize;
    while (got < want) {
        const ssize_t n = ::read(fd.Get(), dst + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(errno, file);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    std::string rest = ReadAll(fd.Get(), file);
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

ScratchFile::ScratchFile(fs::path path, mode_t mode) : path_(std::move(path)) {
    fd_ = UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd_.Valid()) RaiseFileError(errno, path_);
    // A rewritten file keeps the permissions of the one it replaces.
    if (mode != 0666) (void)::fchmod(fd_.Get(), mode);
}

ScratchFile::~ScratchFile() {
    if (!placed_) {
        fd_ = UniqueFd();
        ::unlink(path_.c_str());
    }
}

void ScratchFile::WriteAll(const char* p, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_.Get(), p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError(errno, path_);
        }
        if (n == 0) RaiseDiskFull();
        p += n;
        size -= static_cast<std::size_t>(n);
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

void ScratchFile::Commit() {
    if (!fd_.Valid()) return;
    CrashPoint("scratch: before flush");
    if (::fsync(fd_.Get()) != 0) RaiseFileError(errno, path_);
    const int fd = fd_.Release();
    if (::close(fd) != 0 && errno != EINTR) RaiseFileError(errno, path_);
}

void ScratchFile::RenameOver(const fs::path& target) {
    Commit();
    RenameFile(path_, target);
    placed_ = true;
    SyncDir(FolderOf(target));
}

void ReplaceStatsFile(const fs::path& target, const fs::path& scratch, const StatsImage& image) {
    ScratchFile out(scratch, image.mode);
    out.Write(std::span<const TPlayerRec>(image.records));
    out.Write(image.tail);
    out.RenameOver(target);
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
