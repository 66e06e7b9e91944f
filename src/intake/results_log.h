// The game's results log "RSResults0.log": a 7-line header, then 12-line player blocks.
//
// Values sit at fixed columns and run to the end of their line; the last character of
// every value is dropped. Lines end in CR LF or CR alone (a lone LF is an ordinary
// character), and Ctrl-Z ends the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/player_rec.h"

namespace sk {

inline constexpr std::size_t kGameTypeMax = 20;

struct ResultsLog {
    std::string gameType;            // ResultGameType: header value, at most 20 characters
    std::vector<TPlayerRec> blocks;  // one game each, in file order, GamesPlayed 1
    std::vector<std::string> statuses; // the status value of each block, as read
};

// Reads and converts every block. The first value in file order that is not an integer
// text raises "'<value>' is not a valid integer value"; nothing is returned then.
ResultsLog ParseResultsLog(std::string_view bytes);

} // namespace sk
