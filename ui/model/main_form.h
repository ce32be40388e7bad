// MainForm: the window model. One object per control of the control table, under the table's
// names, the window, and the two dialogs.
//
// Built with the build-time state of the control table (captions, enabled and ticked states,
// bars at 0 with maximum 1000, the language list at index 0). Owned by the program; every
// handler and both worker threads are given it. Thread-safe as its controls are.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/model/control.h"
#include "ui/model/dialog_service.h"
#include "ui/model/window.h"

namespace tarnbeck::model {

// The file-open dialog, shared by the source and the sound choice. The initial folder is set
// before each run; the filter and the options are fixed.
class FileDialogModel {
 public:
  explicit FileDialogModel(DialogService& service) : service_(service) {}
  void SetInitialFolder(std::string folder);
  std::string InitialFolder() const;
  // Window's thread. See DialogService::RunFileDialog for the result's form.
  std::optional<std::string> Run();

 private:
  DialogService& service_;
  mutable std::mutex mu_;
  std::string initial_folder_;  // guarded by mu_
};

class FolderDialogModel {
 public:
  explicit FolderDialogModel(DialogService& service) : service_(service) {}
  // Window's thread. The chosen folder, nullopt when cancelled.
  std::optional<std::string> Run() { return service_.RunFolderDialog(); }

 private:
  DialogService& service_;
};

class MainForm final : private ChangeSink {
  // Declared first: the control references below are bound to these.
  DialogService& dialogs_;
  std::atomic<ModelObserver*> observer_{nullptr};
  std::vector<std::unique_ptr<Control>> owned_;  // in build order
  std::vector<Control*> controls_;               // the same, in build order

 public:
  // `dialogs` must outlive the form.
  explicit MainForm(DialogService& dialogs);
  ~MainForm() override;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // Every change is reported to `observer` from then on; nullptr for none. Set it before other
  // threads use the form; the observer must outlive the form or be replaced first.
  void SetObserver(ModelObserver* observer);

  DialogService& dialogs() const { return dialogs_; }
  // Shows a message box titled with the window's current caption. Any thread.
  bool ShowMessage(MessageKind kind, const std::string& text);

  // The controls in build order (the window's Tab order is its reading order).
  std::span<Control* const> Controls() const { return controls_; }
  // The control of that name; nullptr when there is none.
  Control* Find(std::string_view name) const;

  Window window;
  EditBox& Ed_Source;
  EditBox& Ed_Destination;
  Button& BtSource;
  Button& BtDestination;
  Panel& Pn_File;
  ProgressBar& PB_File;
  Button& BtStrt;
  Button& BtExit;
  Label& F_Destination;
  Label& F_Source;
  Panel& Pn_Author;
  GroupBox& GB_Sound;
  Panel& Pn_SoundIn;
  EditBox& Ed_Sound;
  Button& BtSound;
  Button& BtPlay;
  FileDialogModel FileDialog;
  FolderDialogModel FolderDialog;
  Label& V_FilePercent;
  GroupBox& GB_Language;
  Panel& Pn_LanguageIn;
  DropDownList& Cmb_Language;
  Panel& Pn_Job;
  ProgressBar& PB_Job;
  Label& V_JobPercent;
  Label& F_Author;
  Label& F_Mail;
  Panel& Pn_Options;
  Panel& Pn_Times;
  Panel& Pn_Speeds;
  Panel& Pn_Sizes;
  Panel& Pn_OptionsIn;
  CheckBox& CB_SaveSession;
  CheckBox& CB_DelSuccessSession;
  CheckBox& CB_VerifyFiles;
  CheckBox& CB_ExitOnEnd;
  Panel& Pn_TimesIn;
  Label& F_El_Time;
  Label& F_Es_Time;
  Label& V_El_Time;
  Label& V_Es_Time;
  Panel& Pn_SpeedsIn;
  Label& F_AverSpeed;
  Label& F_CurrentSpeed;
  Label& V_CurrentSpeed;
  Label& V_AverSpeed;
  Panel& Pn_SizesIn;
  Label& F_TotalSize;
  Label& F_IsCopied;
  Label& V_IsCopied;
  Label& V_TotalSize;

 private:
  void Notify(const Control& control) const override;
  void NotifyWindow() const;
};

}  // namespace tarnbeck::model
