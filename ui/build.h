// The window's build and close, as far as they are the program's and not the toolkit's: the
// binding creates the widgets from the form's control table, then calls BuildMainWindow; when the
// window closes, it calls CloseMainWindow.
#pragma once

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

}  // namespace tarnbeck::ui
