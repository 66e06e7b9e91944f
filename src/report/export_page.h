// The export behind "Save": rank a stats file and publish the ranking as the HTML page.
//
// The steps keep the order the user sees: the tested open of the stats file (missing:
// a quiet status, the page untouched), then the page file (so an empty or bad page name
// fails only once the stats file was found), then the ranking pass, then the page. The
// page is written to a scratch file beside it, flushed and renamed into place, so a
// failure at any step leaves an existing page exactly as it was and creates none. The
// whole export holds the game folder's lock (store/game_folder.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/player_rec.h"
#include "store/progress.h"

namespace sk {

struct ExportRequest {
    std::filesystem::path statsFile; // the stats file of the selected game type
    std::string gameType;            // SelectedGameType, printed on the page
    std::filesystem::path pageFile;  // the page name as typed, relative to the current directory
    std::string comment;             // the comment edit's text in single-byte characters; ReportComment is made from it
    std::string date;                // today in the user's short date format, single-byte characters
};

enum class ExportStatus {
    NoStatsFile, // the tested open failed: show " .log file not found.  HTML file was NOT created."
    Written,     // the page is in place: show "Your HTML File was created successfully."
};

inline constexpr const char* kNoStatsFileMessage = " .log file not found.  HTML file was NOT created.";
inline constexpr const char* kExportDoneMessage = "Your HTML File was created successfully.";
inline constexpr const char* kPageNotCreated = "HTML file was NOT created.";

// Progress: Breathe() once after the stats file was found, then the ranking pass's bar
// (see Rank_Players), then Breathe() about every 20 ms while the page is written. `ranking`, if given, receives the ranking as stored. Everything
// else raises StatsError with the message the user is shown: "I/O error 105" for an
// empty page name, "Invalid filename" for a folder that is not there, "File access
// denied" for a page or folder that may not be written, a refusal of a page name that is
// one of the game folder's own files or an existing file that is not a regular file, and
// the ranking pass's errors.
ExportStatus ExportPage(const ExportRequest& request, Progress& progress, std::vector<TPlayerRec>* ranking = nullptr);

} // namespace sk
