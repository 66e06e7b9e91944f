/*
 * Keeps the ledger, an append-only file holding one JSON object per line for each game, undo,
 * deletion, pruning, removal and base snapshot of a game type's totals. FormatEntry and ParseEntry
 * write and read a whole line, while HeadOf and OpOf read only a line's fixed head or tail, so
 * BackwardLines can walk a large ledger from its end without parsing every entry. Ledger appends
 * lines durably, numbering games and writing the base that Meet queued ahead of the next entry.
 * Retract takes back the last line by its op id, and Replace and folder recovery use it to keep
 * the ledger and the renamed stats file in step. LedgerReplay rebuilds a type's totals from
 * entries applied in order.
 */
#include "store/ledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <unordered_set>

#include "store/arith.h"
#include "store/crash_point.h"
#include "store/error.h"
#include "store/game_type.h"
#include "store/sha256.h"
#include "store/skill.h"

namespace sk {
namespace {

// ---- writing ----------------------------------------------------------------------

void PutString(std::string& out, std::string_view bytes) {
    out += '"';
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c >= 0xA0) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += ch;
        }
    }
    out += '"';
}

void PutKey(std::string& out, std::string_view key) {
    // Every member after the first needs a comma. out must not be empty; each caller has already
    // written the opening brace of the object the key belongs to.
    if (out.back() != '{') out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void PutField(std::string& out, std::string_view key, std::string_view value) {
    PutKey(out, key);
    PutString(out, value);
}

void PutField(std::string& out, std::string_view key, std::int64_t value) {
    PutKey(out, key);
    out += std::to_string(value);
}

void PutNames(std::string& out, std::string_view key, const std::vector<std::string>& names) {
    PutKey(out, key);
    out += '[';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ',';
        PutString(out, names[i]);
    }
    out += ']';
}

void PutResults(std::string& out, std::string_view key, const std::vector<LedgerResult>& results) {
    PutKey(out, key);
    out += '[';
    for (std::size_t i = 0; i < results.size(); ++i) {
        const LedgerResult& r = results[i];
        // Each object opens with a bare brace, so the PutKey of its first field adds no comma.
        out += i ? ",{" : "{";
        PutField(out, "name", r.name);
        PutField(out, "status", r.status);
        PutField(out, "kills", r.kills);
        PutField(out, "hit", r.hit);
        PutField(out, "fired", r.fired);
        PutField(out, "taken", r.taken);
        out += '}';
    }
    out += ']';
}

void PutTotals(std::string& out, const std::vector<TPlayerRec>& totals) {
    PutKey(out, "players");
    out += '[';
    for (std::size_t i = 0; i < totals.size(); ++i) {
        const TPlayerRec& r = totals[i];
        out += i ? ",{" : "{";
        PutField(out, "name", r.Name());
        PutField(out, "kills", r.Kills);
        PutField(out, "deaths", r.Deaths);
        PutField(out, "games", r.GamesPlayed);
        PutField(out, "hit", r.HitTotal);
        PutField(out, "fired", r.RoundsFired);
        PutField(out, "taken", r.RoundsTaken);
        PutField(out, "average", r.HitAverage);
        PutField(out, "skill", r.SkillPoints);
        out += '}';
    }
    out += ']';
}

// The order must follow EntryKind's numbering. KindName indexes this array by the enum value, and
// ParseEntry and LastKindOf turn an index found here back into the enum.
constexpr std::string_view kKindNames[] = {"game", "delete", "prune", "remove", "undo", "base"};

std::string_view KindName(EntryKind kind) { return kKindNames[static_cast<int>(kind)]; }

// ---- reading ----------------------------------------------------------------------

// The JSON this file writes, read back: objects, arrays, strings and integers. Strings
// come back as Latin-1 bytes; a character beyond U+00FF is no name of ours.
// The members are a struct of their own: a std::pair of an incomplete Json does not
// compile with every standard library (clang's checks of pair's constructors need it whole).
struct JsonMember;

// Holds one parsed value. type says which one of number, text, items or members carries it; the
// others stay empty.
struct Json {
    enum class Type { Null, Number, String, Array, Object } type = Type::Null;
    std::int64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<JsonMember> members;

    [[nodiscard]] const Json* Member(std::string_view key) const;
};

struct JsonMember {
    std::string key;
    Json value;
};

