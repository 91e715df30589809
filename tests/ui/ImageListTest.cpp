#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "Controls.h"

namespace {

TEST(ImageList, ContactPictureLoadsUprightWithItsTransparentBorder) {
  TImageList list;
  list.SetSize(24, 24);
  list.AddBitmapResource(GetModuleHandleW(nullptr), L"QQPENGUIN");
  ASSERT_EQ(list.Count(), 1);
  // Bounding box of the visible pixels: columns 4-18, rows 3-18 from the top.
  int left = 99, top = 99, right = -1, bottom = -1;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (list.Pixel(0, x, y) >> 24) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 18);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 18);
}

TEST(ImageList, StraightAlphaIsPremultipliedAndOpaqueBitmapsStayOpaque) {
  struct Case {
    DWORD in;
    bool premultiplied;
    DWORD out;
  };
  const Case cases[] = {
      {0x80FF4020u, false, 0x80802010u},  // half-transparent, straight
      {0x80804020u, true, 0x80804020u},   // already premultiplied
      {0xFF123456u, false, 0xFF123456u},  // opaque
      {0x00000000u, false, 0x00000000u},  // transparent
  };
  for (const auto& c : cases) {
    TImageList list;
    list.SetSize(1, 1);
    list.AddPixels({c.in, 0xFF000000u}, 2, 1, c.premultiplied);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Pixel(0, 0, 0), c.out) << std::hex << c.in;
  }
  // A 32-bit bitmap whose alpha bytes are all zero is a plain colour bitmap.
  TImageList plain;
  plain.SetSize(1, 1);
  plain.AddPixels({0x00123456u}, 1, 1, false);
  EXPECT_EQ(plain.Pixel(0, 0, 0), 0xFF123456u);
}

TEST(ImageList, RejectsBitmapsOfAnotherSize) {
  TImageList list;
  list.SetSize(24, 24);
  EXPECT_THROW(list.AddPixels(std::vector<DWORD>(23 * 24), 23, 24, false), Exception);
  EXPECT_THROW(list.AddPixels(std::vector<DWORD>(24 * 23), 24, 23, false), Exception);
  EXPECT_EQ(list.Count(), 0);
}

// A white memory bitmap to draw on.
class Canvas {
 public:
  Canvas(int width, int height) {
    const WindowDc screen(nullptr);
    dc_.Reset(CreateCompatibleDC(screen.Get()));
    bitmap_.Reset(CreateCompatibleBitmap(screen.Get(), width, height));
    selected_.emplace(dc_.Get(), bitmap_.Get());
    RECT all{0, 0, width, height};
    FillRect(dc_.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  HDC Dc() const { return dc_.Get(); }
  COLORREF At(int x, int y) const { return GetPixel(dc_.Get(), x, y); }

 private:
  MemoryDc dc_;
  GdiObject<HBITMAP> bitmap_;
  std::optional<SelectScope> selected_;  // goes first: the bitmap is selected out before it is deleted
};

TEST(ImageList, DrawBlendsWithAlphaAndGreysWhenDisabled) {
  TImageList list;
  list.SetSize(2, 1);
  // Left pixel transparent, right pixel opaque red.
  list.AddPixels({0x00000000u, 0xFFFF0000u}, 2, 1, false);
  const Canvas canvas(4, 2);
  list.Draw(canvas.Dc(), RECT{0, 0, 2, 1}, 0, true);
  list.Draw(canvas.Dc(), RECT{2, 1, 4, 2}, 0, false);
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255));  // transparent: background stays
  EXPECT_EQ(canvas.At(1, 0), RGB(255, 0, 0));      // opaque: the image's colour
  COLORREF grey = canvas.At(3, 1);                 // disabled: a grey between red and white
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey));
  EXPECT_NE(grey, RGB(255, 255, 255));
}

// Drawn into a larger rectangle (a higher DPI), the image keeps its shape: at
// twice the size every pixel becomes a 2 x 2 block; at one and a half times
// the middle pixel mixes its two neighbours.
TEST(ImageList, DrawScaledToARectangle) {
  TImageList list;
  list.SetSize(2, 1);
  list.AddPixels({0xFF0000FFu, 0xFFFF0000u}, 2, 1, false);  // opaque blue, opaque red
  const Canvas canvas(8, 4);
  list.Draw(canvas.Dc(), RECT{0, 0, 4, 2}, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, y), x < 2 ? RGB(0, 0, 255) : RGB(255, 0, 0)) << x << "," << y;
  }
  EXPECT_EQ(canvas.At(4, 0), RGB(255, 255, 255));  // nothing beyond the rectangle
  EXPECT_EQ(canvas.At(0, 2), RGB(255, 255, 255));

  list.Draw(canvas.Dc(), RECT{0, 3, 3, 4}, 0);  // 2 pixels onto 3
  EXPECT_EQ(canvas.At(0, 3), RGB(0, 0, 255));
  EXPECT_EQ(canvas.At(2, 3), RGB(255, 0, 0));
  const COLORREF middle = canvas.At(1, 3);
  EXPECT_NEAR(GetRValue(middle), 128, 2);
  EXPECT_NEAR(GetBValue(middle), 128, 2);
  EXPECT_EQ(GetGValue(middle), 0);
}

}  // namespace
