/*
 * Hands the window its big and small icon, each loaded from the executable's icon resource at the
 * size the system reports for that kind.
 */
#include "ui/win32/program_icon.h"

#include <windows.h>

namespace tarnbeck::win32ui {

void SetProgramIcon(void* window) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const struct {
    WPARAM which;
    int width, height;
  } icons[] = {{ICON_BIG, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)},
               {ICON_SMALL, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)}};
  for (const auto& icon : icons) {
    // LR_SHARED: the system keeps the image, so no DestroyIcon is owed for it.
    HANDLE image =
        LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, icon.width, icon.height, LR_SHARED);
    SendMessageW(static_cast<HWND>(window), WM_SETICON, icon.which,
                 reinterpret_cast<LPARAM>(image));
  }
}

}  // namespace tarnbeck::win32ui