// The search is linear; when a key is given twice, the first one wins.
const Json* Json::Member(std::string_view key) const {
    for (const JsonMember& m : members) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

// Reads one line by recursive descent. pos_ moves through s_, and malformed input makes Value and
// String return false, which Document turns into nothing.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : s_(text) {}

    std::optional<Json> Document() {
        Json value;
        if (!Value(value, 0)) return std::nullopt;
        Space();
        // Anything but whitespace after the value, such as a second object, makes the line
        // invalid.
        if (pos_ != s_.size()) return std::nullopt;
        return value;
    }

private:
    // Caps recursion. An entry's deepest value, a field of a player object inside the players
    // array, sits at depth 3.
    static constexpr int kMaxDepth = 8;

    void Space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    bool Eat(char c) {
        Space();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool Value(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        Space();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '"') {
            out.type = Json::Type::String;
            return String(out.text);
        }
        // from_chars takes an optional minus and digits only. A plus sign fails here; a fraction
        // or exponent ends the number, so the Eat that follows fails; a value outside int64 gives
        // result_out_of_range and fails.
        if (c == '-' || (c >= '0' && c <= '9')) {
            out.type = Json::Type::Number;
            const auto [end, ec] = std::from_chars(s_.data() + pos_, s_.data() + s_.size(), out.number);
            if (ec != std::errc{}) return false;
            pos_ = static_cast<std::size_t>(end - s_.data());
            return true;
        }
        if (c == '[') {
            ++pos_;
            out.type = Json::Type::Array;
            // An empty array or object is accepted. A trailing comma fails, because Value then
            // meets the closing bracket.
            if (Eat(']')) return true;
            do {
                out.items.emplace_back();
                if (!Value(out.items.back(), depth + 1)) return false;
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '{') {
            ++pos_;
            out.type = Json::Type::Object;
            if (Eat('}')) return true;
            do {
                std::string key;
                Space();
                if (pos_ >= s_.size() || s_[pos_] != '"' || !String(key) || !Eat(':')) return false;
                // The member is pushed before its value is parsed, so the value is built in place.
                out.members.push_back({std::move(key), Json{}});
                if (!Value(out.members.back().value, depth + 1)) return false;
            } while (Eat(','));
            return Eat('}');
        }
        // Of the JSON literals only null is accepted; true and false make the line invalid. substr
        // clamps its length, so a short remainder simply fails the compare.
        if (s_.substr(pos_, 4) == "null") {
            pos_ += 4;
            return true;
        }
        return false;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool String(std::string& out) {
        ++pos_; // the opening quote
        while (pos_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            unsigned code = c;
            if (c == '\\') {
                if (pos_ >= s_.size()) return false;
                const char e = s_[pos_++];
                switch (e) {
                case '"': code = '"'; break;
                case '\\': code = '\\'; break;
                case '/': code = '/'; break;
                case 'b': code = '\b'; break;
                case 'f': code = '\f'; break;
                case 'n': code = '\n'; break;
                case 'r': code = '\r'; break;
                case 't': code = '\t'; break;
                case 'u': {
                    if (pos_ + 4 > s_.size()) return false;
                    code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int h = Hex(s_[pos_++]);
                        if (h < 0) return false;
                        code = code * 16 + static_cast<unsigned>(h);
                    }
                    break;
                }
                default: return false;
                }
            } else if (c >= 0x80) {
                // Two-byte UTF-8 is as far as Latin-1 reaches.
                if ((c & 0xE0) != 0xC0 || pos_ >= s_.size()) return false;
                const auto c2 = static_cast<unsigned char>(s_[pos_++]);
                if ((c2 & 0xC0) != 0x80) return false;
                code = ((c & 0x1Fu) << 6) | (c2 & 0x3Fu);
                // C1 BF, for example, decodes to 0x7F, which needs only one byte; such forms are
                // refused so that each character has exactly one encoding.
                if (code < 0x80) return false; // an overlong form
            }
            if (code > 0xFF) return false;
            out += static_cast<char>(code);
        }
        return false;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Each getter fails on a member that is missing or of the wrong type instead of supplying a
// default, which makes ParseEntry reject the line.
bool GetText(const Json& obj, std::string_view key, std::string& out) {
    const Json* v = obj.Member(key);
    if (!v || v->type != Json::Type::String) return false;
    out = v->text;
    return true;
}

template <typename Int>
bool GetInt(const Json& obj, std::string_view key, Int& out) {
    const Json* v = obj.Member(key);
    // The range test runs on the int64, so a value too big for Int, such as 3000000000 for an
    // int32 field, fails instead of wrapping on the cast.
    if (!v || v->type != Json::Type::Number || v->number < std::numeric_limits<Int>::min() ||
        v->number > std::numeric_limits<Int>::max())
        return false;
    out = static_cast<Int>(v->number);
    return true;
}

bool GetNames(const Json& obj, std::string_view key, std::vector<std::string>& out) {
    const Json* v = obj.Member(key);
    if (!v || v->type != Json::Type::Array) return false;
    for (const Json& item : v->items) {
        if (item.type != Json::Type::String) return false;
        out.push_back(item.text);
    }
    return true;
}

bool GetResults(const Json& obj, std::vector<LedgerResult>& out) {
    const Json* v = obj.Member("players");
    if (!v || v->type != Json::Type::Array) return false;
    for (const Json& item : v->items) {
        LedgerResult r;
        // A result name may be empty here, unlike a totals name below; a name longer than kNameMax
        // bytes fails.
        if (item.type != Json::Type::Object || !GetText(item, "name", r.name) || r.name.size() > kNameMax ||
            !GetText(item, "status", r.status) || !GetInt(item, "kills", r.kills) || !GetInt(item, "hit", r.hit) ||
            !GetInt(item, "fired", r.fired) || !GetInt(item, "taken", r.taken))
            return false;
        out.push_back(std::move(r));
    }
    return true;
}

bool GetTotals(const Json& obj, std::vector<TPlayerRec>& out) {
    const Json* v = obj.Member("players");
    if (!v || v->type != Json::Type::Array) return false;
    for (const Json& item : v->items) {
        TPlayerRec r;
        std::string name;
        if (item.type != Json::Type::Object || !GetText(item, "name", name) || name.empty() ||
            name.size() > kNameMax || !GetInt(item, "kills", r.Kills) || !GetInt(item, "deaths", r.Deaths) ||
            !GetInt(item, "games", r.GamesPlayed) || !GetInt(item, "hit", r.HitTotal) ||
            !GetInt(item, "fired", r.RoundsFired) || !GetInt(item, "taken", r.RoundsTaken) ||
            !GetInt(item, "average", r.HitAverage) || !GetInt(item, "skill", r.SkillPoints))
            return false;
        // The name is set last, after the counters were read straight into r.
        r.SetName(name);
        out.push_back(r);
    }
    return true;
}

// ---- the file ---------------------------------------------------------------------

[[noreturn]] void RaiseNotRegular(const fs::path& file) {
    throw StatsError(file.filename().string() + " is not a regular file; the ledger is not written through it");
}

// Opens the ledger for reading; nothing when there is none.
UniqueFd OpenForReading(const fs::path& file) {
    // O_NOFOLLOW makes a link fail with ELOOP, which is reported as not a regular file. O_NONBLOCK
    // keeps the open of a FIFO from waiting for a writer; fstat then refuses the FIFO.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) {
        // A missing ledger is no error: the invalid descriptor tells the caller there is none.
        if (errno == ENOENT) return fd;
        if (errno == ELOOP) RaiseNotRegular(file);
        RaiseFileError(errno, file);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) RaiseFileError(errno, file);
    if (!S_ISREG(st.st_mode)) RaiseNotRegular(file);
    return fd;
}

// Opens the ledger for changing it; nothing when there is none and `create` is false.
// Sets *created when this call made the file.
UniqueFd OpenForWriting(const fs::path& file, bool create, bool* created = nullptr) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    UniqueFd fd(::open(file.c_str(), kFlags));
    // O_EXCL lets the create succeed only for a file this call makes, so *created never marks a
    // file that appeared in between; such a file makes the open fail with EEXIST instead. *created
    // is only ever set to true, so the caller starts it false.
    if (!fd.Valid() && errno == ENOENT && create) {
        // 0666 less the umask, as the stats files get.
        fd = UniqueFd(::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
        if (fd.Valid() && created) *created = true;
    }
    if (!fd.Valid()) {
        // errno comes from the last open tried. With create set, ENOENT means the folder itself is
        // missing, and that is raised.
        if (errno == ENOENT && !create) return fd;
        if (errno == ELOOP) RaiseNotRegular(file);
        RaiseFileError(errno, file);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) RaiseFileError(errno, file);
    if (!S_ISREG(st.st_mode)) RaiseNotRegular(file);
    return fd;
}

off_t SizeOf(int fd, const fs::path& file) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) RaiseFileError(errno, file);
    return st.st_size;
}

