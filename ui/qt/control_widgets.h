// One Qt widget per control of the control table: the widget's class for the control's kind and
// its fixed look (edges, alignment, entries, fonts, cursor). GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/model/control_table.h"

namespace tarnbeck::qt {

// The progress bars' widget range: the model's 64-bit range is mapped onto 0 .. kBarSteps.
inline constexpr int kBarSteps = 10000;

// `position` of 0 .. `maximum` as a step of 0 .. kBarSteps; 0 when the maximum is 0.
int BarStep(std::int64_t position, std::int64_t maximum);

// A new widget for `spec`, named after the control, child of `parent`; unplaced.
QWidget* MakeControlWidget(const model::ControlSpec& spec, QWidget* parent);

}  // namespace tarnbeck::qt
