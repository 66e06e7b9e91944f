// Delete Player over a whole stats file, written back atomically.
#include "maintenance/delete_player.h"

#include "store/crash_point.h"
#include "store/game_folder.h"
#include "store/stats_file.h"

namespace sk {

std::optional<int> Delete_Player(const std::filesystem::path& statsFile, std::optional<std::string_view> name) {
    const FolderWork folder(FolderOf(statsFile));
    std::optional<StatsImage> image = LoadStats(statsFile);
    if (!image) return std::nullopt;
    if (!name) return 0;

    int deleted = 0;
    for (TPlayerRec& rec : image->records) {
        if (rec.IsDeleted() || rec.Name() != *name) continue;
        // Only these fields change; the name's characters stay behind the zero length.
        rec.NameLen = 0;
        rec.Kills = 0;
        rec.Deaths = 0;
        rec.GamesPlayed = 1;
        rec.HitAverage = 0;
        rec.HitTotal = 0;
        rec.SkillPoints = 0;
        ++deleted;
    }
    // Reading to the end reaches the trailing bytes of a damaged file.
    image->RequireWhole();
    if (deleted == 0) return 0; // the file would come back byte for byte as it is

    ScratchFile work(statsFile);
    work.Write(std::span<const TPlayerRec>(image->records));
    work.Commit();
    CrashPoint("delete: new file written");
    work.RenameOver();
    CrashPoint("delete: stats file replaced");
    return deleted;
}

} // namespace sk
