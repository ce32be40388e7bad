/*
 * Builds the window model. It makes one control object per table row, by kind, then binds each
 * named reference member to its object by name and class. Controls report changes through the
 * form's private ChangeSink side, and the window reports through a lambda; both forward to the
 * observer held in an atomic, which is stored with release and loaded with acquire. The two dialog
 * models hand their calls to the DialogService, and the file dialog keeps its initial folder under
 * its own mutex.
 */
#include "ui/model/main_form.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tarnbeck::model {
namespace {

// Push buttons and group boxes are made as plain Control objects; every other kind gets its own
// class.
std::unique_ptr<Control> MakeControl(const ControlSpec& spec, const ChangeSink& sink) {
  switch (spec.kind) {
    case ControlKind::kLabel:
      return std::make_unique<Label>(spec, sink);
    case ControlKind::kEditBox:
      return std::make_unique<EditBox>(spec, sink);
    case ControlKind::kPushButton:
    case ControlKind::kGroupBox:
      return std::make_unique<Control>(spec, sink);
    case ControlKind::kCheckBox:
      return std::make_unique<CheckBox>(spec, sink);
    case ControlKind::kDropDownList:
      return std::make_unique<DropDownList>(spec, sink);
    case ControlKind::kPanel:
      return std::make_unique<Panel>(spec, sink);
    case ControlKind::kProgressBar:
      return std::make_unique<ProgressBar>(spec, sink);
  }
  // Reached only when the kind holds a value outside the enum's listed members, since each listed
  // member returns above.
  throw std::logic_error("window model: unknown control kind");
}

// The controls of the control table, in build order. The controls keep `sink` and report to it
// only when they change, which none does while it is built.
std::vector<std::unique_ptr<Control>> BuildControls(const ChangeSink& sink) {
  std::vector<std::unique_ptr<Control>> owned;
  owned.reserve(kControlCount);
  // Pushed in table order, so owned[i] is row i + 1 of the table.
  for (const ControlSpec& spec : ControlTable()) owned.push_back(MakeControl(spec, sink));
  return owned;
}

// A non-owning view; the unique_ptrs in owned_ keep the objects, whose addresses do not change
// when the vector itself is moved.
std::vector<Control*> Pointers(const std::vector<std::unique_ptr<Control>>& owned) {
  std::vector<Control*> controls;
  controls.reserve(owned.size());
  for (const auto& control : owned) controls.push_back(control.get());
  return controls;
}

// The control named `name`, which must be of class T: the form and the table are written
// together, so a mismatch is a fault of the program and stops the build of the form.
template <typename T>
T& Bound(const std::vector<Control*>& controls, std::string_view name) {
  for (Control* control : controls) {
    if (control->name() != name) continue;
    // The first control with the name decides: if it is of the wrong class, the loop breaks and
    // throws rather than looking further.
    if (auto* bound = dynamic_cast<T*>(control)) return *bound;
    break;
  }
  // Thrown from a member initializer, this aborts MainForm's construction, and the members already
  // built are destroyed.
  throw std::logic_error("window model: no control " + std::string(name) + " of its class");
}

}  // namespace

void FileDialogModel::SetInitialFolder(std::string folder) {
  std::lock_guard lock(mu_);
  initial_folder_ = std::move(folder);
}

std::string FileDialogModel::InitialFolder() const {
  std::lock_guard lock(mu_);
  return initial_folder_;
}

std::optional<std::string> FileDialogModel::Run() {
  // Copied out first: the dialog is modal and must not run under the lock.
  return service_.RunFileDialog(InitialFolder());
}

// Binds the reference member `member` to the control of the same name.
#define TARNBECK_BIND(Class, member) member(Bound<Class>(controls_, #member))

