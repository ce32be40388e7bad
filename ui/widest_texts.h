// The widest texts the window's value labels can show, for laying the window out: what the
// display formats give for the longest times and the largest speeds and amounts a copy shows.
#pragma once

#include <span>
#include <string_view>

namespace tarnbeck::ui {

// The widest texts of the control named `name` (a value label of the times, speeds or sizes
// frame, or a percentage); none for any other control. A value wider still (a speed past
// 9,999,999 kbps, an amount past 99,999.9 Mb) is shown all the same: the window makes room for
// it when it comes.
std::span<const std::string_view> WidestTexts(std::string_view name);

}  // namespace tarnbeck::ui
