#include <gtest/gtest.h>

#include <algorithm>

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

TEST(ImageList, DrawBlendsWithAlphaAndGreysWhenDisabled) {
  TImageList list;
  list.SetSize(2, 1);
  // Left pixel transparent, right pixel opaque red.
  list.AddPixels({0x00000000u, 0xFFFF0000u}, 2, 1, false);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 4, 2);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 4, 2};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  list.Draw(dc, 0, 0, 0, true);
  list.Draw(dc, 2, 1, 0, false);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));  // transparent: background stays
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));      // opaque: the image's colour
  COLORREF grey = GetPixel(dc, 3, 1);                 // disabled: a grey between red and white
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey));
  EXPECT_NE(grey, RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace
