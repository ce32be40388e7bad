// Colours of the window model.
#pragma once

#include <cstdint>
#include <optional>

namespace tarnbeck::model {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A colour is a red, green, blue triple, or nullopt for the system's colour of that role: the
// button face for a background, the window text for a text.
using Colour = std::optional<Rgb>;

inline constexpr Colour kSystemColour = std::nullopt;
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kMagenta{255, 0, 255};

}  // namespace tarnbeck::model
