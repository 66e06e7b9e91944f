// Writing the HTML stats page's pieces.
#include "report/html_page.h"

#include <charconv>

#include "store/arith.h"
#include "store/settings.h"

namespace sk {
namespace {

// ReportCommentOf keeps at most this many bytes: a 200-byte comment is cut to its first 120, and a
// shorter one is kept whole.
constexpr std::size_t kCommentMax = 120;

// Sixteen characters hold any int32, the longest being the 11 of "-2147483648", so to_chars cannot
// run out of room and res.ptr marks the end of the digits.
void AppendInt(std::string& out, std::int32_t value) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// Only these four characters become references. Every other byte, including a single quote or a
// byte above 127, is copied as is, so "A&B" becomes "A&amp;B".
void AppendEscaped(std::string& out, std::string_view name) {
    for (char c : name) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

struct HeaderCell {
    std::string_view width;
    std::string_view content;
};

// Nine header cells, in the order AppendPageRow writes its cells: rank, name and then the seven
// numbers.
constexpr HeaderCell kHeader[] = {
    {"84", "<align=\"center\"><strong><font color=\"#FFFFFF\">Rank</font></strong>"},
    {"940", "<strong>Name</strong>"},
    {"183", "<strong>Skill<br>Points</strong>"},
    {"200", "<strong>Kills</strong>"},
    {"114", "<strong>Deaths</strong>"},
    {"105", "<strong>Rounds<br>Fired</strong>"},
    {"118", "<strong>Rounds<br>Taken</strong>"},
    {"170", "<strong>Average Hit<big><br></big>Percentage</strong>"},
    {"174", "<strong>Games Played</strong>"},
};

// The data cells' openings have two blanks before "style"; all seven number cells are
// 200 wide whatever their headers say.
constexpr std::string_view kRankOpen =
    "<td width=\"84\" height=\"0\"  style=\"padding-top: 3px\" align=\"center\"><font color=\"#FFFFFF\">";
constexpr std::string_view kRankClose = "</font></td>";
constexpr std::string_view kNameOpen =
    "<td width=\"940\" height=\"0\"  style=\"padding-top: 3px\"> <font color=\"#C0C0C0\">";
// The same opening serves all seven number cells, which is why they share one width.
constexpr std::string_view kNumberOpen =
    "<td width=\"200\" height=\"0\"  style=\"padding-top: 3px\"> <font color=\"#C0C0C0\">";
constexpr std::string_view kCellClose = "</td>";

} // namespace

// Only an empty text becomes "None". A comment of blanks is not empty, so it is kept.
std::string ReportCommentOf(std::string_view text) {
    if (text.empty()) return "None";
    return std::string(text.substr(0, kCommentMax));
}

void AppendPageHead(std::string& out, std::string_view date, std::string_view gameType, std::string_view comment) {
    out += "<style type=\"text/css\"> A:link {color: lime;} A:visited {color: lime;} </style>";
    out += "<body bgcolor=\"#000000\" text=\"#C0C0C0\">";
    out += "<p><a href=\"";
    out += kHomePage;
    out += "\"><a href=\"";
    out += kHomePage;
    out += "\"><img src=\"SK-Stats.jpg\" width=\"400\" height=\"96\"></a>";
    // Seventeen non-breaking spaces separate the banner image from the sponsor image.
    for (int i = 0; i < 17; ++i)
        out += "&nbsp;";
    out += "<a target=\"_blank\" href=\"";
    out += kSponsorLink;
    out += "\">";
    out += "<img src=\"";
    out += kSponsorBanner;
    out += "\" border=\"0\"></a><br>";
    out += "<font face=\"Verdana\"><small><small>";
    out += "<font color =\"FFFFFF\">Version 3.1  |  ";
    out += kCreditText;
    out += "&nbsp;</font></small></small><br>";
    out += "<small><small><font color=\"FFFFFF\">Check for Program Updates: <a href=\"";
    out += kHomePage;
    out += "\">Here.</a></font>";
    out += "</small></small></font><font face=\"Verdana\" color=\"#000000\"></br>";
    out += "<small><small><font color=\"FFFFFF\">E-Mail: <a href=\"mailto:";
    out += kContactEmail;
    out += "\">";
    out += kContactEmail;
    out += "</small></small></a></font></p>";
    out += "<small><small><font face=\"Verdana\" color=\"FFFFFF\">These Player Stats were created on ";
    // The date, the game type and the comment are written without escaping, unlike names.
    out += date;
    out += "</small></small></font><br>";
    out += "<small><small><font face=\"Verdana\" color=\"FFFFFF\">These Stats were Recorded playing "
           "<font color=\"00FF00\">";
    out += gameType;
    out += " <font color=\"FFFFFF\">games.</small></small></font><br>";
    out += "<small><small><font face=\"Verdana\" color=\"FFFFFF\">Comments: <font color=\"00FF00\">";
    out += comment;
    out += "</small></small></font>";
    out += "<table border=\"0\" width=\"710\" height=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
           "style=\"font-family: Verdana; font-size: smaller; color: rgb(255,255,255)\" bgcolor=\"#000000\">";
    out += "<tr>";
    for (const HeaderCell& cell : kHeader) {
        out += "<td width=\"";
        out += cell.width;
        out += "\" height=\"1\" style=\"background-color: rgb(0,0,0); color: rgb(255,255,255); border: 1px "
               "solid\" bordercolor=\"#808080\" bordercolorlight=\"#808080\" bordercolordark=\"#808080\">";
        out += cell.content;
        out += "</td>";
    }
    out += "</tr>";
    // This "<tr>" opens the first data row. Each row writes its cells and then opens the next, so
    // with no records the foot closes this empty row.
    out += "<tr>";
}

void AppendPageRow(std::string& out, std::int32_t rank, const TPlayerRec& rec) {
    out += kRankOpen;
    AppendInt(out, rank);
    out += kRankClose;
    out += kNameOpen;
    AppendEscaped(out, rec.Name());
    out += kCellClose;
    // The values follow the header's column order: skill, kills, deaths, rounds fired, rounds
    // taken, hit average and games played.
    for (std::int32_t value :
         {rec.SkillPoints, rec.Kills, rec.Deaths, rec.RoundsFired, rec.RoundsTaken, rec.HitAverage, rec.GamesPlayed}) {
        out += kNumberOpen;
        AppendInt(out, value);
        out += kCellClose;
    }
    out += "<tr>";
}

void AppendPageFoot(std::string& out) {
    // This closes the row left open by the head or by the last AppendPageRow.
    out += "</tr>";
    out += "</table>";
    out += "</div>";
}

std::string HtmlPage(std::span<const TPlayerRec> ranking, std::string_view date, std::string_view gameType,
                     std::string_view comment) {
    std::string out;
    AppendPageHead(out, date, gameType, comment);
    // Ranks count only the records that are written. For [A, deleted, B], A gets 1 and B gets 2.
    // Add32 wraps rather than overflowing past the int32 maximum.
    std::int32_t rank = 1;
    for (const TPlayerRec& rec : ranking) {
        if (rec.IsDeleted()) continue;
        AppendPageRow(out, rank, rec);
        rank = Add32(rank, 1);
    }
    AppendPageFoot(out);
    return out;
}

} // namespace sk
