// The ledger's line format, its fingerprint, and the file's ends: a line cut short by a
// crash, an entry taken back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "store/game_folder.h"
#include "store/ledger.h"
#include "store/sha256.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::Rec;
using test::TestDir;

// Compares entries field by field so a failure names the field. Each player's four counts are
// compared as one vector, and totals are compared as raw 84-byte records.
void ExpectSame(const LedgerEntry& got, const LedgerEntry& want) {
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.game, want.game);
    // ASSERT stops the test on a size mismatch, so the loop below never indexes past the shorter
    // list.
    ASSERT_EQ(got.results.size(), want.results.size());
    for (std::size_t i = 0; i < got.results.size(); ++i) {
        const LedgerResult& g = got.results[i];
        const LedgerResult& w = want.results[i];
        EXPECT_EQ(g.name, w.name) << "result " << i;
        EXPECT_EQ(g.status, w.status) << "result " << i;
        EXPECT_EQ(std::vector<int>({g.kills, g.hit, g.fired, g.taken}),
                  std::vector<int>({w.kills, w.hit, w.fired, w.taken}))
            << "result " << i;
    }
    EXPECT_EQ(got.sha256, want.sha256);
    EXPECT_EQ(got.names, want.names);
    EXPECT_EQ(got.field, want.field);
    EXPECT_EQ(got.threshold, want.threshold);
    ASSERT_EQ(got.totals.size(), want.totals.size());
    for (std::size_t i = 0; i < got.totals.size(); ++i)
        EXPECT_EQ(test::RecordBytes(got.totals[i]), test::RecordBytes(want.totals[i])) << "total " << i;
    EXPECT_EQ(got.op, want.op);
}

// A fixed time and op let formatted lines be compared as literal strings.
LedgerEntry Entry(EntryKind kind, std::string type = "Adversarial") {
    LedgerEntry e;
    e.kind = kind;
    e.type = std::move(type);
    e.time = "2026-12-17T03:49:18Z";
    e.op = "0123456789abcdef";
    return e;
}

struct FormatCase {
    const char* what;
    LedgerEntry entry;
    std::string line;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

// One case per entry kind, each pairing an entry with the exact line FormatEntry must write.
std::vector<FormatCase> FormatCases() {
    std::vector<FormatCase> cases;
    // Every line closes with the op field and the closing brace.
    const std::string tail = R"(,"op":"0123456789abcdef"})";

    LedgerEntry game = Entry(EntryKind::Game);
    game.game = 7;
    // The second player carries both ends of the 32-bit range, written as plain decimal numbers.
    game.results = {{"Harrier", "3", 12, 47, 310, 18}, {"Vex", "1", -4, 0, 2147483647, -2147483647 - 1}};
    game.sha256 = Sha256Hex("log");
    // A game entry writes its number as id ahead of the time, then the players, then the digest.
    cases.push_back({"game", game,
                     R"({"entry":"game","type":"Adversarial","id":7,"time":"2026-12-17T03:49:18Z","players":[)"
                     R"({"name":"Harrier","status":"3","kills":12,"hit":47,"fired":310,"taken":18},)"
                     R"({"name":"Vex","status":"1","kills":-4,"hit":0,"fired":2147483647,"taken":-2147483648}],)"
                     R"("sha256":")" + game.sha256 + "\"" + tail});

