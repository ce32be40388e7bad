// The main window's 49 controls as built: kind, container, place, caption and settings.
//
// The table is in build order, which is also the Tab order. The window binding creates one widget
// per row from it; MainForm gives each control its build-time state from it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/model/colour.h"

namespace tarnbeck::model {

enum class ControlKind {
  kLabel,
  kEditBox,
  kPushButton,
  kCheckBox,
  kDropDownList,
  kGroupBox,
  kPanel,
  kProgressBar,
};

enum class Dock { kNone, kLeft, kRight, kTop, kBottom, kFill };
enum class Edge { kNone, kRaised, kLowered };  // panels only
enum class Align { kLeft, kCenter, kRight };

// A font as given to the font system: height and width in its logical units (0: the face's
// default size), and the weight.
struct FontSpec {
  int height = 4;
  int width = 4;
  bool bold = false;
};

struct ControlSpec {
  std::string_view name;
  ControlKind kind;
  std::string_view container{};  // empty: the window itself
  // Place within the container's inner area. For a docked control only the size across its edge
  // counts (the width when docked left or right, the height when docked at the top or bottom).
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Dock dock = Dock::kNone;
  std::string_view caption{};  // UTF-8
  bool enabled = true;
  bool ticked = false;              // check boxes
  Align align = Align::kLeft;       // labels and panels
  bool vertically_centred = false;  // labels
  bool transparent = false;         // labels
  bool hand_cursor = false;         // labels
  Edge edge = Edge::kNone;          // panels
  int docking_gap = 0;              // containers: the gap kept by their docked children
  FontSpec font{};
  Colour text_colour = kSystemColour;
  std::array<std::string_view, 3> entries{};  // the drop-down list
  std::int64_t maximum = 0;                   // progress bars: the range runs from 0 to this
};

inline constexpr int kControlCount = 49;

// Rows 1 to 49 of the control table, in build order.
std::span<const ControlSpec, kControlCount> ControlTable();

// The window itself.
inline constexpr std::string_view kWindowCaption = "Tarnbeck";
inline constexpr int kWindowDockingGap = 1;
inline constexpr FontSpec kWindowFont{4, 4, false};

}  // namespace tarnbeck::model