void Truncate(int fd, off_t size, const fs::path& file) {
    // The sync makes the cut durable before a later write or rename relies on it.
    if (::ftruncate(fd, size) != 0 || ::fdatasync(fd) != 0) RaiseFileError(errno, file);
}

// Lines from the end of a file back to its start, found by their offsets. Each byte is
// looked at once, through one window of 64 KiB, whatever the length of a line (a base
// entry of a big stats file is one line of many megabytes); a line's bytes are read only
// when asked for, and most callers want no more than its head or its tail.
class BackwardLines {
public:
    static constexpr std::size_t kWindow = 64 * 1024;

    // The final newline is left out of end_, so the last line comes back without it. When the last
    // byte is not a newline, the file is flagged as torn instead.
    BackwardLines(int fd, const fs::path& file) : fd_(fd), file_(file), end_(SizeOf(fd, file)) {
        if (end_ == 0) return;
        char last = 0;
        ReadAt(&last, 1, end_ - 1);
        if (last == '\n') --end_;
        else endsWithNewline_ = false;
    }

    // False when the last line has no newline: a write cut short.
    [[nodiscard]] bool EndsWithNewline() const { return endsWithNewline_; }

    // The next line back that is not blank (a hand-edited ledger may hold some):
    // [start, end) without its newline; false at the start of the file.
    bool Next(off_t& start, off_t& end) {
        while (NextRaw(start, end)) {
            // A line over 256 bytes counts as not blank without being read. A shorter line is
            // read, usually from the window, and checked for anything other than space, tab and
            // CR.
            if (end - start > 256) return true;
            if (Read(start, end).find_first_not_of(" \t\r") != std::string::npos) return true;
        }
        return false;
    }