    // Empty name and status strings must still be written as "" and read back, not dropped.
    LedgerEntry empty = Entry(EntryKind::Game, "Cooperative");
    empty.game = 1;
    empty.results = {{"", "", 0, 0, 0, 0}}; // a block without name or status value
    empty.sha256 = Sha256Hex("");
    cases.push_back({"game with empty values", empty,
                     R"({"entry":"game","type":"Cooperative","id":1,"time":"2026-12-17T03:49:18Z","players":[)"
                     R"({"name":"","status":"","kills":0,"hit":0,"fired":0,"taken":0}],"sha256":")" +
                         empty.sha256 + "\"" + tail});

    LedgerEntry del = Entry(EntryKind::Delete);
    del.names = {"Ace"};
    // A delete entry writes its single name as a plain "name" field, not an array.
    cases.push_back({"delete", del,
                     R"({"entry":"delete","type":"Adversarial","time":"2026-12-17T03:49:18Z","name":"Ace")" + tail});

    LedgerEntry prune = Entry(EntryKind::Prune, "Cooperative");
    prune.field = "skill";
    // The threshold is kept as the text given, leading blanks and $ included, not as a number.
    prune.threshold = "  $FF";
    prune.names = {"Mole", "Kestrel"};
    cases.push_back({"prune", prune,
                     R"({"entry":"prune","type":"Cooperative","time":"2026-12-17T03:49:18Z","field":"skill",)"
                     R"("threshold":"  $FF","names":["Mole","Kestrel"])" + tail});

    LedgerEntry pruneNone = Entry(EntryKind::Prune);
    pruneNone.field = "games";
    pruneNone.threshold = "1";
    // A prune without names still writes an empty array.
    cases.push_back({"prune without names", pruneNone,
                     R"({"entry":"prune","type":"Adversarial","time":"2026-12-17T03:49:18Z","field":"games",)"
                     R"("threshold":"1","names":[])" + tail});

    // A remove entry carries nothing beyond kind, type, time and op.
    cases.push_back({"remove", Entry(EntryKind::Remove),
                     R"({"entry":"remove","type":"Adversarial","time":"2026-12-17T03:49:18Z")" + tail});

    LedgerEntry undo = Entry(EntryKind::Undo);
    undo.game = 3;
    undo.results = {{"Nova", "2", 1, 5, 12, 1}};
    undo.names = {"Vex"};
    // An undo names its game as "game" rather than id, and writes the entry's names as "passed".
    cases.push_back({"undo", undo,
                     R"({"entry":"undo","type":"Adversarial","game":3,"time":"2026-12-17T03:49:18Z","players":[)"
                     R"({"name":"Nova","status":"2","kills":1,"hit":5,"fired":12,"taken":1}],"passed":["Vex"])" +
                         tail});

    LedgerEntry base = Entry(EntryKind::Base);
    // A base entry writes whole totals records, nine fields per player and no status.
    base.totals = {Rec("Ace", 42, 6, 7, 257, 110, 55, 36, 636), Rec("Zed", -1, 0, -1, 0, 0, 0, -5, -2147483647 - 1)};
    cases.push_back({"base", base,
                     R"({"entry":"base","type":"Adversarial","time":"2026-12-17T03:49:18Z","players":[)"
                     R"({"name":"Ace","kills":42,"deaths":6,"games":7,"hit":257,"fired":110,"taken":55,"average":36,"skill":636},)"
                     R"({"name":"Zed","kills":-1,"deaths":0,"games":-1,"hit":0,"fired":0,"taken":0,"average":-5,"skill":-2147483648}])" +
                         tail});
    return cases;
}

class LedgerFormat : public testing::TestWithParam<FormatCase> {};

// Checks both directions: the entry must format to the exact line, and that line must parse back
// to an equal entry.
TEST_P(LedgerFormat, WritesTheLineAndReadsItBack) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatEntry(c.entry), c.line);
    const auto parsed = ParseEntry(c.line);
    ASSERT_TRUE(parsed);
    ExpectSame(*parsed, c.entry);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LedgerFormat, testing::ValuesIn(FormatCases()));

TEST(LedgerFormat, EveryByteOfANameComesBackAsItWas) {
    // All 256 byte values, in names of at most 50 bytes.
    std::vector<std::string> names;
    // Walking bytes 0 to 255 and starting a new name every 50 gives six names: five of 50 bytes
    // and one of 6 (bytes 250 to 255). All fit the 50-byte name limit.
    for (int b = 0; b < 256; ++b) {
        if (b % 50 == 0) names.emplace_back();
        names.back() += static_cast<char>(b);
    }
    LedgerEntry game = Entry(EntryKind::Game);
    game.game = 1;
    LedgerEntry base = Entry(EntryKind::Base);
    for (const std::string& name : names) {
        // The status takes the first three bytes of each name, so it carries odd bytes too.
        game.results.push_back({name, name.substr(0, 3), 1, 2, 3, 4});
        base.totals.push_back(Rec(name, 1, 2, 3));
    }
    LedgerEntry prune = Entry(EntryKind::Prune);
    prune.field = "games";
    // names[2] holds bytes 100 to 149, so the threshold carries DEL and part of the C1 range.
    prune.threshold = names[2];
    prune.names = names;

    // The same checks run for a game, a base and a prune, so every string field is covered.
    for (const LedgerEntry& entry : {game, base, prune}) {
        const std::string line = FormatEntry(entry);
        // One line of UTF-8: control bytes, DEL and the C1 range escaped, the rest of
        // the upper half as two-byte sequences.
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            ASSERT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << i;
            if (c >= 0x80) {
                // Code points 0x80 to 0xFF encode to a lead byte of C2 or C3 followed by one
                // continuation byte, so no other high byte may appear.
                ASSERT_TRUE(c == 0xC2 || c == 0xC3) << "byte " << i;
                ASSERT_LT(i + 1, line.size());
                ++i;
                // A continuation byte has 10 as its top two bits.
                ASSERT_EQ(static_cast<unsigned char>(line[i]) & 0xC0, 0x80) << "byte " << i;
            }
        }
        // Escapes use lowercase hex, and both ends of the control, DEL and C1 ranges must appear
        // escaped. 0xA0 and 0xFF must appear as raw two-byte sequences.
        for (const char* piece : {R"(\u0000)", R"(\u001f)", R"(\u007f)", R"(\u0080)", R"(\u009f)", R"(\")",
                                  R"(\\)", "\xC2\xA0", "\xC3\xBF"})
            EXPECT_NE(line.find(piece), std::string::npos) << piece;

        const auto parsed = ParseEntry(line);
        ASSERT_TRUE(parsed) << line;
        ExpectSame(*parsed, entry);
    }
}

