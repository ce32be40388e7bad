/*
 * Holds the main window's control table as one constexpr array of 49 ControlSpec rows and hands it
 * out through ControlTable. Each row uses designated initializers, so any field it leaves out
 * keeps its ControlSpec default: enabled, not ticked, left-aligned, undocked, gap 0, the default
 * FontSpec and the system colour. Each row that names a container comes after that container's
 * row, so the container already exists and its gap can be copied when the child is made; keep that
 * order when moving rows. The three data frames sit at x 0, 168 and 336 with widths 169, 169 and
 * 161. They span 0–169, 168–337 and 336–497, so neighbours overlap by one unit and the row ends at
 * 497, the strips' width.
 */
#include "ui/model/control_table.h"

namespace tarnbeck::model {
namespace {

using K = ControlKind;

// The panels of the progress strips use a bold font of the face's default size; the percentage
// labels on them go back to the window's small font.
constexpr FontSpec kStripFont{0, 0, true};

// A container's docking gap: a control copies its container's gap when it is made, so the inner
// panels carry the gap of the frame around them.
constexpr int kFrameGap = 0;
// Used by the two group boxes and by the Fill-docked panels inside them, so Pn_LanguageIn and
// Pn_SoundIn pass a gap of 2 to their own children. The lowered and raised frames pass 0, while
// the window keeps kWindowDockingGap of 1.
constexpr int kGroupGap = 2;

// clang-format off
constexpr std::array<ControlSpec, kControlCount> kTable{{
    // 1-7: the source and destination rows, the Start button.
    {.name = "F_Destination", .kind = K::kLabel, .x = 0, .y = 28, .width = 49, .height = 17,
     .caption = "Куда:", .align = Align::kRight},
    {.name = "F_Source", .kind = K::kLabel, .x = 0, .y = 4, .width = 49, .height = 17,
     .caption = "Откуда:", .align = Align::kRight},
    {.name = "Ed_Destination", .kind = K::kEditBox, .x = 56, .y = 24, .width = 415, .height = 22},
    {.name = "Ed_Source", .kind = K::kEditBox, .x = 56, .y = 0, .width = 415, .height = 22},
    {.name = "BtSource", .kind = K::kPushButton, .x = 472, .y = 0, .width = 25, .height = 22,
     .caption = "..."},
    {.name = "BtDestination", .kind = K::kPushButton, .x = 472, .y = 24, .width = 25, .height = 22,
     .caption = "..."},
    {.name = "BtStrt", .kind = K::kPushButton, .x = 364, .y = 254, .width = 64, .height = 22,
     .caption = "Пуск", .enabled = false},

    // 8-13: the job strip and the file strip, each a bar with its percentage at the right.
    {.name = "Pn_Job", .kind = K::kPanel, .x = 0, .y = 74, .width = 497, .height = 25,
     .align = Align::kCenter, .edge = Edge::kLowered, .docking_gap = kFrameGap, .font = kStripFont},
    {.name = "V_JobPercent", .kind = K::kLabel, .container = "Pn_Job", .width = 41, .height = 22,
     .dock = Dock::kRight, .align = Align::kCenter, .vertically_centred = true, .transparent = true,
     .font = kWindowFont},
    {.name = "PB_Job", .kind = K::kProgressBar, .container = "Pn_Job", .width = 449,
     .dock = Dock::kLeft, .maximum = 1000},
    {.name = "Pn_File", .kind = K::kPanel, .x = 0, .y = 48, .width = 497, .height = 25,
     .align = Align::kCenter, .edge = Edge::kLowered, .docking_gap = kFrameGap, .font = kStripFont},
    {.name = "V_FilePercent", .kind = K::kLabel, .container = "Pn_File", .width = 41, .height = 22,
     .dock = Dock::kRight, .align = Align::kCenter, .vertically_centred = true, .transparent = true,
     .font = kWindowFont},
    {.name = "PB_File", .kind = K::kProgressBar, .container = "Pn_File", .width = 449,
     .dock = Dock::kLeft, .maximum = 1000},
    {.name = "BtExit", .kind = K::kPushButton, .x = 432, .y = 254, .width = 64, .height = 22,
     .caption = "Выход"},

    // 15-20: the options frame, two columns of two check boxes.
    {.name = "Pn_Options", .kind = K::kPanel, .x = 0, .y = 148, .width = 497, .height = 41,
     .edge = Edge::kLowered, .docking_gap = kFrameGap},
    {.name = "Pn_OptionsIn", .kind = K::kPanel, .container = "Pn_Options", .dock = Dock::kFill,
     .edge = Edge::kRaised, .docking_gap = kFrameGap},
    {.name = "CB_ExitOnEnd", .kind = K::kCheckBox, .container = "Pn_OptionsIn", .x = 261, .y = 17,
     .width = 225, .height = 17, .caption = "Выход по окончанию", .ticked = true},
    {.name = "CB_DelSuccessSession", .kind = K::kCheckBox, .container = "Pn_OptionsIn", .x = 5,
     .y = 17, .width = 241, .height = 17, .caption = "Удалять завершенное задание", .ticked = true},
    {.name = "CB_SaveSession", .kind = K::kCheckBox, .container = "Pn_OptionsIn", .x = 5, .y = 0,
     .width = 241, .height = 17, .caption = "Сохранять задание", .ticked = true},
    {.name = "CB_VerifyFiles", .kind = K::kCheckBox, .container = "Pn_OptionsIn", .x = 261, .y = 0,
     .width = 225, .height = 17, .caption = "Проверять соответствие файлов", .ticked = true},

    // 21-23: the author strip along the bottom edge.
    {.name = "Pn_Author", .kind = K::kPanel, .height = 23, .dock = Dock::kBottom,
     .edge = Edge::kLowered, .docking_gap = kFrameGap},
    {.name = "F_Author", .kind = K::kLabel, .container = "Pn_Author", .x = 15, .y = 2, .width = 129,
     .height = 17, .caption = "Tarnbeck team, 2001", .align = Align::kCenter, .text_colour = kBlue},
    {.name = "F_Mail", .kind = K::kLabel, .container = "Pn_Author", .x = 375, .y = 2, .width = 81,
     .height = 17, .caption = "tarnbeck@example.org", .align = Align::kCenter, .hand_cursor = true,
     .text_colour = kMagenta},

    // 24-29: the times frame.
    {.name = "Pn_Times", .kind = K::kPanel, .x = 0, .y = 104, .width = 169, .height = 41,
     .edge = Edge::kLowered, .docking_gap = kFrameGap},
    {.name = "Pn_TimesIn", .kind = K::kPanel, .container = "Pn_Times", .dock = Dock::kFill,
     .edge = Edge::kRaised, .docking_gap = kFrameGap},
    {.name = "V_Es_Time", .kind = K::kLabel, .container = "Pn_TimesIn", .x = 101, .y = 17,
     .width = 57, .height = 17, .align = Align::kRight},
    {.name = "F_Es_Time", .kind = K::kLabel, .container = "Pn_TimesIn", .x = -3, .y = 17,
     .width = 105, .height = 17, .caption = "Ожидаемое время:", .align = Align::kRight},
    {.name = "F_El_Time", .kind = K::kLabel, .container = "Pn_TimesIn", .x = -3, .y = 1,
     .width = 105, .height = 17, .caption = "Прошло времени:", .align = Align::kRight},
    {.name = "V_El_Time", .kind = K::kLabel, .container = "Pn_TimesIn", .x = 101, .y = 1,
     .width = 57, .height = 17, .align = Align::kRight},

    // 30-35: the speeds frame.
    {.name = "Pn_Speeds", .kind = K::kPanel, .x = 168, .y = 104, .width = 169, .height = 41,
     .edge = Edge::kLowered, .docking_gap = kFrameGap},
    {.name = "Pn_SpeedsIn", .kind = K::kPanel, .container = "Pn_Speeds", .dock = Dock::kFill,
     .edge = Edge::kRaised, .docking_gap = kFrameGap},
    {.name = "V_AverSpeed", .kind = K::kLabel, .container = "Pn_SpeedsIn", .x = 101, .y = 17,
     .width = 57, .height = 17, .align = Align::kRight},
    {.name = "F_CurrentSpeed", .kind = K::kLabel, .container = "Pn_SpeedsIn", .x = -3, .y = 1,
     .width = 105, .height = 17, .caption = "Текущая скорость:", .align = Align::kRight},
    {.name = "F_AverSpeed", .kind = K::kLabel, .container = "Pn_SpeedsIn", .x = -3, .y = 17,
     .width = 105, .height = 17, .caption = "Средняя скорость:", .align = Align::kRight},
    {.name = "V_CurrentSpeed", .kind = K::kLabel, .container = "Pn_SpeedsIn", .x = 101, .y = 1,
     .width = 57, .height = 17, .align = Align::kRight},

    // 36-41: the sizes frame.
    {.name = "Pn_Sizes", .kind = K::kPanel, .x = 336, .y = 104, .width = 161, .height = 41,
     .edge = Edge::kLowered, .docking_gap = kFrameGap},
    {.name = "Pn_SizesIn", .kind = K::kPanel, .container = "Pn_Sizes", .dock = Dock::kFill,
     .edge = Edge::kRaised, .docking_gap = kFrameGap},
    {.name = "V_TotalSize", .kind = K::kLabel, .container = "Pn_SizesIn", .x = 85, .y = 17,
     .width = 57, .height = 17, .align = Align::kRight},
    {.name = "F_IsCopied", .kind = K::kLabel, .container = "Pn_SizesIn", .x = -4, .y = 1,
     .width = 90, .height = 17, .caption = "Скопированно:", .align = Align::kRight},
    {.name = "F_TotalSize", .kind = K::kLabel, .container = "Pn_SizesIn", .x = -3, .y = 17,
     .width = 89, .height = 17, .caption = "Общий размер:", .align = Align::kRight},
    {.name = "V_IsCopied", .kind = K::kLabel, .container = "Pn_SizesIn", .x = 85, .y = 1,
     .width = 57, .height = 17, .align = Align::kRight},

    // 42-44: the language group.
    {.name = "GB_Language", .kind = K::kGroupBox, .x = 320, .y = 194, .width = 177, .height = 57,
     .caption = " Язык - Language", .docking_gap = kGroupGap},
    {.name = "Pn_LanguageIn", .kind = K::kPanel, .container = "GB_Language", .dock = Dock::kFill,
     .edge = Edge::kNone, .docking_gap = kGroupGap},
    {.name = "Cmb_Language", .kind = K::kDropDownList, .container = "Pn_LanguageIn", .x = 0, .y = 0,
     .width = 169, .height = 22, .entries = {"Русский", "English", ""}},

    // 45-49: the sound group.
    {.name = "GB_Sound", .kind = K::kGroupBox, .x = 0, .y = 194, .width = 313, .height = 57,
     .caption = " Звуковое оповещение ", .docking_gap = kGroupGap},
    {.name = "Pn_SoundIn", .kind = K::kPanel, .container = "GB_Sound", .dock = Dock::kFill,
     .edge = Edge::kNone, .docking_gap = kGroupGap},
    {.name = "Ed_Sound", .kind = K::kEditBox, .container = "Pn_SoundIn", .x = 2, .y = 0,
     .width = 247, .height = 22},
    {.name = "BtPlay", .kind = K::kPushButton, .container = "Pn_SoundIn", .x = 275, .y = 0,
     .width = 25, .height = 22, .caption = ">"},
    {.name = "BtSound", .kind = K::kPushButton, .container = "Pn_SoundIn", .x = 251, .y = 0,
     .width = 25, .height = 22, .caption = "..."},
}};
// clang-format on

}  // namespace

// The array has static storage, so the returned span stays valid for the whole program. kTable's
// type fixes its extent at kControlCount: an initializer with more rows fails to compile, while
// one with fewer would leave value-initialized rows with empty names at the end.
std::span<const ControlSpec, kControlCount> ControlTable() { return kTable; }

}  // namespace tarnbeck::model
