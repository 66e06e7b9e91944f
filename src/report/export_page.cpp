// The export: tested open, page scratch file, ranking pass, page, rename.
#include "report/export_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ranking/rank_players.h"
#include "report/html_page.h"
#include "store/arith.h"
#include "store/crash_point.h"
#include "store/error.h"
#include "store/stats_file.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// An empty name names no file; the message is the one users of the program know.
constexpr const char* kNoFileName = "I/O error 105";

struct PageTarget {
    fs::path path;      // where the page ends up (a link is followed to its file)
    mode_t mode = 0666; // an existing page keeps its permissions
};

// Checks what creating the page for writing would check, without touching an existing
// page: it must be a file this process may write. A missing page is fine here; a
// missing folder shows when the scratch file is created beside it.
PageTarget ProbePage(const fs::path& page) {
    if (page.empty()) throw StatsError(kNoFileName);
    PageTarget target{page};
    std::error_code ec;
    if (fs::is_symlink(page, ec)) {
        const fs::path resolved = fs::weakly_canonical(page, ec);
        if (!ec) target.path = resolved;
    }
    struct stat st {};
    if (::stat(target.path.c_str(), &st) != 0) {
        if (errno != ENOENT) RaiseFileError(errno, target.path);
    } else {
        if (S_ISDIR(st.st_mode)) RaiseFileError(EISDIR, target.path);
        // O_NONBLOCK: a fifo under that name must not hang the export.
        UniqueFd fd(::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.Valid()) RaiseFileError(errno, target.path);
        target.mode = st.st_mode & 07777;
    }
    if (!target.path.has_filename()) RaiseFileError(EISDIR, target.path);
    return target;
}

fs::path ScratchBeside(const fs::path& page) {
    fs::path scratch = page;
    scratch += ".saving";
    return scratch;
}

} // namespace

ExportStatus ExportPage(const ExportRequest& request, Progress& progress, std::vector<TPlayerRec>* ranking) {
    const std::optional<StatsImage> image = LoadStats(request.statsFile);
    if (!image) return ExportStatus::NoStatsFile;
    progress.Breathe();

    const std::string comment = ReportCommentOf(request.comment);
    const PageTarget target = ProbePage(request.pageFile);
    ScratchFile page(ScratchBeside(target.path), target.mode);

    std::vector<TPlayerRec> ranked = Rank_Players(request.statsFile, *image, progress);

    // Written in slices of about a megabyte: a page of 100,000 players is some 80 MB.
    constexpr std::size_t kFlushAt = 1 << 20;
    std::string out;
    out.reserve(kFlushAt + 4096);
    AppendPageHead(out, request.date, request.gameType, comment);
    std::int32_t rank = 1;
    for (const TPlayerRec& rec : ranked) {
        if (rec.IsDeleted()) continue;
        AppendPageRow(out, rank, rec);
        rank = Add32(rank, 1);
        if (out.size() >= kFlushAt) {
            page.Write(out);
            out.clear();
        }
    }
    AppendPageFoot(out);
    page.Write(out);
    page.Commit();
    CrashPoint("export: page written");
    page.RenameOver(target.path);
    CrashPoint("export: page replaced");

    if (ranking) *ranking = std::move(ranked);
    return ExportStatus::Written;
}

} // namespace sk
