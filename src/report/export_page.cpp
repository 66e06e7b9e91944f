// The export: tested open, page scratch file, ranking pass, page, rename.
#include "report/export_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ranking/rank_players.h"
#include "ranking/throttled_progress.h"
#include "report/html_page.h"
#include "store/arith.h"
#include "store/crash_point.h"
#include "store/error.h"
#include "store/game_folder.h"
#include "store/stats_file.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// An empty name names no file; the message is the one users of the program know.
constexpr const char* kNoFileName = "I/O error 105";

fs::path Canonical(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p : c;
}

std::string Shown(const fs::path& p) { return "\"" + p.filename().string() + "\""; }

// Checks what creating the page for writing would check, without touching an existing
// page: it must be a regular file this process may write, and none of the files the
// program keeps in the game folder (a page over "stats.log" would end its players, one
// over "RSResults0.log" a game). A missing page is fine here; a missing folder shows when
// the scratch file is created beside it. Returns the file that is replaced (a link is
// followed to its file).
fs::path ProbePage(const fs::path& page, const fs::path& gameFolder) {
    if (page.empty()) throw StatsError(kNoFileName);
    const fs::path target = FollowLinks(page);
    if (!target.has_filename()) RaiseFileError(EISDIR, target);
    const fs::path where = Canonical(target);
    if (where.parent_path() == Canonical(gameFolder) && IsFolderOwnFile(where.filename().native()))
        throw StatsError(Shown(where) + " is one of the stats recorder's own files. " + kPageNotCreated);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) RaiseFileError(errno, target);
        return target;
    }
    if (S_ISDIR(st.st_mode)) RaiseFileError(EISDIR, target);
    if (!S_ISREG(st.st_mode)) throw StatsError(Shown(target) + " is not a regular file. " + kPageNotCreated);
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid()) RaiseFileError(errno, target);
    return target;
}

} // namespace

ExportStatus ExportPage(const ExportRequest& request, Progress& progress, std::vector<TPlayerRec>* ranking) {
    const fs::path gameFolder = FolderOf(request.statsFile);
    const FolderWork folder(gameFolder);
    std::optional<StatsMap> stats = StatsMap::Open(request.statsFile);
    if (!stats) return ExportStatus::NoStatsFile;
    progress.Breathe();

    const std::string comment = ReportCommentOf(request.comment);
    ScratchFile page(ProbePage(request.pageFile, gameFolder));

    if (ranking) {
        *ranking = Rank_Players(request.statsFile, *stats, progress);
    } else {
        RankInPlace(request.statsFile, *stats, progress);
    }
    stats.reset();

    // The rows come from the ranked stats file, read back a buffer at a time (it is in
    // the page cache), and go out in slices of about a megabyte: a page of 100,000
    // players is some 80 MB.
    constexpr std::size_t kFlushAt = 1 << 20;
    std::string out;
    out.reserve(kFlushAt + 4096);
    AppendPageHead(out, request.date, request.gameType, comment);
    std::int32_t rank = 1;
    ThrottledProgress bar(progress);
    StatsReader ranked = StatsReader::OpenWritten(request.statsFile);
    for (std::span<TPlayerRec> chunk = ranked.Next(); !chunk.empty(); chunk = ranked.Next()) {
        for (const TPlayerRec& rec : chunk) {
            bar.Tick();
            if (rec.IsDeleted()) continue;
            AppendPageRow(out, rank, rec);
            rank = Add32(rank, 1);
            if (out.size() >= kFlushAt) {
                page.Write(out);
                out.clear();
            }
        }
    }
    AppendPageFoot(out);
    page.Write(out);
    progress.Wait([&] { page.Commit(); }); // a window answers while the disk takes the page
    CrashPoint("export: page written");
    page.RenameOver();
    CrashPoint("export: page replaced");
    return ExportStatus::Written;
}

} // namespace sk