TEST(LedgerFormat, RefusesWhatIsNoEntry) {
    const std::string op = R"(,"op":"0123456789abcdef"})";
    const std::string head = R"({"entry":"delete","type":"Adversarial","time":"2026-12-17T03:49:18Z",)";
    const std::string gameHead = R"({"entry":"game","type":"Adversarial","id":1,"time":"t","players":[)";
    const std::string player = R"({"name":"A","status":"1","kills":1,"hit":1,"fired":1,"taken":1})";
    const std::string good = head + R"("name":"Ace")" + op;
    // Both baselines must parse, so each refusal below comes from the one thing its case changes.
    ASSERT_TRUE(ParseEntry(good));
    ASSERT_TRUE(ParseEntry(gameHead + player + R"(],"sha256":"x")" + op));

    // The cases cover lines that are not exactly one JSON object and lines missing a required
    // field. Others use a wrong type, a number outside 32 bits or with a fraction, a name over 50
    // bytes, or an empty name in a base. The rest hold strings that are not Latin-1 as one- or
    // two-byte UTF-8, or that break JSON string rules.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"empty", ""},
        {"empty object", "{}"},
        {"not an object", "[]"},
        {"not JSON", "entry=delete"},
        {"cut short", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"two objects", good + good},
        {"unknown kind", R"({"entry":"merge","type":"Adversarial","time":"t")" + op},
        {"without op", head + R"("name":"Ace"})"},
        {"without time", R"({"entry":"remove","type":"Adversarial")" + op},
        {"without type", R"({"entry":"remove","time":"t")" + op},
        {"delete without name", head.substr(0, head.size() - 1) + op},
        {"name as number", head + R"("name":5)" + op},
        {"game without sha256", gameHead + player + "]" + op},
        {"kills as text", gameHead + R"({"name":"A","status":"1","kills":"1","hit":1,"fired":1,"taken":1}],"sha256":"x")" + op},
        {"kills beyond 32 bits", gameHead + R"({"name":"A","status":"1","kills":2147483648,"hit":1,"fired":1,"taken":1}],"sha256":"x")" + op},
        {"fraction", gameHead + R"({"name":"A","status":"1","kills":1.5,"hit":1,"fired":1,"taken":1}],"sha256":"x")" + op},
        {"player without taken", gameHead + R"({"name":"A","status":"1","kills":1,"hit":1,"fired":1}],"sha256":"x")" + op},
        {"name of 51 bytes", gameHead + R"({"name":")" + std::string(51, 'n') + R"(","status":"1","kills":1,"hit":1,"fired":1,"taken":1}],"sha256":"x")" + op},
        {"base without name", R"({"entry":"base","type":"Adversarial","time":"t","players":[{"name":"","kills":0,"deaths":0,"games":1,"hit":0,"fired":0,"taken":0,"average":0,"skill":0}])" + op},
        {"character beyond Latin-1", head + R"("name":"\u0100")" + op},
        {"three-byte UTF-8", head + "\"name\":\"\xE2\x82\xAC\"" + op},
        {"overlong UTF-8", head + "\"name\":\"\xC1\x81\"" + op},
        {"lone continuation byte", head + "\"name\":\"\x81\"" + op},
        {"raw control byte", head + "\"name\":\"A\x01\"" + op},
        {"unknown escape", head + R"("name":"\x41")" + op},
        {"short \\u escape", head + R"("name":"\u00")" + op},
        {"unterminated string", head + R"("name":"Ace)"},
    };
    // Each line must be refused; the label names the case on failure.
    for (const auto& [what, line] : bad) EXPECT_FALSE(ParseEntry(line)) << what;
}

