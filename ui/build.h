// The window's build and close, as far as they are the program's and not the toolkit's: the
// binding creates the widgets from the form's control table, then calls BuildMainWindow; when the
// window closes, it calls CloseMainWindow.
#pragma once

#include <string>
#include <vector>

#include "ui/handlers.h"

namespace tarnbeck::ui {

// Wires every event of the form (ui.app.engine.form) to its handler, then runs StartUp with the
// command-line `parameters` (those after the program's own path), which may start a job or ask the
// window to close. Once, on the window's thread, before any other thread uses the form. `ui`
// must outlive the form's use: the handlers keep a reference to it.
void BuildMainWindow(UiContext& ui, const std::vector<std::string>& parameters);

// The window's close handler: stops a running job and saves the settings. Window's thread.
void CloseMainWindow(UiContext& ui);

}  // namespace tarnbeck::ui