    // The next line back, blank or not: a torn last line may be blanks alone, and the
    // entry before it is whole.
    bool NextRaw(off_t& start, off_t& end) {
        // Traced through "ab\ncd\n" (size 6). The constructor sets end_ to 5. The first call loads
        // bytes [0,5), finds the newline at 2 and returns [3,5) "cd" with end_ = 2. The second
        // call finds no newline in [0,2), reaches scan 0 and returns [0,2) "ab". The third call
        // returns false.
        if (done_) return false;
        end = end_;
        for (off_t scan = end_;;) {
            if (scan == 0) {
                done_ = true;
                start = 0;
                // An empty line at the very start of the file, as in a file that begins with a
                // newline, is not returned.
                return end > 0;
            }
            // The window is reused while it still covers the byte just before scan. Otherwise up
            // to 64 KiB ending at scan is loaded, so a longer line is crossed by stepping scan
            // back one window at a time.
            if (!(winStart_ < scan && scan <= winStart_ + static_cast<off_t>(win_.size()))) {
                winStart_ = std::max<off_t>(0, scan - static_cast<off_t>(kWindow));
                win_.resize(static_cast<std::size_t>(scan - winStart_));
                ReadAt(win_.data(), win_.size(), winStart_);
            }
            const auto* hit = static_cast<const char*>(
                ::memrchr(win_.data(), '\n', static_cast<std::size_t>(scan - winStart_)));
            if (hit) {
                start = winStart_ + (hit - win_.data()) + 1;
                // The newline itself belongs to neither line; the next call ends just before it.
                end_ = start - 1;
                return true;
            }
            scan = winStart_;
        }
    }

    [[nodiscard]] std::string Read(off_t start, off_t end) const {
        std::string bytes(static_cast<std::size_t>(end - start), '\0');
        // Bytes wholly inside the window are copied from it; a line that spans windows is read
        // from the file.
        if (start >= winStart_ && end <= winStart_ + static_cast<off_t>(win_.size()))
            std::copy_n(win_.data() + (start - winStart_), bytes.size(), bytes.data());
        else
            ReadAt(bytes.data(), bytes.size(), start);
        return bytes;
    }
    // Enough of a line's start for its head, and of its end for its operation id.
    [[nodiscard]] std::string Head(off_t start, off_t end) const { return Read(start, std::min(end, start + 256)); }
    // Head's 256 bytes cover any head HeadOf parses, and Tail's 128 bytes cover the op member OpOf
    // reads. An op member longer than the tail cannot be found there and reads as none.
    [[nodiscard]] std::string Tail(off_t start, off_t end) const { return Read(std::max(start, end - 128), end); }

private:
    void ReadAt(char* data, std::size_t size, off_t offset) const { ReadExactly(fd_, data, size, offset, file_); }

    int fd_;
    // This is a reference, so the path passed in must outlive this object, as each caller's local
    // path does.
    const fs::path& file_;
    off_t end_;            // lines before this offset are still to come
    std::string win_;      // the file's bytes from winStart_ on
    off_t winStart_ = 0;
    bool endsWithNewline_ = true;
    bool done_ = false;
};

// The operation id of an entry line: its last member, `"op":"<id>"}`. Read from the
// line's end, so a long entry needs no parsing.
std::string_view OpOf(std::string_view line) {
    // A line ending ,"op":"3f9a"} gives 3f9a. The key can only match a real member, because
    // PutString writes every quote inside a value as \" while the pattern needs bare quotes. An id
    // holding a quote, or a line that does not end in "}, as a torn one does not, gives an empty
    // result.
    constexpr std::string_view kKey = ",\"op\":\"";
    if (line.size() < kKey.size() + 2 || !line.ends_with("\"}")) return {};
    const std::size_t key = line.rfind(kKey);
    if (key == std::string_view::npos) return {};
    const std::string_view op = line.substr(key + kKey.size(), line.size() - 2 - key - kKey.size());
    return op.find('"') == std::string_view::npos ? op : std::string_view{};
}

// The head every entry starts with: {"entry":"KIND","type":"TYPE", and for a game or an
// undo the game's id next; enough to pass over most entries without parsing them.
std::optional<LedgerHead> HeadOf(std::string_view line) {
    // Relies on FormatEntry's order: entry first, type second, then id for a game or game for an
    // undo. {"entry":"game","type":"Cooperative","id":42,... gives kind game, type Cooperative and
    // game 42; for other kinds game stays 0. A line in another order gives nothing, and callers
    // then parse it whole.
    constexpr std::string_view kEntry = "{\"entry\":\"";
    constexpr std::string_view kType = "\",\"type\":\"";
    if (!line.starts_with(kEntry)) return std::nullopt;
    const std::size_t kindEnd = line.find('"', kEntry.size());
    if (kindEnd == std::string_view::npos || line.substr(kindEnd, kType.size()) != kType) return std::nullopt;
    const std::size_t typeStart = kindEnd + kType.size();
    const std::size_t typeEnd = line.find('"', typeStart);
    // A type holding a backslash is escaped text that cannot be compared raw, so it is left to the
    // full parse.
    if (typeEnd == std::string_view::npos || line.substr(typeStart, typeEnd - typeStart).find('\\') != std::string_view::npos)
        return std::nullopt;
    LedgerHead head{std::string(line.substr(kEntry.size(), kindEnd - kEntry.size())),
                    std::string(line.substr(typeStart, typeEnd - typeStart)), 0};
    const std::string_view idKey = head.kind == "game" ? "\",\"id\":" : head.kind == "undo" ? "\",\"game\":" : "";
    if (!idKey.empty()) {
        if (line.substr(typeEnd, idKey.size()) != idKey) return std::nullopt;
        const char* first = line.data() + typeEnd + idKey.size();
        const auto [ptr, ec] = std::from_chars(first, line.data() + line.size(), head.game);
        // A missing id, or one out of range for the game field, gives nothing.
        if (ec != std::errc{} || ptr == first) return std::nullopt;
    }
    return head;
}

