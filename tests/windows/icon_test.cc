// The program's icon on the real window under Wine (headless): the window built as tarnbeck.exe
// builds it, with the executable's icon resource (tarnbeck.rc, linked into this test as into the
// program), shows a drawn icon in the system's big and small sizes, read back as the system reads
// it (WM_GETICON). Another process cannot read an icon's image under Wine, hence this test in the
// window's own process.

#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scripted_dialogs.h"
#include "ui/model/main_form.h"
#include "ui/win32/program_icon.h"
#include "ui/win32/window_binding.h"

namespace tarnbeck::win32ui {
namespace {

struct IconImage {
  int width = 0, height = 0;
  int drawn = 0;  // pixels that are not clear
};

IconImage ImageOf(HICON icon) {
  IconImage image;
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return image;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
  image.width = bitmap.bmWidth;
  image.height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = bitmap.bmWidth;
  format.bmiHeader.biHeight = -bitmap.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<std::size_t>(bitmap.bmWidth * bitmap.bmHeight));
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &format,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (const DWORD pixel : pixels) image.drawn += (pixel >> 24) != 0 ? 1 : 0;
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return image;
}

TEST(ProgramIcon, TheWindowShowsTheIconInTheSystemsSizes) {
  testing::ScriptedDialogs dialogs;
  model::MainForm form{dialogs};
  MainWindow window{form};
  HWND handle = static_cast<HWND>(window.Handle());
  ASSERT_EQ(SendMessageW(handle, WM_GETICON, ICON_BIG, 0), 0) << "an icon before it was set";
  SetProgramIcon(handle);
  const struct {
    const char* which;
    WPARAM kind;
    int width, height;
  } cases[] = {
      {"big", ICON_BIG, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)},
      {"small", ICON_SMALL, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.which);
    const IconImage image =
        ImageOf(reinterpret_cast<HICON>(SendMessageW(handle, WM_GETICON, c.kind, 0)));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // Drawn from the program's picture, not a clear square: at least a quarter of its pixels.
    EXPECT_GE(image.drawn * 4, image.width * image.height) << image.drawn << " drawn";
  }
}

}  // namespace
}  // namespace tarnbeck::win32ui
