/*
 * Builds the Qt widget for one control-table row. MakeWidget picks the widget class by the row's
 * kind, and the helpers set its fixed look: alignment, frame, entries and bar range.
 * MakeControlWidget then names the widget after the control and applies only the row's bold flag.
 * BarStep maps a 64-bit model position onto the bar's 0 .. kBarSteps range.
 */
#include "ui/qt/control_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tarnbeck::qt {
namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::Alignment Alignment(const model::ControlSpec& spec) {
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (spec.align == model::Align::kCenter) horizontal = Qt::AlignHCenter;
  if (spec.align == model::Align::kRight) horizontal = Qt::AlignRight;
  // Panels centre their caption both ways; labels only when the row says so.
  const bool centred = spec.kind == model::ControlKind::kPanel || spec.vertically_centred;
  // Example: a panel aligned right gives AlignRight | AlignVCenter, and a plain left label gives
  // AlignLeft | AlignTop.
  return horizontal | (centred ? Qt::AlignVCenter : Qt::AlignTop);
}

QLabel* MakeLabel(const model::ControlSpec& spec, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Alignment(spec));
  if (spec.hand_cursor) {
    label->setCursor(Qt::PointingHandCursor);
    label->setMouseTracking(true);
  }
  // Mouse events then reach the widget beneath, such as a bar under its percentage label.
  if (spec.transparent) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// A panel is a frame that may show a caption and a background colour: a QLabel (a QFrame).
QLabel* MakePanel(const model::ControlSpec& spec, QWidget* parent) {
  auto* panel = new QLabel(parent);
  panel->setTextFormat(Qt::PlainText);
  panel->setAlignment(Alignment(spec));
  switch (spec.edge) {
    case model::Edge::kNone:
      panel->setFrameStyle(QFrame::NoFrame);
      break;
    case model::Edge::kRaised:
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
    case model::Edge::kLowered:
      panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
  }
  panel->setLineWidth(1);
  return panel;
}

QComboBox* MakeDropDown(const model::ControlSpec& spec, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(false);
  for (std::string_view entry : spec.entries) {
    // Empty entries are skipped, so a combo index counts only the non-empty entries before it.
    if (!entry.empty()) combo->addItem(Utf8(entry));
  }
  return combo;
}

QProgressBar* MakeBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, kBarSteps);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QWidget* MakeWidget(const model::ControlSpec& spec, QWidget* parent) {
  switch (spec.kind) {
    case model::ControlKind::kLabel:
      return MakeLabel(spec, parent);
    case model::ControlKind::kEditBox:
      return new QLineEdit(parent);
    case model::ControlKind::kPushButton: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      return button;
    }
    case model::ControlKind::kCheckBox:
      return new QCheckBox(parent);
    case model::ControlKind::kDropDownList:
      return MakeDropDown(spec, parent);
    case model::ControlKind::kGroupBox:
      return new QGroupBox(parent);
    case model::ControlKind::kPanel:
      return MakePanel(spec, parent);
    case model::ControlKind::kProgressBar:
      return MakeBar(parent);
  }
  // Reached only for a kind value outside the listed cases; a plain widget keeps the returned
  // pointer non-null.
  return new QWidget(parent);
}

}  // namespace

int BarStep(std::int64_t position, std::int64_t maximum) {
  if (maximum <= 0 || position <= 0) return 0;
  if (position >= maximum) return kBarSteps;
  // Example: position 3 of maximum 7 gives 3 * 10000 / 7 = 4285.7, truncated to 4285, so only
  // position >= maximum fills the bar. The long double keeps the product from overflowing 64 bits
  // when the position is large.
  const long double step = static_cast<long double>(position) * kBarSteps / maximum;
  return static_cast<int>(step);
}

QWidget* MakeControlWidget(const model::ControlSpec& spec, QWidget* parent) {
  QWidget* widget = MakeWidget(spec, parent);
  widget->setObjectName(Utf8(spec.name));
  // Only the weight is the row's own; the rest is inherited (the percentages on the bold strips
  // go back to the window's plain font).
  QFont weight;
  weight.setBold(spec.font.bold);
  widget->setFont(weight);
  return widget;
}

}  // namespace tarnbeck::qt