// Cuts off a last line that a crash left without its newline.
void CutTornTail(int fd, const fs::path& file) {
    // "A\nB" has no final newline, so the first raw line is [2,3) "B" and the file is cut to 2
    // bytes, "A\n". A file with no newline at all is cut to zero bytes.
    BackwardLines lines(fd, file);
    if (lines.EndsWithNewline()) return;
    off_t start = 0;
    off_t end = 0;
    lines.NextRaw(start, end);
    Truncate(fd, start, file);
}

[[noreturn]] void RaiseBadLine(const fs::path& file, const std::string& where) {
    throw StatsError(file.filename().string() + ": " + where + " is not a ledger entry");
}

// One game's result as the record a merge adds.
TPlayerRec GameRecord(const LedgerResult& r) {
    TPlayerRec game;
    game.SetName(r.name);
    game.Kills = r.kills;
    game.Deaths = DeathsOfStatus(r.status);
    // Each result counts as one game.
    game.GamesPlayed = 1;
    game.HitTotal = r.hit;
    game.RoundsFired = r.fired;
    game.RoundsTaken = r.taken;
    return game;
}

} // namespace

// Member order is part of the format. HeadOf reads entry, type and the game id from the start of a
// line, and OpOf reads op from its end, so op must stay last and the id third. A Delete writes
// only its first name, or an empty name when names is empty.
std::string FormatEntry(const LedgerEntry& e) {
    std::string out = "{";
    PutField(out, "entry", KindName(e.kind));
    PutField(out, "type", e.type);
    switch (e.kind) {
    case EntryKind::Game:
        PutField(out, "id", e.game);
        PutField(out, "time", e.time);
        PutResults(out, "players", e.results);
        PutField(out, "sha256", e.sha256);
        break;
    case EntryKind::Delete:
        PutField(out, "time", e.time);
        PutField(out, "name", e.names.empty() ? std::string() : e.names.front());
        break;
    case EntryKind::Prune:
        PutField(out, "time", e.time);
        PutField(out, "field", e.field);
        PutField(out, "threshold", e.threshold);
        PutNames(out, "names", e.names);
        break;
    case EntryKind::Remove:
        PutField(out, "time", e.time);
        break;
    case EntryKind::Undo:
        PutField(out, "game", e.game);
        PutField(out, "time", e.time);
        PutResults(out, "players", e.results);
        PutNames(out, "passed", e.names);
        break;
    case EntryKind::Base:
        PutField(out, "time", e.time);
        PutTotals(out, e.totals);
        break;
    }
    PutField(out, "op", e.op);
    out += '}';
    return out;
}

std::optional<LedgerEntry> ParseEntry(std::string_view line) {
    const std::optional<Json> doc = JsonParser(line).Document();
    if (!doc || doc->type != Json::Type::Object) return std::nullopt;
    LedgerEntry e;
    std::string kind;
    // time and op are required of every kind, including Remove, which carries nothing else.
    if (!GetText(*doc, "entry", kind) || !GetText(*doc, "type", e.type) || !GetText(*doc, "time", e.time) ||
        !GetText(*doc, "op", e.op))
        return std::nullopt;
    const auto* found = std::find(std::begin(kKindNames), std::end(kKindNames), kind);
    if (found == std::end(kKindNames)) return std::nullopt;
    // The index of the name found is the enum value; a kind not in the table makes the line
    // invalid.
    e.kind = static_cast<EntryKind>(found - std::begin(kKindNames));
    bool ok = true;
    switch (e.kind) {
    case EntryKind::Game:
        // Members are looked up by key, so a hand-edited line in another order still parses here;
        // only the fast paths need FormatEntry's order.
        ok = GetInt(*doc, "id", e.game) && GetResults(*doc, e.results) && GetText(*doc, "sha256", e.sha256);
        break;
    case EntryKind::Delete:
        // A delete's single name is kept as names[0], where FormatEntry reads it from.
        e.names.emplace_back();
        ok = GetText(*doc, "name", e.names.front());
        break;
    case EntryKind::Prune:
        ok = GetText(*doc, "field", e.field) && GetText(*doc, "threshold", e.threshold) &&
             GetNames(*doc, "names", e.names);
        break;
    case EntryKind::Remove:
        break;
    case EntryKind::Undo:
        ok = GetInt(*doc, "game", e.game) && GetResults(*doc, e.results) && GetNames(*doc, "passed", e.names);
        break;
    case EntryKind::Base:
        ok = GetTotals(*doc, e.totals);
        break;
    }
    if (!ok) return std::nullopt;
    return e;
}