// Members are initialized in their declaration order in the header, which this list follows.
// dialogs_, observer_, owned_ and controls_ come first, so BuildControls(*this) and every Bound
// call see them ready; *this is passed as a sink before the form is complete, which is why
// controls must not report while being built.
MainForm::MainForm(DialogService& dialogs)
    : dialogs_(dialogs),
      owned_(BuildControls(*this)),
      controls_(Pointers(owned_)),
      window([this] { NotifyWindow(); }),
      TARNBECK_BIND(EditBox, Ed_Source),
      TARNBECK_BIND(EditBox, Ed_Destination),
      TARNBECK_BIND(Button, BtSource),
      TARNBECK_BIND(Button, BtDestination),
      TARNBECK_BIND(Panel, Pn_File),
      TARNBECK_BIND(ProgressBar, PB_File),
      TARNBECK_BIND(Button, BtStrt),
      TARNBECK_BIND(Button, BtExit),
      TARNBECK_BIND(Label, F_Destination),
      TARNBECK_BIND(Label, F_Source),
      TARNBECK_BIND(Panel, Pn_Author),
      TARNBECK_BIND(GroupBox, GB_Sound),
      TARNBECK_BIND(Panel, Pn_SoundIn),
      TARNBECK_BIND(EditBox, Ed_Sound),
      TARNBECK_BIND(Button, BtSound),
      TARNBECK_BIND(Button, BtPlay),
      FileDialog(dialogs),
      FolderDialog(dialogs),
      TARNBECK_BIND(Label, V_FilePercent),
      TARNBECK_BIND(GroupBox, GB_Language),
      TARNBECK_BIND(Panel, Pn_LanguageIn),
      TARNBECK_BIND(DropDownList, Cmb_Language),
      TARNBECK_BIND(Panel, Pn_Job),
      TARNBECK_BIND(ProgressBar, PB_Job),
      TARNBECK_BIND(Label, V_JobPercent),
      TARNBECK_BIND(Label, F_Author),
      TARNBECK_BIND(Label, F_Mail),
      TARNBECK_BIND(Panel, Pn_Options),
      TARNBECK_BIND(Panel, Pn_Times),
      TARNBECK_BIND(Panel, Pn_Speeds),
      TARNBECK_BIND(Panel, Pn_Sizes),
      TARNBECK_BIND(Panel, Pn_OptionsIn),
      TARNBECK_BIND(CheckBox, CB_SaveSession),
      TARNBECK_BIND(CheckBox, CB_DelSuccessSession),
      TARNBECK_BIND(CheckBox, CB_VerifyFiles),
      TARNBECK_BIND(CheckBox, CB_ExitOnEnd),
      TARNBECK_BIND(Panel, Pn_TimesIn),
      TARNBECK_BIND(Label, F_El_Time),
      TARNBECK_BIND(Label, F_Es_Time),
      TARNBECK_BIND(Label, V_El_Time),
      TARNBECK_BIND(Label, V_Es_Time),
      TARNBECK_BIND(Panel, Pn_SpeedsIn),
      TARNBECK_BIND(Label, F_AverSpeed),
      TARNBECK_BIND(Label, F_CurrentSpeed),
      TARNBECK_BIND(Label, V_CurrentSpeed),
      TARNBECK_BIND(Label, V_AverSpeed),
      TARNBECK_BIND(Panel, Pn_SizesIn),
      TARNBECK_BIND(Label, F_TotalSize),
      TARNBECK_BIND(Label, F_IsCopied),
      TARNBECK_BIND(Label, V_IsCopied),
      TARNBECK_BIND(Label, V_TotalSize) {
  // The fresh caption is empty, so "Tarnbeck" differs and notify runs. observer_ is still nullptr
  // here, so NotifyWindow does nothing.
  window.SetCaption(std::string(kWindowCaption));
}

#undef TARNBECK_BIND

// Members go in reverse declaration order: the references, dialog models and window first, then
// controls_, and last owned_, which frees the controls.
MainForm::~MainForm() = default;

void MainForm::SetObserver(ModelObserver* observer) {
  // Pairs with the acquire loads in Notify and NotifyWindow, so a thread that sees the new pointer
  // also sees the observer as it was built.
  observer_.store(observer, std::memory_order_release);
}

bool MainForm::ShowMessage(MessageKind kind, const std::string& text) {
  // The title is the caption at call time, copied under the window's lock, which is released
  // before the modal call waits for the user.
  return dialogs_.ShowMessage(kind, window.Caption(), text);
}

// A linear search in build order that returns the first match.
Control* MainForm::Find(std::string_view name) const {
  const auto found =
      std::find_if(controls_.begin(), controls_.end(),
                   [name](const Control* control) { return control->name() == name; });
  return found == controls_.end() ? nullptr : *found;
}

void MainForm::Notify(const Control& control) const {
  // Runs on whichever thread changed the control; with no observer set, the change goes
  // unreported.
  if (ModelObserver* observer = observer_.load(std::memory_order_acquire)) {
    observer->ControlChanged(control);
  }
}

void MainForm::NotifyWindow() const {
  if (ModelObserver* observer = observer_.load(std::memory_order_acquire)) {
    observer->WindowChanged();
  }
}

}  // namespace tarnbeck::model
