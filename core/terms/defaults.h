#pragma once

#include <string_view>

// The settings a conversion starts with, in the window and on the command line alike.
namespace qxgpx::defaults {

inline constexpr std::string_view kStepMinutes = "60";
inline constexpr std::string_view kZone = "+08:00";
inline constexpr bool kFilterEnabled = true;
inline constexpr std::string_view kMinSpeed = "2";
inline constexpr std::string_view kMaxSpeed = "80";
// The page's jump limit, in km/h, while its cleaning is off, as it starts.
inline constexpr std::string_view kMaxJump = "300";

}  // namespace qxgpx::defaults
