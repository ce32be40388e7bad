// The window's build and close, as far as they are the program's and not the toolkit's: the
// binding creates the widgets from the form's control table, then calls BuildMainWindow; when the
// window closes, it calls CloseMainWindow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/handlers.h"

namespace tarnbeck::ui {

// Wires every event of the form (ui.app.form) to its handler, then runs StartUp with the
// command-line `parameters` (those after the program's own path), which may start a job or ask the
// window to close. Once, on the window's thread, before any other thread uses the form. `ui`
// must outlive the form's use: the handlers keep a reference to it.
void BuildMainWindow(UiContext& ui, const std::vector<std::string>& parameters);

// The window's close handler. True when the window may close now: the settings have been saved.
// While a job runs it is asked to stop and false is returned; the window is asked to close again
// once the job has ended. Window's thread.
bool CloseMainWindow(UiContext& ui);

// How long a close waits for a stopped job to end before it gives up on it: a stop ends a job
// within a transfer, or the wait for one window on a slow device; a job whose thread hangs in a
// call of the system (a share whose server stopped answering) ends only when that call returns.
inline constexpr std::int64_t kStuckJobCloseMs = 5000;

// A close was put off for a job that has not ended kStuckJobCloseMs after its stop was asked: the
// settings are saved as at any close (the unfinished job remembered as the options say; every
// destination is a prefix of its source, to be continued by the next run) and true is returned
// when the program is to end now without waiting for the job's thread. False when the job has
// ended meanwhile (its end closes the window). Window's thread.
bool CloseStuckJob(UiContext& ui);

}  // namespace tarnbeck::ui