// Checks the digests of the empty input, a three-byte input, a 56-byte input and a million bytes.
// The 56 bytes leave no room for the padding and length in one 64-byte block, so that input needs
// a second block.
TEST(Sha256, StandardVectors) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256Hex(std::string(1'000'000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// ---- the file's ends -------------------------------------------------------------

class LedgerFile : public testing::Test {
protected:
    // Each Append goes through a fresh Ledger on the folder, so nothing carries over in memory
    // between appends. The entry returned is the one Ledger::Append received, so its game number
    // is the one assigned on the way in.
    LedgerEntry Append(LedgerEntry entry, const std::string& op) {
        entry.op = op;
        Ledger(dir.Path()).Append(entry);
        return entry;
    }
    static LedgerEntry Game(const std::string& name) {
        LedgerEntry e = Entry(EntryKind::Game);
        e.results = {{name, "1", 1, 2, 3, 4}};
        return e;
    }
    // A prune of many long names: one line longer than the pieces the file is read back in.
    static LedgerEntry LongPrune() {
        LedgerEntry e = Entry(EntryKind::Prune);
        e.field = "games";
        e.threshold = "1";
        // 3000 names of 41 to 44 bytes make a single line well over 100,000 bytes.
        for (int i = 0; i < 3000; ++i) e.names.push_back(std::string(40, 'p') + std::to_string(i));
        return e;
    }
    std::vector<LedgerEntry> Forward() const {
        std::vector<LedgerEntry> all;
        // Collects every entry the forward reader yields, in file order.
        ReadLedgerForward(dir.Path(), [&](const LedgerEntry& e) { all.push_back(e); });
        return all;
    }
    std::vector<std::string> Ops() const {
        std::vector<std::string> ops;
        for (const LedgerEntry& e : Forward()) ops.push_back(e.op);
        return ops;
    }
    // Rewrites the whole file with extra bytes at its end, so it ends as if a write had stopped
    // partway.
    void AppendRaw(const std::string& bytes) const { dir.Write(std::string(kLedgerFile), dir.Read(std::string(kLedgerFile)) + bytes); }

    TestDir dir;
};

TEST_F(LedgerFile, RecoveryCutsALineLeftWithoutItsNewlineAndTheNextEntryFollowsCleanly) {
    // Runs once with short lines and once with a long prune line both before and inside the cut,
    // so recovery must find the last newline beyond a single read piece.
    for (const bool longLine : {false, true}) {
        SCOPED_TRACE(longLine ? "a line longer than one read" : "a short line");
        // Each pass starts with no ledger.
        std::filesystem::remove(dir / std::string(kLedgerFile));
        Append(Game("Ace"), "aaaaaaaaaaaaaaaa");
        if (longLine) Append(LongPrune(), "pppppppppppppppp");
        Append(Game("Bob"), "bbbbbbbbbbbbbbbb");
        const std::string whole = dir.Read(std::string(kLedgerFile));

        // The third game, cut short while being written (and a long line before the cut).
        LedgerEntry torn = longLine ? LongPrune() : Game("Cy");
        torn.game = 3;
        torn.op = "cccccccccccccccc";
        const std::string tornLine = FormatEntry(torn);
        // Dropping the last five bytes also drops the newline, which leaves an unterminated line.
        AppendRaw(tornLine.substr(0, tornLine.size() - 5));
        RecoverInterrupted(dir.Path());
        // Recovery cuts back to just after the last newline, which restores the file exactly.
        EXPECT_EQ(dir.Read(std::string(kLedgerFile)), whole);

        const LedgerEntry next = Append(Game("Dee"), "dddddddddddddddd");
        // Ace took 1 and Bob 2, the prune takes no number, and the cut game left none, so Dee gets
        // 3.
        EXPECT_EQ(next.game, 3); // the cut game never happened
        const auto all = Forward();
        ASSERT_EQ(all.size(), longLine ? 4u : 3u);
        EXPECT_EQ(all.back().results[0].name, "Dee");
        // Each entry is one formatted line ending in a newline, placed right after the restored
        // bytes.
        EXPECT_EQ(dir.Read(std::string(kLedgerFile)), whole + FormatEntry(all.back()) + "\n");
    }
}

TEST_F(LedgerFile, ALedgerOfOneTornLineIsEmptiedAndAppendCutsTooWithoutRecovery) {
    // The ledger is nothing but a line without a newline.
    dir.Write(std::string(kLedgerFile), R"({"entry":"game","type":"Adversarial","id":1,"ti)");
    RecoverInterrupted(dir.Path());
    // The file is emptied but kept, not removed.
    EXPECT_EQ(dir.Read(std::string(kLedgerFile)), "");

    Append(Game("Ace"), "aaaaaaaaaaaaaaaa");
    // Adds a torn piece after a whole line, this time with no recovery call.
    AppendRaw(R"({"entry":"game","type":"Adver)");
    // Append cuts the torn piece itself before writing, so Bob takes number 2 and the forward read
    // sees exactly two entries.
    EXPECT_EQ(Append(Game("Bob"), "bbbbbbbbbbbbbbbb").game, 2);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb"}));
}

// Blank lines are passed over by the readers; a blank piece after the last newline is
// still a torn line, and the entry before it is whole.
TEST_F(LedgerFile, ATornTailOfBlanksIsCutAloneNotWithTheEntryBeforeIt) {
    Append(Game("Ace"), "aaaaaaaaaaaaaaaa");
    const std::string whole = dir.Read(std::string(kLedgerFile));
    // Each tail is whitespace after the last newline. For "\n  " the newline ends a blank line,
    // and only the two blanks after it form the torn piece.
    for (const char* tail : {" ", "\r", " \t ", "\n  "}) {
        dir.Write(std::string(kLedgerFile), whole + tail);
        RecoverInterrupted(dir.Path());
        // Only the prefix is compared, since the blank line left by "\n  " may stay; the readers
        // pass it over.
        EXPECT_EQ(dir.Read(std::string(kLedgerFile)).substr(0, whole.size()), whole) << testing::PrintToString(tail);
        EXPECT_EQ(Ops(), std::vector<std::string>{"aaaaaaaaaaaaaaaa"}) << testing::PrintToString(tail);
    }
    dir.Write(std::string(kLedgerFile), whole + "  ");
    // Append cuts a blank torn tail as well, without a recovery call.
    EXPECT_EQ(Append(Game("Bob"), "bbbbbbbbbbbbbbbb").game, 2);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb"}));
}

TEST_F(LedgerFile, RetractTakesBackOnlyTheLastLineAndOnlyForItsOperation) {
    Append(Game("Ace"), "aaaaaaaaaaaaaaaa");
    Append(Game("Bob"), "bbbbbbbbbbbbbbbb");
    // The prune shares Bob's op, so one operation owns the last two lines.
    Append(LongPrune(), "bbbbbbbbbbbbbbbb");
    Ledger ledger(dir.Path());

    // Retract looks only at the last line, whose op is bbbb, so nothing goes.
    ledger.Retract("aaaaaaaaaaaaaaaa"); // not the last line's operation
    EXPECT_EQ(Ops().size(), 3u);
    // Removes only the prune line; Bob's line, with the same op, stays until the next call.
    ledger.Retract("bbbbbbbbbbbbbbbb");
    EXPECT_EQ(Ops(), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb"}));
    ledger.Retract("bbbbbbbbbbbbbbbb");
    ledger.Retract("aaaaaaaaaaaaaaaa");
    EXPECT_FALSE(dir.Exists(std::string(kLedgerFile))); // its only entry gone, the ledger goes as it came
    dir.Write(std::string(kLedgerFile), "");
    ledger.Retract("aaaaaaaaaaaaaaaa"); // an empty ledger, and none at all
    EXPECT_EQ(dir.Read(std::string(kLedgerFile)), "");
    std::filesystem::remove(dir / std::string(kLedgerFile));
    ledger.Retract("aaaaaaaaaaaaaaaa");
    // Retract on a missing ledger must not create one.
    EXPECT_FALSE(dir.Exists(std::string(kLedgerFile)));

    // A last line cut short is no entry of anybody's: recovery's to cut, not Retract's.
    Append(Game("Ace"), "aaaaaaaaaaaaaaaa");
    const std::string line = dir.Read(std::string(kLedgerFile));
    // The copy lacks only its newline, so it would parse as a whole entry with op aaaa. As the
    // last piece without a newline, though, it counts as torn.
    dir.Write(std::string(kLedgerFile), line + line.substr(0, line.size() - 1));
    ledger.Retract("aaaaaaaaaaaaaaaa");
    // Retract leaves the file byte for byte, torn piece included.
    EXPECT_EQ(dir.Read(std::string(kLedgerFile)), line + line.substr(0, line.size() - 1));
}

} // namespace
} // namespace sk
