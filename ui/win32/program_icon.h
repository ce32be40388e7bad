// The program's icon on its window.
#pragma once

namespace tarnbeck::win32ui {

// Sets the program's icon (icon 1 of the executable's resources, tarnbeck.rc) as the big and the
// small icon of `window` (an HWND), each in the size the system shows it at. The images are the
// system's to keep (shared) for the life of the program. Window's thread.
void SetProgramIcon(void* window);

}  // namespace tarnbeck::win32ui