LedgerEntry GameEntry(std::string_view type, const std::vector<TPlayerRec>& blocks,
                      const std::vector<std::string>& statuses, std::string_view logBytes) {
    LedgerEntry e;
    e.kind = EntryKind::Game;
    e.type = std::string(type);
    // The i-th block is paired with the i-th status, and a block without one gets an empty status.
    // The op, game number and time are left for the caller and AppendLine to fill in.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const TPlayerRec& b = blocks[i];
        e.results.push_back({std::string(b.Name()), i < statuses.size() ? statuses[i] : std::string(), b.Kills,
                             b.HitTotal, b.RoundsFired, b.RoundsTaken});
    }
    e.sha256 = Sha256Hex(logBytes);
    return e;
}

// Gives UTC as year-month-day, T, hours:minutes:seconds, then Z: 20 characters, which fit the
// 32-byte buffer.
std::string LedgerTime() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Ledger::Ledger(const fs::path& dir) : dir_(dir) {}

void Ledger::Append(LedgerEntry& entry) {
    // A base queued by Meet goes in first, so it comes before the entry whose change follows it.
    WriteBase();
    AppendLine(entry);
}

void Ledger::WriteBase() {
    if (!base_) return;
    // The pending base is taken out before it is written, so it is written at most once, even if
    // this call fails.
    const PendingBase pending = std::move(*base_);
    base_.reset();
    // Every caller writes before its change takes effect: the file is still the one met.
    std::optional<StatsReader> stats = StatsReader::Open(pending.statsFile);
    // A stats file that has gone since Meet leaves no base.
    if (!stats) return;
    LedgerEntry base;
    base.kind = EntryKind::Base;
    base.type = pending.type;
    // The base gets an op id of its own, so a Retract of the next entry's op leaves the base in
    // place.
    base.op = NewScratchId();
    std::unordered_set<std::string> seen;
    for (std::span<TPlayerRec> chunk = stats->Next(); !chunk.empty(); chunk = stats->Next()) {
        for (const TPlayerRec& rec : chunk) {
            // Deleted records are left out, and of a name seen twice only the first record is
            // kept, as Apply also does when it loads a base.
            if (rec.IsDeleted() || !seen.emplace(rec.Name()).second) continue;
            TPlayerRec copy;
            copy = rec;
            copy.SetName(rec.Name());
            base.totals.push_back(copy);
        }
    }
    AppendLine(base);
}

void Ledger::AppendLine(LedgerEntry& entry) {
    const fs::path file = File();
    bool created = false;
    // entry is written back to: this call fills in its game number and time for the caller.
    const UniqueFd fd = OpenForWriting(file, true, &created);
    // A torn tail is cut first, so the new line starts after a newline instead of joining a
    // partial one.
    CutTornTail(fd.Get(), file);
    // Game numbers count across both game types: the newest game line of any type sets the next
    // number, and a ledger without one starts at 1. A line whose head cannot be read is parsed in
    // full, and a line that does not parse stops the append with an error.
    if (entry.kind == EntryKind::Game) {
        std::int64_t last = 0;
        BackwardLines lines(fd.Get(), file);
        off_t start = 0;
        off_t end = 0;
        while (lines.Next(start, end)) {
            if (const auto head = HeadOf(lines.Head(start, end))) {
                if (head->kind != "game") continue;
                last = head->game;
                break;
            }
            const auto parsed = ParseEntry(lines.Read(start, end));
            if (!parsed) RaiseBadLine(file, "its line at byte " + std::to_string(start));
            if (parsed->kind != EntryKind::Game) continue;
            last = parsed->game;
            break;
        }
        entry.game = last + 1;
    }
    // A time the caller has already set is kept.
    if (entry.time.empty()) entry.time = LedgerTime();
    const std::string line = FormatEntry(entry) + '\n';

    // The line is written with pwrite at offsets counted from the old size, repeated until all of
    // it is out. A write of zero bytes is treated as a full disk.
    const off_t before = SizeOf(fd.Get(), file);
    // A failed append leaves the folder as it was: a ledger this call made goes again.
    const auto giveUp = [&] {
        if (created) RemoveQuietly(file);
        else (void)::ftruncate(fd.Get(), before);
    };
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::pwrite(fd.Get(), line.data() + done, line.size() - done, before + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            giveUp();
            if (err == ENOSPC || err == EFBIG || err == EDQUOT) RaiseDiskFull();
            RaiseFileError(err, file);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fdatasync(fd.Get()) != 0) {
        const int err = errno;
        giveUp();
        RaiseFileError(err, file);
    }
    // A new ledger's directory entry is synced too; otherwise a crash could lose the file even
    // though its data was synced.
    if (created) SyncDir(dir_);
}

void Ledger::Retract(std::string_view op) {
    const fs::path file = File();
    const UniqueFd fd = OpenForWriting(file, false);
    if (!fd.Valid()) return;
    BackwardLines lines(fd.Get(), file);
    off_t start = 0;
    off_t end = 0;
    // Only the last entry can be taken back, and only when its op matches; a torn ledger, an empty
    // one or a different op leaves the file unchanged. Trailing blank lines go with the entry,
    // since the cut is made at its start.
    if (!lines.EndsWithNewline() || !lines.Next(start, end) || OpOf(lines.Tail(start, end)) != op) return;
    // Its only entry taken back, the ledger goes as it came: the folder is as before the
    // operation, and an empty ledger says no more than none.
    if (start == 0) {
        RemoveQuietly(file);
        return;
    }
    Truncate(fd.Get(), start, file);
}

