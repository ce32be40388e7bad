// The window's event handlers: browsing for the sources, the destination and the sound, playing
// the sound, Exit, the source and sound boxes' change handlers and the e-mail link. They work on
// the window model only; the dialogs are run through the form's dialog service and the e-mail
// link through an action the binding gives, so everything here runs without a toolkit.
//
// Every handler runs on the window's thread, except the change handlers: a box set from a worker
// runs its change handler on that worker. They touch only the model and the file system, which
// any thread may.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/source_list.h"
#include "platform/file_system.h"
#include "ui/app_context.h"

namespace tarnbeck::ui {

// What the handlers are given: the program's context and the few things the window adds to it.
class JobPresenter;

struct UiContext {
  AppContext& app;
  JobPresenter& job;
  // Where the source dialog opens when neither the source list nor the source box names
  // something that exists: the user's home folder.
  std::string fallback_folder;
  // Where the sound dialog opens when it exists (else at `fallback_folder`).
  std::string sounds_folder{"/usr/share/sounds"};
  // Opens a URL with the desktop's handler ("mailto:..."); the outcome is ignored. May be empty:
  // then the e-mail link does nothing.
  std::function<void(const std::string& url)> open_url;
};

// The folder in which the source dialog opens: the folder that holds item 1 of the list when that
// is an existing file, else the box text when it names an existing folder, else
// `fallback_folder`. A folder is written without a trailing separator unless it is the root.
std::string SourceDialogFolder(std::string_view list, int count, std::string_view box_text,
                               const platform::FileSystem& fs, std::string_view fallback_folder);

// The source list for a confirmed file dialog's result (see DialogService::RunFileDialog): one
// path as it is (count 1); for several files, the folder gets a separator before the first CR
// unless it already ends in one, and the count is the number of CRs.
engine::SourceListText SourceListFromDialog(std::string_view result);

// Chosen sources (the source dialog's or a drop's) become the source list and the source box
// (list first: the box's change handler reads it), and the six value labels are emptied.
void TakeSources(AppContext& app, const engine::SourceListText& chosen);

// BtSource: lets the user choose source files, which become the source list and the source box
// (list first: the box's change handler reads it). Confirmed or not, the six value labels are
// emptied.
void BrowseSource(UiContext& ui);
// BtDestination: the chosen folder becomes the destination box; a cancel changes nothing.
void BrowseDestination(UiContext& ui);
// BtSound: the dialog, opened in the system's sound folder when there is one, else at
// `fallback_folder`; its result, unchanged, becomes the sound box; a cancel changes nothing.
void BrowseSound(UiContext& ui);
// BtPlay: plays the sound box's file without waiting for its end (the window goes on while it
// plays); a click while that sound still plays plays nothing more. A sound that cannot be played
// (no such file, not a sound, no sound device) is not played, and a box says why.
void PlayClick(UiContext& ui);
// BtExit: asks the window to close and returns at once; the close saves the settings.
void ExitClick(UiContext& ui);

// Ed_Source's change handler: BtStrt is enabled only when the first source file exists (the box
// text for a single source, item 1 of the list otherwise); the status strip is cleared. While
// BtStrt is disabled, its hint says why (StartRefusal), and so does the status strip unless the
// box is empty.
void SourceChanged(UiContext& ui);

// BtStrt's hint says again why it is disabled, in the language in force now, and so does the
// status strip where SourceChanged put the reason there; nothing else changes. After a change of
// the language.
void RetellStartRefusal(UiContext& ui);

// Why a job of the source list cannot start: the message of the reason (Msg_NoSource,
// Msg_SourceNotFound, Msg_SourceIsFolder), or nullopt when the first source file exists.
std::optional<settings::Message> StartRefusal(const AppContext& app, const std::string& box_text);
// Ed_Sound's change handler: BtPlay is enabled only when the sound box names an existing file.
void SoundChanged(UiContext& ui);

// F_Mail: opens a new message to the address the label shows.
void MailClick(UiContext& ui);
// The mouse over F_Mail turns its text red; leaving it, magenta again.
void MailHover(UiContext& ui);
void MailLeave(UiContext& ui);

}  // namespace tarnbeck::ui
