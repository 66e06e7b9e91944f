// The ledger against the stats files it describes: a random history checked at every
// step, taking a game back, writing a lost stats file anew, and a folder from before the
// ledger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "intake/poll.h"
#include "maintenance/delete_player.h"
#include "maintenance/ledger_commands.h"
#include "maintenance/prune_players.h"
#include "maintenance/remove_stats_file.h"
#include "ranking/rank_players.h"
#include "store/error.h"
#include "store/game_type.h"
#include "store/ledger.h"
#include "store/sha256.h"
#include "support/errors.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::GameResult;
using test::Rec;
using test::TestDir;

// The two game type names as std::string, for joining into messages and comparing with ledger
// fields.
const std::string kAdv(kAdversarial);
const std::string kCoop(kCooperative);

// Only the two known types are passed here, so the lookup's result is dereferenced directly.
std::string StatsOf(const std::string& type) { return std::string(*StatsFileOf(type)); }

// A name as a test message shows it: every byte outside printable ASCII as \xNN.
std::string Shown(std::string_view name) {
    // Builds the shown form byte by byte: a tab shows as \x09 and "\xA0\xE9\xFF" as \xa0\xe9\xff,
    // so odd names stay on one readable line.
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char buf[8];
            // Four characters and the terminator fit in buf.
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// The first record of each name, as verify and rebuild see a stats file.
std::map<std::string, TPlayerRec> Named(const TestDir& dir, const std::string& file) {
    // Deleted records are skipped, and emplace leaves an existing key alone, so a later record
    // with a repeated name is ignored.
    std::map<std::string, TPlayerRec> named;
    for (const TPlayerRec& rec : dir.ReadRecords(file)) {
        if (!rec.IsDeleted()) named.emplace(std::string(rec.Name()), rec);
    }
    return named;
}

std::string Fields(const TPlayerRec& r) {
    // All counted fields in one line, so two records compare as strings and a mismatch shows every
    // value.
    std::ostringstream s;
    s << "kills " << r.Kills << " deaths " << r.Deaths << " games " << r.GamesPlayed << " hit " << r.HitTotal
      << " fired " << r.RoundsFired << " taken " << r.RoundsTaken << " average " << r.HitAverage << " skill "
      << r.SkillPoints;
    return s.str();
}

// Every named player's record, all fields, compared by name.
void ExpectSameNamed(const std::map<std::string, TPlayerRec>& got, const std::map<std::string, TPlayerRec>& want) {
    // The union of both maps' names makes a player present on only one side show as "none" against
    // the other side's fields.
    std::set<std::string> names;
    for (const auto& [name, rec] : got) names.insert(name);
    for (const auto& [name, rec] : want) names.insert(name);
    for (const std::string& name : names) {
        const auto g = got.find(name);
        const auto w = want.find(name);
        EXPECT_EQ(g == got.end() ? "none" : Fields(g->second), w == want.end() ? "none" : Fields(w->second))
            << Shown(name);
    }
}

std::string Differences(const VerifyResult& v) {
    // A readable account of what verify found, used only in failure messages.
    std::string out = v.partialRecord ? "partial record; " : "";
    for (const PlayerDifference& d : v.differences)
        out += Shown(d.name) + ": file " + (d.file ? Fields(*d.file) : "none") + ", ledger " +
               (d.ledger ? Fields(*d.ledger) : "none") + "; ";
    return out;
}

// Both types are verified each time, so a step on one type that disturbs the other's file or
// history is caught too.
void ExpectVerifies(const TestDir& dir) {
    for (const std::string& type : {kAdv, kCoop}) {
        const VerifyResult v = VerifyStats(dir.Path(), type);
        EXPECT_TRUE(v.Agree()) << type << ": " << Differences(v);
    }
}

// One game through the poll; returns the id the ledger gave it.
std::int64_t Poll(const TestDir& dir, const std::string& type, const std::vector<GameResult>& players) {
    // The log goes into the folder Read_Results reads from, replacing any earlier one.
    const std::string log = test::ResultsLogText(type, players);
    dir.Write(std::string(kResultsLog), log);
    const PollResult r = Read_Results(dir.Path());
    EXPECT_TRUE(r.logRead);
    EXPECT_EQ(r.players, static_cast<int>(players.size()));
    std::optional<LedgerEntry> last;
    // Returning false stops the backward read at the newest entry, which must be the game this
    // poll just wrote.
    ReadLedgerBackward(dir.Path(), [&](const LedgerEntry& e) {
        last = e;
        return false;
    });
    if (!last || last->kind != EntryKind::Game) {
        ADD_FAILURE() << "no game entry";
        return 0;
    }
    // The entry holds the game as the log gave it, in log order.
    EXPECT_EQ(last->type, type);
    // The entry's hash covers the exact log text written, so it can be recomputed here.
    EXPECT_EQ(last->sha256, Sha256Hex(log));
    EXPECT_EQ(last->results.size(), players.size());
    for (std::size_t i = 0; i < std::min(players.size(), last->results.size()); ++i) {
        const LedgerResult& got = last->results[i];
        const GameResult& want = players[i];
        // Names longer than kNameMax are stored cut to it.
        EXPECT_EQ(got.name, want.name.substr(0, kNameMax));
        EXPECT_EQ(got.status, want.status);
        // The numbers are compared as text against what went into the log, which holds because the
        // log values are plain decimal with no padding or sign other than a minus.
        EXPECT_EQ(std::to_string(got.kills) + " " + std::to_string(got.hit) + " " + std::to_string(got.fired) + " " +
                      std::to_string(got.taken),
                  want.kills + " " + want.hits + " " + want.fired + " " + want.taken);
    }
    return last->game;
}

// Names that repeat, differ only in case, and hold bytes of every kind a log can carry
// (a CR would end the line, a Ctrl-Z the log).
const std::vector<std::string>& NamePool() {
    // The long last name is cut to kNameMax wherever it is stored or compared.
    static const std::vector<std::string> pool = {
        "Harrier", "Vex", "Ace", "ace", "Nova", "Quill",
        "Tab\tName", "Lf\nName", "Quote\"Back\\", std::string("\x01\x7F\x80\x9F", 4), "\xA0\xE9\xFF",
        std::string(50, 'L') + "ong beyond fifty",
    };
    return pool;
}

// A random game of one to four players from the pool (now and then one twice).
std::vector<GameResult> RandomGame(std::mt19937& rng) {
    // pick(n) lies in 0..n-1, so a game has 1 to 4 players, statuses 0 to 3, kills -2 to 22 and
    // hits 0 to 100.
    const auto pick = [&](std::uint32_t n) { return rng() % n; };
    std::vector<GameResult> players(1 + pick(4));
    for (GameResult& p : players) {
        p.status = std::to_string(pick(4));
        // Names are drawn with replacement, so one game can hold the same player twice.
        p.name = NamePool()[pick(static_cast<std::uint32_t>(NamePool().size()))];
        p.kills = std::to_string(static_cast<int>(pick(25)) - 2);
        p.hits = std::to_string(pick(101));
        p.fired = std::to_string(pick(500));
        p.taken = std::to_string(pick(120));
    }
    return players;
}

// A history of polls of both types, deletions, prunings, rankings, removals and undos,
// the same for the same seed. `after` runs after every step with what it did.
class RandomHistory {
public:
    // The folder is held by reference and must outlive the history.
    RandomHistory(const TestDir& dir, std::uint32_t seed) : dir_(dir), rng_(seed) {}

    std::string Step() {
        // The type and then the action come from the one generator, and every random argument
        // below does too, so a seed fixes the whole run.
        const std::string type = rng_() % 2 ? kAdv : kCoop;
        const fs::path stats = dir_ / StatsOf(type);
        const auto action = rng_() % 100;
        // Of each 100: 0–44 poll, 45–54 delete, 55–64 prune, 65–74 rank, 75–96 undo and 97–99
        // remove the stats file.
        if (action < 45) {
            // games_ gathers ids of both types; an undo works from the id alone.
            const std::int64_t id = Poll(dir_, type, RandomGame(rng_));
            games_.push_back(id);
            return "poll " + type + ": game " + std::to_string(id);
        }
        if (action < 55) {
            // Cut to kNameMax so the long pool name matches its stored form.
            const std::string name = NamePool()[rng_() % NamePool().size()].substr(0, kNameMax);
            const auto n = Delete_Player(stats, name);
            return "delete " + type + " " + Shown(name) + ": " + (n ? std::to_string(*n) : "no file");
        }
        if (action < 65) {
            // Fixed thresholds for both fields, one written in the $ form, drawn at random.
            static const std::vector<std::pair<PruneBy, std::string>> thresholds = {
                {PruneBy::GamesPlayed, "1"}, {PruneBy::GamesPlayed, "2"}, {PruneBy::SkillPoints, "0"},
                {PruneBy::SkillPoints, "$64"}, {PruneBy::SkillPoints, "250"}};
            const auto& [by, text] = thresholds[rng_() % thresholds.size()];
            const PruneResult r = Prune_Players(stats, by, text, NoProgress());
            return "prune " + type + (by == PruneBy::GamesPlayed ? " games " : " skill ") + text + ": kept " +
                   std::to_string(r.kept) + " of " + std::to_string(r.examined);
        }
        if (action < 75) {
            // RankInPlace gives nothing when the type has no stats file.
            const auto ranked = RankInPlace(stats, NoProgress());
            return "rank " + type + ": " + (ranked ? std::to_string(ranked->count) : "no file");
        }
        if (action < 97) {
            if (games_.empty()) return "no game to undo";
            // An id is drawn whether or not it was undone before; undone_ decides which branch
            // runs.
            const std::int64_t id = games_[rng_() % games_.size()];
            const std::string what = "undo " + std::to_string(id);
            // insert returns false when the id is already in the set, that is when this game was
            // undone before.
            if (!undone_.insert(id).second) {
                // A second time: refused, and nothing changes.
                const std::string ledger = dir_.Read(std::string(kLedgerFile));
                const std::string adv = dir_.Read(StatsOf(kAdv));
                const std::string coop = dir_.Read(StatsOf(kCoop));
                EXPECT_NE(ErrorOf([&] { UndoGame(dir_.Path(), id); }), "") << what;
                EXPECT_EQ(dir_.Read(std::string(kLedgerFile)), ledger) << what;
                EXPECT_EQ(dir_.Read(StatsOf(kAdv)), adv) << what;
                EXPECT_EQ(dir_.Read(StatsOf(kCoop)), coop) << what;
                return what + " again: refused";
            }
            // The result names the game's type and the players taken back or passed over.
            const UndoResult r = UndoGame(dir_.Path(), id);
            return what + " (" + r.type + "): " + std::to_string(r.takenBack.size()) + " taken back, " +
                   std::to_string(r.passedOver.size()) + " passed over";
        }
        // Later steps must cope with a history that holds a removal of this type's file.
        Delete_Stats_File(stats);
        return "remove " + type;
    }

private:
    const TestDir& dir_;
    // std::mt19937 gives the same sequence for the same seed on every platform.
    std::mt19937 rng_;
    // Ids of every polled game, of both types, in poll order.
    std::vector<std::int64_t> games_;
    // Ids already undone, telling a first undo from a refused second one.
    std::set<std::int64_t> undone_;
};

TEST(LedgerHistory, VerifyAgreesAfterEveryStepOfARandomHistory) {
    TestDir dir;
    // A fixed seed makes the 400 steps the same on every run.
    RandomHistory history(dir, 20261217);
    std::string steps;
    for (int step = 1; step <= 400; ++step) {
        const std::string what = history.Step();
        steps += std::to_string(step) + ": " + what + "\n";
        ExpectVerifies(dir);
        // The test stops at the first failing step and prints every step so far, so the history
        // leading to it can be followed.
        if (testing::Test::HasFailure()) FAIL() << "after the steps\n" << steps;
    }

    // One player's history is the whole history's games of that player, with that
    // player's results alone, however the name is written in the ledger.
    for (const std::string& type : {kAdv, kCoop}) {
        // Last 0 and no name ask for every game of the type, newest first, undone ones included.
        const auto all = GameHistory(dir.Path(), type, 0, std::nullopt);
        ASSERT_GT(all.size(), 20u);
        // Game ids must strictly fall down the list.
        for (std::size_t i = 1; i < all.size(); ++i) ASSERT_GT(all[i - 1].game.game, all[i].game.game);
        for (const std::string& pooled : NamePool()) {
            const std::string name = pooled.substr(0, kNameMax);
            std::vector<std::string> want;
            for (const HistoryGame& g : all) {
                // The expected line lists the player's kills in each game and marks undone ones; a
                // game without that player ends in ':' and is left out.
                std::string line = std::to_string(g.game.game) + (g.undone ? " undone:" : ":");
                for (const LedgerResult& r : g.game.results) {
                    if (r.name == name) line += " " + std::to_string(r.kills);
                }
                if (line.back() != ':') want.push_back(line);
            }
            // Last 0 asks for all of the player's games, last 2 for the newest two of them.
            for (const std::size_t last : {std::size_t{0}, std::size_t{2}}) {
                std::vector<std::string> got;
                for (const HistoryGame& g : GameHistory(dir.Path(), type, last, name)) {
                    std::string line = std::to_string(g.game.game) + (g.undone ? " undone:" : ":");
                    for (const LedgerResult& r : g.game.results) {
                        // With a name given, every result in a returned game belongs to that
                        // player alone, so a doubled player gives two kills figures.
                        EXPECT_EQ(r.name, name);
                        line += " " + std::to_string(r.kills);
                    }
                    got.push_back(line);
                }
                // The list is newest first, so last 2 expects just its first two lines.
                const auto wantLast = last == 0 || want.size() <= last
                                          ? want
                                          : std::vector<std::string>(want.begin(), want.begin() + 2);
                EXPECT_EQ(got, wantLast) << type << " " << Shown(name) << " last " << last;
            }
        }
    }
}

// ---- undo -------------------------------------------------------------------------

struct UndoCase {
    // A game id; a fresh folder hands them out from 1 in poll order.
    std::int64_t game;
    std::string only; // a player who played in that game alone
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << "game " << c.game; }

class UndoGameCase : public testing::TestWithParam<UndoCase> {
protected:
    // Eight games of both types: a player only in game 3, one twice in game 4, one only in
    // game 7; Nova first plays in game 4. Figures at random, the same each run.
    static std::vector<std::pair<std::string, std::vector<GameResult>>> Games() {
        // Seed 7 fixes the figures, so both folders below get the same games.
        std::mt19937 rng(7);
        const std::vector<std::pair<std::string, std::vector<std::string>>> rosters = {
            {kAdv, {"Harrier", "Vex", "Ace"}},           {kCoop, {"Vex", "Mole"}},
            {kAdv, {"Ace", "Solo", "Harrier"}},          {kAdv, {"Vex", "Nova", "Vex"}},
            {kAdv, {"Harrier", "Ace", "Nova", "Q\"\\"}}, {kCoop, {"Mole", "Kestrel"}},
            {kAdv, {"Ace", "Lf\nName", "Q\"\\"}},        {kAdv, {"Vex", "Harrier"}}};
        std::vector<std::pair<std::string, std::vector<GameResult>>> games;
        for (const auto& [type, names] : rosters) {
            std::vector<GameResult> players;
            for (const std::string& name : names) {
                // GameResult takes status, name, kills, hits, fired and taken, in that order.
                players.push_back({std::to_string(rng() % 4), name, std::to_string(rng() % 30),
                                   std::to_string(rng() % 101), std::to_string(rng() % 400),
                                   std::to_string(rng() % 90)});
            }
            games.emplace_back(type, players);
        }
        return games;
    }
};

TEST_P(UndoGameCase, EqualsMergingEveryGameButThatOne) {
    const UndoCase& c = GetParam();
    const auto games = Games();
    // undone gets all eight games and then the undo, while without never gets that game; their
    // stats must end up the same.
    TestDir undone;
    TestDir without;
    for (std::size_t i = 0; i < games.size(); ++i) {
        // In a fresh folder the ids run 1 to 8.
        ASSERT_EQ(Poll(undone, games[i].first, games[i].second), static_cast<std::int64_t>(i + 1));
        if (static_cast<std::int64_t>(i + 1) != c.game) Poll(without, games[i].first, games[i].second);
    }
    const std::string type = games[static_cast<std::size_t>(c.game - 1)].first;

    const UndoResult r = UndoGame(undone.Path(), c.game);
    EXPECT_EQ(r.type, type);
    // Every stats file is still in place, so no player is passed over.
    EXPECT_TRUE(r.passedOver.empty());
    for (const std::string& file : {StatsOf(kAdv), StatsOf(kCoop)}) {
        SCOPED_TRACE(file);
        // Named sees only named records, so a player left without games, a deleted record in one
        // folder and absent in the other, is no difference.
        ExpectSameNamed(Named(undone, file), Named(without, file));
    }
    ExpectVerifies(undone);

    if (!c.only.empty()) {
        // Left without games: a deleted record, as Delete Player makes one, where it stood.
        int found = 0;
        for (const TPlayerRec& rec : undone.ReadRecords(StatsOf(type))) {
            // The name is matched on the raw characters, since a deleted record's length is 0 but
            // its old characters stay.
            if (!rec.IsDeleted() || std::string_view(rec.NameChars, c.only.size()) != c.only) continue;
            ++found;
            // Only RoundsFired and RoundsTaken are carried from the old figures; all else is as
            // Delete Player leaves it, with one game.
            EXPECT_EQ(Fields(rec), Fields(Rec("", 0, 0, 1, 0, rec.RoundsFired, rec.RoundsTaken)));
        }
        EXPECT_EQ(found, 1);
    }
    // The same game cannot be undone twice.
    EXPECT_NE(ErrorOf([&] { UndoGame(undone.Path(), c.game); }), "");
}

// Games 3 and 7 leave a player with no games, game 4 takes back a doubled player, and 1, 2 and 8
// cover the first game, a Cooperative one and the last.
INSTANTIATE_TEST_SUITE_P(Games, UndoGameCase,
                         testing::Values(UndoCase{1, ""}, UndoCase{2, ""}, UndoCase{3, "Solo"}, UndoCase{4, ""},
                                         UndoCase{7, "Lf\nName"}, UndoCase{8, ""}));

TEST(UndoGame, AGameTheLedgerDoesNotHoldIsRefused) {
    TestDir dir;
    Poll(dir, kAdv, {{"1", "Ace", "1", "1", "1", "1"}});
    // The stats file and ledger together, to show the refusals change neither.
    const std::string before = dir.Read("stats.log") + dir.Read(std::string(kLedgerFile));
    // 0 and -1 are never given out, and 2 was never polled.
    for (const std::int64_t id : {0, 2, -1}) EXPECT_NE(ErrorOf([&] { UndoGame(dir.Path(), id); }), "") << id;
    EXPECT_EQ(dir.Read("stats.log") + dir.Read(std::string(kLedgerFile)), before);
}

// ---- rebuild ----------------------------------------------------------------------

enum class Damage { Unlinked, CutMidRecord, Garbage };

struct RebuildCase {
    Damage damage;
    std::string type;
};

void PrintTo(const RebuildCase& c, std::ostream* os) {
    *os << (c.damage == Damage::Unlinked ? "unlinked " : c.damage == Damage::CutMidRecord ? "cut " : "garbage ")
        << c.type;
}

class Rebuild : public testing::TestWithParam<RebuildCase> {};

TEST_P(Rebuild, GivesBackEveryPlayersTotalsAndKeepsTheOldFile) {
    const RebuildCase& c = GetParam();
    const std::string file = StatsOf(c.type);
    TestDir dir;
    // A history with every kind of entry, ending in polls of both types.
    RandomHistory history(dir, 99);
    // The steps' results are ignored here; only the state they leave counts.
    for (int step = 0; step < 120; ++step) history.Step();
    std::mt19937 rng(5);
    // These polls make the newest entry of each type a game, so the type to be damaged has history
    // to rebuild from.
    Poll(dir, kAdv, RandomGame(rng));
    Poll(dir, kCoop, RandomGame(rng));
    // File and ledger must agree before the damage, so any disagreement after it comes from the
    // damage.
    ASSERT_TRUE(VerifyStats(dir.Path(), c.type).Agree());
    const auto before = Named(dir, file);

    std::string damaged;
    switch (c.damage) {
    case Damage::Unlinked:
        ASSERT_EQ(::unlink((dir / file).c_str()), 0);
        break;
    case Damage::CutMidRecord:
        damaged = dir.Read(file);
        ASSERT_GE(damaged.size(), kRecSize);
        // Dropping the last 30 bytes leaves a partial last record.
        damaged.resize(damaged.size() - 30);
        dir.Write(file, damaged);
        break;
    case Damage::Garbage:
        // Three records' length of 0xAB bytes: a whole number of records, none of them meaningful.
        damaged = std::string(kRecSize * 3, '\xAB');
        dir.Write(file, damaged);
        break;
    }
    // Each kind of damage must show as a disagreement.
    EXPECT_FALSE(VerifyStats(dir.Path(), c.type).Agree());

    const RebuildResult r = RebuildStats(dir.Path(), c.type);
    // players counts the named players written back, which must equal those present before the
    // damage.
    EXPECT_EQ(r.players, before.size());
    ExpectSameNamed(Named(dir, file), before);
    // The rebuilt file holds one record per named player and no deleted records.
    EXPECT_EQ(dir.ReadRecords(file).size(), before.size()); // named records only
    if (c.damage == Damage::Unlinked) {
        // With no file to keep, no copy is made.
        EXPECT_FALSE(r.keptAs);
        EXPECT_FALSE(dir.Exists(file + ".before-rebuild"));
    } else {
        EXPECT_EQ(r.keptAs, file + ".before-rebuild");
        // Otherwise the damaged file is kept byte for byte beside the new one.
        EXPECT_EQ(dir.Read(file + ".before-rebuild"), damaged);
    }
    ExpectVerifies(dir);
    // A poll after the rebuild must still leave file and ledger in agreement.
    Poll(dir, c.type, RandomGame(rng));
    ExpectVerifies(dir);
}

INSTANTIATE_TEST_SUITE_P(Damages, Rebuild,
                         testing::Values(RebuildCase{Damage::Unlinked, kAdv}, RebuildCase{Damage::CutMidRecord, kAdv},
                                         RebuildCase{Damage::Garbage, kAdv}, RebuildCase{Damage::Unlinked, kCoop},
                                         RebuildCase{Damage::CutMidRecord, kCoop}, RebuildCase{Damage::Garbage, kCoop}));

TEST(RebuildStats, WritesTheRecordsInOrderOfFirstAppearanceAndRefusesATypeWithoutHistory) {
    TestDir dir;
    // Vex and Ace appear first; Nova only in the second game.
    Poll(dir, kAdv, {{"1", "Vex", "1", "1", "1", "1"}, {"1", "Ace", "2", "2", "2", "2"}});
    Poll(dir, kAdv, {{"1", "Nova", "1", "1", "1", "1"}, {"1", "Ace", "2", "2", "2", "2"}});
    // Ranking moves Ace to the front, so the order after the rebuild cannot come from the file's
    // current order.
    ASSERT_TRUE(RankInPlace(dir / "stats.log", NoProgress()));
    ASSERT_EQ(dir.ReadRecords("stats.log")[0].Name(), "Ace");
    // The rebuild writes players in the order the ledger first met them.
    RebuildStats(dir.Path(), kAdv);
    std::vector<std::string> order;
    for (const TPlayerRec& rec : dir.ReadRecords("stats.log")) order.emplace_back(rec.Name());
    EXPECT_EQ(order, (std::vector<std::string>{"Vex", "Ace", "Nova"}));

    // No Cooperative game was ever polled, so the rebuild is refused and no file is created.
    EXPECT_NE(ErrorOf([&] { RebuildStats(dir.Path(), kCoop); }), "");
    EXPECT_FALSE(dir.Exists("coop_stats.log"));
    // Once the file is removed, a rebuild of that type is refused too and writes no file.
    Delete_Stats_File(dir / "stats.log");
    EXPECT_NE(ErrorOf([&] { RebuildStats(dir.Path(), kAdv); }), "");
    EXPECT_FALSE(dir.Exists("stats.log"));
}

// ---- a stats file the ledger did not make ------------------------------------------

enum class FirstChange { Poll, Delete, Prune };

struct MeetCase {
    const char* what;
    bool afterRemoval; // the ledger removed an earlier file; this one was copied in since
    FirstChange change;
};

void PrintTo(const MeetCase& c, std::ostream* os) { *os << c.what; }

class MeetStatsFile : public testing::TestWithParam<MeetCase> {};

TEST_P(MeetStatsFile, TheFirstChangeWritesABaseEntryAndHistoryStartsThere) {
    const MeetCase& c = GetParam();
    TestDir dir;
    if (c.afterRemoval) {
        // A game and a removal go into the ledger before the hand-written file appears.
        Poll(dir, kAdv, {{"2", "Ace", "50", "50", "50", "50"}, {"1", "Gone", "1", "1", "1", "1"}});
        Delete_Stats_File(dir / "stats.log");
    }
    // A name with a control byte, a high byte and a quote, which the base entry must carry intact.
    const std::string odd("O\x01\xFF\"", 4);
    const TPlayerRec ace = Rec("Ace", 10, 2, 4, 200, 90, 30, 50, 383);
    const TPlayerRec bob = Rec("Bob", 3, 0, 1, 20, 5, 5, 20, 320);
    const TPlayerRec oddRec = Rec(odd, 0, 5, 9, 0, 0, 0, 0, 0);
    // A deleted record, and a second record of one name (which the ledger does not describe).
    dir.WriteRecords("stats.log", {ace, Rec("", 7, 7, 7), bob, Rec("Ace", 1, 1, 5), oddRec});
    // A ranking changes no total and writes nothing.
    const bool hadLedger = dir.Exists(std::string(kLedgerFile));
    const std::string ledgerBefore = dir.Read(std::string(kLedgerFile));
    // The ledger's existence and contents are compared, so ranking must neither create nor append
    // to it.
    ASSERT_TRUE(RankInPlace(dir / "stats.log", NoProgress()));
    EXPECT_EQ(dir.Exists(std::string(kLedgerFile)), hadLedger);
    EXPECT_EQ(dir.Read(std::string(kLedgerFile)), ledgerBefore);
    // The totals the first change meets: the first record of each name, after the ranking.
    const auto base = Named(dir, "stats.log");

    switch (c.change) {
    case FirstChange::Poll:
        Poll(dir, kAdv, {{"1", "Bob", "4", "40", "10", "10"}, {"3", "New", "1", "1", "1", "1"}});
        break;
    case FirstChange::Delete:
        // Bob appears once in the file, so one record is blanked.
        ASSERT_EQ(Delete_Player(dir / "stats.log", "Bob"), 1);
        break;
    case FirstChange::Prune:
        // The prune keeps records with more than one game.
        ASSERT_EQ(Prune_Players(dir / "stats.log", PruneBy::GamesPlayed, "1", NoProgress()).kept, 3u);
        break;
    }
    // Whatever the first change, the ledger must now describe the file.
    ExpectVerifies(dir);

    std::vector<LedgerEntry> entries;
    // Only Adversarial entries are gathered.
    ReadLedgerForward(dir.Path(), [&](const LedgerEntry& e) {
        if (e.type == kAdv) entries.push_back(e);
    });
    const std::size_t first = c.afterRemoval ? 2 : 0; // after the earlier game and the removal
    // Besides any earlier game and removal, a base entry and then the entry for the change itself.
    ASSERT_EQ(entries.size(), first + 2);
    if (c.afterRemoval) {
        EXPECT_EQ(entries[1].kind, EntryKind::Remove);
    }
    const LedgerEntry& b = entries[first];
    ASSERT_EQ(b.kind, EntryKind::Base);
    std::map<std::string, TPlayerRec> totals;
    // Each name appears once in the base, although the file holds two Ace records.
    for (const TPlayerRec& rec : b.totals) EXPECT_TRUE(totals.emplace(std::string(rec.Name()), rec).second);
    // The base holds the totals as they stood before the change.
    ExpectSameNamed(totals, base);

    // Newest first; a deletion or prune adds no game.
    const auto games = GameHistory(dir.Path(), kAdv, 0, std::nullopt);
    if (c.change == FirstChange::Poll) {
        ASSERT_EQ(games.size(), c.afterRemoval ? 2u : 1u);
        // Taking the first game since back leaves the totals that were there.
        UndoGame(dir.Path(), games.front().game.game);
        ExpectSameNamed(Named(dir, "stats.log"), base);
        ExpectVerifies(dir);
    } else {
        EXPECT_EQ(games.size(), c.afterRemoval ? 1u : 0u);
    }
    if (c.afterRemoval) {
        // The game before the removal is no longer in the file: its players are passed over.
        const UndoResult r = UndoGame(dir.Path(), 1);
        EXPECT_TRUE(r.takenBack.empty());
        EXPECT_EQ(r.passedOver.size(), 2u);
        ExpectVerifies(dir);
    }
}

// Each first change in a fresh folder, with poll and delete also after a removal.
INSTANTIATE_TEST_SUITE_P(
    Changes, MeetStatsFile,
    testing::Values(MeetCase{"poll", false, FirstChange::Poll}, MeetCase{"delete", false, FirstChange::Delete},
                    MeetCase{"prune", false, FirstChange::Prune},
                    MeetCase{"poll after a removal", true, FirstChange::Poll},
                    MeetCase{"delete after a removal", true, FirstChange::Delete}));

} // namespace
} // namespace sk
