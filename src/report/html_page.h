// The HTML stats page: one line of HTML with the ranking as a table.
//
// The page's bytes are fixed down to every blank: pieces in a set order with nothing
// between them, no line break anywhere, no character-set declaration. Names are copied
// byte for byte (only & < > " become character references); the game type, the comment
// and the date are written unchanged, in the page's single-byte characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/player_rec.h"

namespace sk {

// ReportComment as the export sets it from the comment edit: its first 120 bytes, or
// "None" when it is empty. Blanks count as a comment.
std::string ReportCommentOf(std::string_view text);

// Everything before the first data row: the banner, the links, the date, the game type,
// the comment and the table's header row.
void AppendPageHead(std::string& out, std::string_view date, std::string_view gameType, std::string_view comment);
// One data row (and the "<tr>" that follows it).
void AppendPageRow(std::string& out, std::int32_t rank, const TPlayerRec& rec);
// What closes the last, empty row and the table.
void AppendPageFoot(std::string& out);

// The whole page for records in file order; deleted records are skipped without a rank.
std::string HtmlPage(std::span<const TPlayerRec> ranking, std::string_view date, std::string_view gameType,
                     std::string_view comment);

} // namespace sk
