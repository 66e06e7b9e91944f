// Removing a stats file.
#include "maintenance/remove_stats_file.h"

#include "store/game_folder.h"
#include "store/stats_file.h"

namespace sk {

std::string RemoveStatsFileQuestion(std::string_view gameType) {
    return "Are you sure you want to delete your " + std::string(gameType) + " Stats file?";
}

std::string RemoveStatsFileNotice(std::string_view gameType) {
    return "Your " + std::string(gameType) + " Stats file has been deleted.";
}

void Delete_Stats_File(const std::filesystem::path& statsFile) {
    const FolderWork folder(FolderOf(statsFile));
    RemoveQuietly(statsFile);
}

} // namespace sk
