// The program's page settings: the link addresses and credit texts shown on the main
// window and printed on the HTML stats page. Kept in one place so both agree.
#pragma once

#include <string_view>

namespace sk {

inline constexpr std::string_view kHomePage = "https://skirmora-stats.example/";
inline constexpr std::string_view kSponsorLink = "https://sponsor.example/?ref=skirmora-stats";
inline constexpr std::string_view kSponsorBanner = "https://sponsor.example/banner.jpg";
inline constexpr std::string_view kContactEmail = "stats@skirmora-stats.example";
inline constexpr std::string_view kAuthorName = "Brannik";
inline constexpr std::string_view kCreditText = "Brannik's Skirmora Stats";

} // namespace sk
