// The gauge control: its messages, and what it paints.
#include <windows.h>

#include <gtest/gtest.h>

#include "gauge.h"
#include "resource_ids.h"

namespace tarn::program {

namespace {

// One percent of the default range is two pixels here, which keeps the expected bar edges whole
// numbers; the pixel positions in the tests assume a border of 2 on each side.
constexpr int kWidth = 204;  // inner width 200
constexpr int kHeight = 64;

class GaugeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, so within one process the class is registered repeatedly and
    // the call must succeed every time.
    ASSERT_TRUE(RegisterGaugeClass(GetModuleHandleA(nullptr)));
    // A popup without caption or border has a client area of the full kWidth by kHeight. It is
    // never made visible, so the tests get their pixels through WM_PRINTCLIENT.
    gauge = CreateWindowA(TARN_GAUGE_CLASS, "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(gauge, nullptr);
  }
  void TearDown() override { DestroyWindow(gauge); }

  // Paints the gauge into a bitmap of its size and reads pixels back.
  struct Picture {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    ~Picture() {
      // GDI does not delete a bitmap that is still selected into a device context, so the old one
      // goes back in first.
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
  };
  // The caller owns the result and must delete it, which frees the GDI handles. It is a snapshot:
  // after changing a setting, paint again.
  Picture *Paint() {
    const HDC screen = GetDC(nullptr);
    Picture *p = new Picture{CreateCompatibleDC(screen), nullptr, nullptr};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel, colours are stored exactly, so the tests can compare them for equality.
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    p->bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    p->old = SelectObject(p->dc, p->bitmap);
    SendMessageA(gauge, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(p->dc), PRF_CLIENT);
    return p;
  }

  HWND gauge = nullptr;
};

TEST_F(GaugeTest, MessagesKeepTheSettings) {
  EXPECT_EQ(SendMessageA(gauge, GAUGE_GETRANGE, 0, 0), 100);
  EXPECT_EQ(SendMessageA(gauge, GAUGE_GETPOS, 0, 0), 0);
  EXPECT_EQ(SendMessageA(gauge, GAUGE_GETORIENT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(gauge, WM_GETFONT, 0, 0), 0);
  SendMessageA(gauge, GAUGE_SETRANGE, 250, 0);
  SendMessageA(gauge, GAUGE_SETPOS, 30, 0);
  // The delta adds to the position: 30 + 12 gives the 42 expected below.
  SendMessageA(gauge, GAUGE_DELTAPOS, 12, 0);
  SendMessageA(gauge, GAUGE_SETORIENT, GAUGE_BOTTOM_TO_TOP, 0);
  // Colours travel in lParam, while range, position and orientation travel in wParam.
  SendMessageA(gauge, GAUGE_SETBARCOLOR, 0, RGB(192, 192, 192));
  SendMessageA(gauge, GAUGE_SETBKCOLOR, 0, RGB(1, 2, 3));
  EXPECT_EQ(SendMessageA(gauge, GAUGE_GETRANGE, 0, 0), 250);
  EXPECT_EQ(SendMessageA(gauge, GAUGE_GETPOS, 0, 0), 42);
  EXPECT_EQ(SendMessageA(gauge, GAUGE_GETORIENT, 0, 0), GAUGE_BOTTOM_TO_TOP);
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(gauge, GAUGE_GETBARCOLOR, 0, 0)), RGB(192, 192, 192));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(gauge, GAUGE_GETBKCOLOR, 0, 0)), RGB(1, 2, 3));
  const HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  SendMessageA(gauge, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(gauge, WM_GETFONT, 0, 0)), font);
}

TEST_F(GaugeTest, ThirtySevenPercentFillsTheLeftOfTheInnerWidth) {
  SendMessageA(gauge, GAUGE_SETBARCOLOR, 0, RGB(0, 0, 255));
  SendMessageA(gauge, GAUGE_SETBKCOLOR, 0, RGB(255, 255, 255));
  SendMessageA(gauge, GAUGE_SETPOS, 37, 0);
  Picture *p = Paint();
  EXPECT_EQ(p->At(0, 0), RGB(0, 0, 0));  // the frame
  // Row 3 lies above the centred text: 74 of the 200 inner pixels are bar.
  const int row = 3;
  EXPECT_EQ(p->At(2, row), RGB(0, 0, 255));
  EXPECT_EQ(p->At(2 + 73, row), RGB(0, 0, 255));
  // With the bar starting at x = 2, 74 pixels end at x = 75, so 76 is the first background pixel.
  EXPECT_EQ(p->At(2 + 74, row), RGB(255, 255, 255));
  EXPECT_EQ(p->At(kWidth - 3, row), RGB(255, 255, 255));
  // The percentage at the centre is drawn in the bar colour over the rest.
  int barPixels = 0;
  // The scan starts at x = 82, past the bar's end, so bar-coloured pixels found here come from the
  // text.
  for (int y = kHeight / 2 - 6; y < kHeight / 2 + 6; ++y)
    for (int x = 2 + 80; x < kWidth - 2; ++x) barPixels += p->At(x, y) == RGB(0, 0, 255);
  EXPECT_GT(barPixels, 10);
  delete p;
}

TEST_F(GaugeTest, OrientationsAndPositionsBeyondTheRange) {
  SendMessageA(gauge, GAUGE_SETBARCOLOR, 0, RGB(0, 0, 255));
  SendMessageA(gauge, GAUGE_SETBKCOLOR, 0, RGB(255, 255, 255));
  SendMessageA(gauge, GAUGE_SETPOS, 50, 0);
  SendMessageA(gauge, GAUGE_SETORIENT, GAUGE_RIGHT_TO_LEFT, 0);
  Picture *p = Paint();
  EXPECT_EQ(p->At(3, 3), RGB(255, 255, 255));
  EXPECT_EQ(p->At(kWidth - 4, 3), RGB(0, 0, 255));
  delete p;

  SendMessageA(gauge, GAUGE_SETORIENT, GAUGE_TOP_TO_BOTTOM, 0);
  SendMessageA(gauge, GAUGE_SETPOS, 500, 0);  // beyond the range: full
  p = Paint();
  // Filling from the top reaches the bottom rows last, so bar colour here shows that 500 of 100 is
  // drawn as full.
  EXPECT_EQ(p->At(3, kHeight - 4), RGB(0, 0, 255));
  EXPECT_EQ(p->At(3, 3), RGB(0, 0, 255));
  delete p;
}

}  // namespace

}  // namespace tarn::program