void Ledger::Replace(ScratchFile& scratch, LedgerEntry entry, std::string_view step) {
    // The steps run in this order so that a crash leaves something recovery can settle: the
    // complete scratch file is named new, the ledger entry carries the scratch id as its op, then
    // the rename happens. Recover removes a leftover new scratch file and retracts the ledger's
    // last entry when that entry's op is the file's id, so a crash before the rename undoes both.
    scratch.Name("new");
    CrashPoint((std::string(step) + ": new file written").c_str());
    entry.op = scratch.Id();
    Append(entry);
    CrashPoint((std::string(step) + ": ledger written").c_str());
    try {
        scratch.RenameOver();
    } catch (...) {
        // A failed rename leaves the old stats file in place, so the entry describing the change
        // is taken back.
        try {
            Retract(entry.op);
        } catch (...) {
            // The error of the rename is the one to report.
        }
        throw;
    }
}

// Gives the kind of the newest entry of this type, or nothing when there is no ledger or no such
// entry. A matching head with a kind not in kKindNames falls through to the full parse, which then
// raises.
std::optional<EntryKind> Ledger::LastKindOf(std::string_view type) const {
    const fs::path file = File();
    const UniqueFd fd = OpenForReading(file);
    if (!fd.Valid()) return std::nullopt;
    BackwardLines lines(fd.Get(), file);
    off_t start = 0;
    off_t end = 0;
    while (lines.Next(start, end)) {
        // The head of a line says its kind and type; only a line without one is parsed.
        if (const auto head = HeadOf(lines.Head(start, end))) {
            if (head->type != type) continue;
            const auto* kind = std::find(std::begin(kKindNames), std::end(kKindNames), head->kind);
            if (kind != std::end(kKindNames)) return static_cast<EntryKind>(kind - std::begin(kKindNames));
        }
        const auto entry = ParseEntry(lines.Read(start, end));
        if (!entry) RaiseBadLine(file, "its line at byte " + std::to_string(start));
        if (entry->type == type) return entry->kind;
    }
    return std::nullopt;
}

// Queues a base when the stats file exists but the ledger has no entry of this type, or its last
// such entry is a Remove. The next Append then records the file's current totals ahead of its own
// entry, which gives replay a starting point for totals the ledger never saw being built.
void Ledger::Meet(std::string_view type, const fs::path& statsFile) {
    // The open first: without a file there is no base to make, and no need to look back
    // through the ledger for the type.
    if (!StatsReader::Open(statsFile)) return;
    const std::optional<EntryKind> last = LastKindOf(type);
    if (last && *last != EntryKind::Remove) return;
    base_ = PendingBase{std::string(type), statsFile};
}

// Gives the exact form PutString writes a value in an entry line, quotes included. Used as the
// holding text of ReadLedgerBackward, it matches lines that hold that whole value, not a longer
// name containing it: "Bo" does not match "Bob".
std::string LedgerText(std::string_view bytes) {
    std::string out;
    PutString(out, bytes);
    return out;
}

// Visits entries newest first until visit returns false. wanted skips lines by their head alone
// and holding skips lines whose raw text lacks it, both before any parsing. A line with no
// readable head is not filtered by wanted, and any line that passes the filters but does not parse
// raises.
void ReadLedgerBackward(const fs::path& dir, const std::function<bool(const LedgerEntry&)>& visit,
                        const std::function<bool(const LedgerHead&)>& wanted, std::string_view holding) {
    const fs::path file = dir / kLedgerFile;
    const UniqueFd fd = OpenForReading(file);
    if (!fd.Valid()) return;
    BackwardLines lines(fd.Get(), file);
    off_t start = 0;
    off_t end = 0;
    while (lines.Next(start, end)) {
        if (wanted) {
            const auto head = HeadOf(lines.Head(start, end));
            if (head && !wanted(*head)) continue;
        }
        const std::string line = lines.Read(start, end);
        if (!holding.empty() && line.find(holding) == std::string::npos) continue;
        const auto entry = ParseEntry(line);
        if (!entry) RaiseBadLine(file, "its line at byte " + std::to_string(start));
        if (!visit(*entry)) return;
    }
}

void ReadLedgerForward(const fs::path& dir, const std::function<void(const LedgerEntry&)>& visit) {
    const fs::path file = dir / kLedgerFile;
    const UniqueFd fd = OpenForReading(file);
    if (!fd.Valid()) return;
    std::string buf;
    std::size_t lineNo = 0;
    // Reads in 1 MiB pieces. buf keeps the unfinished end of a line between reads, so a line of
    // any length is parsed whole.
    std::vector<char> piece(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd.Get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseFileError(errno, file);
        if (n > 0) buf.append(piece.data(), static_cast<std::size_t>(n));
        std::size_t from = 0;
        for (std::size_t nl; (nl = buf.find('\n', from)) != std::string::npos; from = nl + 1) {
            // lineNo counts blank lines too, so an error names the line as an editor numbers it.
            ++lineNo;
            const std::string_view line = std::string_view(buf).substr(from, nl - from);
            if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
            const auto entry = ParseEntry(line);
            if (!entry) RaiseBadLine(file, "line " + std::to_string(lineNo));
            visit(*entry);
        }
        buf.erase(0, from);
        // The pass over buf runs once more on the read that returns 0, then the loop stops.
        if (n == 0) break;
    }
    // A last line without its newline is still parsed, so a torn tail raises here unless it was
    // cut first.
    if (buf.find_first_not_of(" \t\r") != std::string::npos) {
        const auto entry = ParseEntry(buf);
        if (!entry) RaiseBadLine(file, "line " + std::to_string(lineNo + 1));
        visit(*entry);
    }
}

