// The player record: 84 bytes, identical in memory and in every stats file.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::size_t kNameMax = 50;

// Field order and widths are the file format; the struct is read and written as raw bytes.
struct TPlayerRec {
    std::uint8_t NameLen = 0;    // 0 marks a deleted record
    char NameChars[kNameMax] = {}; // only the first NameLen bytes count
    std::uint8_t Align = 0;      // belongs to no field; written as 0, ignored on reading
    std::int32_t Kills = 0;
    std::int32_t Deaths = 0;
    std::int32_t GamesPlayed = 0;
    std::int32_t HitAverage = 0;
    std::int32_t HitTotal = 0;
    std::int32_t RoundsFired = 0;
    std::int32_t RoundsTaken = 0;
    std::int32_t SkillPoints = 0;

    // A length byte over 50 only comes from a damaged file; such a name reads as its 50 bytes.
    [[nodiscard]] std::string_view Name() const {
        return {NameChars, std::min<std::size_t>(NameLen, kNameMax)};
    }
    [[nodiscard]] bool IsDeleted() const { return NameLen == 0; }

    // What Delete Player makes of a record: only these fields change; the name's
    // characters stay behind the zero length, and the rounds as they were.
    void MakeDeleted() {
        NameLen = 0;
        Kills = 0;
        Deaths = 0;
        GamesPlayed = 1;
        HitAverage = 0;
        HitTotal = 0;
        SkillPoints = 0;
    }

    // Keeps the first 50 bytes; the rest of the slot and the alignment byte become zero.
    void SetName(std::string_view name) {
        const std::size_t n = std::min(name.size(), kNameMax);
        std::memset(NameChars, 0, sizeof NameChars);
        if (n > 0) std::memcpy(NameChars, name.data(), n);
        NameLen = static_cast<std::uint8_t>(n);
        Align = 0;
    }
};

static_assert(std::endian::native == std::endian::little, "stats files are little-endian and read as raw bytes");
static_assert(sizeof(TPlayerRec) == 84);
static_assert(offsetof(TPlayerRec, NameChars) == 1);
static_assert(offsetof(TPlayerRec, Align) == 51);
static_assert(offsetof(TPlayerRec, Kills) == 52);
static_assert(offsetof(TPlayerRec, Deaths) == 56);
static_assert(offsetof(TPlayerRec, GamesPlayed) == 60);
static_assert(offsetof(TPlayerRec, HitAverage) == 64);
static_assert(offsetof(TPlayerRec, HitTotal) == 68);
static_assert(offsetof(TPlayerRec, RoundsFired) == 72);
static_assert(offsetof(TPlayerRec, RoundsTaken) == 76);
static_assert(offsetof(TPlayerRec, SkillPoints) == 80);

inline constexpr std::size_t kRecSize = sizeof(TPlayerRec);

// A player's status in a results log: 2 and 3 mean the player died.
inline std::int32_t DeathsOfStatus(std::string_view status) { return (status == "2" || status == "3") ? 1 : 0; }

// Same name: same length and the same bytes; letter case counts.
inline bool SameName(const TPlayerRec& a, const TPlayerRec& b) { return a.Name() == b.Name(); }