void CutTornLedgerLine(const fs::path& dir) {
    const fs::path file = dir / kLedgerFile;
    // A ledger that is no plain file is refused by whatever reads or writes it; the
    // commands that do neither (ranking, export) go on.
    struct stat st {};
    // lstat rather than stat, so a link or other non-regular ledger is left alone here.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    {
        // The check goes through a read-only descriptor first, so a whole ledger needs no write
        // access; the file is opened for writing only when there is a tail to cut.
        const UniqueFd fd = OpenForReading(file);
        if (!fd.Valid() || BackwardLines(fd.Get(), file).EndsWithNewline()) return;
    }
    const UniqueFd fd = OpenForWriting(file, false);
    if (fd.Valid()) CutTornTail(fd.Get(), file);
}

std::string LastLedgerOp(const fs::path& dir) {
    const fs::path file = dir / kLedgerFile;
    const UniqueFd fd = OpenForReading(file);
    if (!fd.Valid()) return {};
    BackwardLines lines(fd.Get(), file);
    off_t start = 0;
    off_t end = 0;
    // Gives an empty string when there is no ledger, when it is torn, or when it holds no entry;
    // otherwise gives the op of the newest non-blank line.
    if (!lines.EndsWithNewline() || !lines.Next(start, end)) return {};
    return std::string(OpOf(lines.Tail(start, end)));
}

// ---- replay -----------------------------------------------------------------------

void LedgerReplay::Forget(std::string_view name) {
    // The record stays in records_ with its name length set to 0, because index_ holds positions
    // into records_ that erasing would shift. A later game under the same name starts a new
    // record, since the name is no longer in index_.
    const auto it = index_.find(std::string(name));
    if (it == index_.end()) return;
    records_[it->second].NameLen = 0;
    index_.erase(it);
}

void LedgerReplay::Apply(const LedgerEntry& e) {
    // Entries of another type are ignored, so one replay can be fed the whole ledger.
    if (e.type != type_) return;
    switch (e.kind) {
    case EntryKind::Game:
        live_ = true;
        for (const LedgerResult& r : e.results) {
            TPlayerRec game = GameRecord(r);
            const auto it = index_.find(r.name);
            if (it == index_.end()) {
                // A name's first game becomes its record as it stands, with its derived values
                // computed; later games are added to that record through AddGame.
                DeriveMerged(game);
                index_.emplace(r.name, records_.size());
                records_.push_back(game);
                continue;
            }
            TPlayerRec& rec = records_[it->second];
            AddGame(rec, game);
            DeriveMerged(rec);
        }
        break;
    case EntryKind::Undo:
        for (const LedgerResult& r : e.results) {
            const auto it = index_.find(r.name);
            if (it == index_.end()) continue;
            TakeBack(records_[it->second], r);
            // A name whose games fall to 0 or below is forgotten; names the replay does not hold
            // are skipped.
            if (records_[it->second].GamesPlayed <= 0) Forget(r.name);
        }
        break;
    case EntryKind::Delete:
    case EntryKind::Prune:
        for (const std::string& name : e.names)
            Forget(name);
        break;
    case EntryKind::Remove:
        // Remove empties the totals and clears live_; a later Base or game sets live_ again.
        records_.clear();
        index_.clear();
        live_ = false;
        break;
    case EntryKind::Base:
        records_.clear();
        index_.clear();
        live_ = true;
        for (const TPlayerRec& rec : e.totals) {
            // A name that appears twice in a base keeps its first record.
            if (index_.emplace(std::string(rec.Name()), records_.size()).second) records_.push_back(rec);
        }
        break;
    }
}

std::vector<TPlayerRec> LedgerReplay::Records() const {
    std::vector<TPlayerRec> out;
    out.reserve(index_.size());
    for (const TPlayerRec& rec : records_) {
        if (!rec.IsDeleted()) out.push_back(rec);
    }
    return out;
}

// The pointer points into records_ and stays valid only until the next Apply that adds a record,
// which may move the vector's storage.
const TPlayerRec* LedgerReplay::Find(std::string_view name) const {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &records_[it->second];
}

void TakeBack(TPlayerRec& rec, const LedgerResult& r) {
    SubtractGame(rec, GameRecord(r));
    // Derived values are recomputed only while games remain; at zero, Apply forgets the record.
    if (rec.GamesPlayed > 0) DeriveMerged(rec);
}

} // namespace sk
