// Image list with alpha, and raw-data resource streams.
#include <algorithm>

#include "UiInternal.h"

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}
TImageList::~TImageList() = default;

void TImageList::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) throw Exception(L"Invalid image size");
  if (count_ > 0 && (width != width_ || height != height_)) throw Exception(L"Image size cannot change while images are held");
  width_ = width;
  height_ = height;
}

void TImageList::AddPixels(const std::vector<DWORD>& bgra, int width, int height, bool premultiplied) {
  if (height != height_ || width <= 0 || width % width_ != 0 || bgra.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw Exception(L"Bitmap of " + std::to_wstring(width) + L"x" + std::to_wstring(height) +
                    L" does not fit images of " + std::to_wstring(width_) + L"x" + std::to_wstring(height_));
  bool anyAlpha = false;
  for (DWORD px : bgra) anyAlpha = anyAlpha || (px >> 24) != 0;
  const int added = width / width_;
  std::vector<DWORD> merged(static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(count_ + added));
  const int totalWidth = width_ * (count_ + added);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_ * count_; ++x)
      merged[static_cast<size_t>(y * totalWidth + x)] = pixels_[static_cast<size_t>(y * width_ * count_ + x)];
    for (int x = 0; x < width; ++x) {
      DWORD px = bgra[static_cast<size_t>(y * width + x)];
      // A bitmap without any alpha is opaque (a plain 32-bit colour bitmap).
      DWORD a = anyAlpha ? (px >> 24) : 255;
      DWORD r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
      if (!premultiplied || !anyAlpha) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
      }
      merged[static_cast<size_t>(y * totalWidth + width_ * count_ + x)] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  pixels_ = std::move(merged);
  count_ += added;
}

void TImageList::AddBitmapResource(HMODULE module, const String& name, bool premultiplied) {
  HRSRC res = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  HGLOBAL mem = res ? LoadResource(module, res) : nullptr;
  const auto* data = mem ? static_cast<const unsigned char*>(LockResource(mem)) : nullptr;
  const DWORD size = res ? SizeofResource(module, res) : 0;
  if (!data || size < sizeof(BITMAPINFOHEADER)) throw Exception(L"Bitmap resource " + name + L" not found");
  BITMAPINFOHEADER h;
  std::copy(data, data + sizeof(h), reinterpret_cast<unsigned char*>(&h));
  if (h.biBitCount != 32 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) || h.biWidth <= 0 || h.biHeight == 0)
    throw Exception(L"Bitmap resource " + name + L" is not an uncompressed 32-bit image");
  size_t offset = h.biSize + (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0) + h.biClrUsed * 4;
  const int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const size_t need = offset + static_cast<size_t>(w) * static_cast<size_t>(ht) * 4;
  if (need > size) throw Exception(L"Bitmap resource " + name + L" is truncated");
  std::vector<DWORD> px(static_cast<size_t>(w) * static_cast<size_t>(ht));
  for (int y = 0; y < ht; ++y) {
    const int srcRow = h.biHeight < 0 ? y : ht - 1 - y;  // positive height: bottom-up
    std::copy(data + offset + static_cast<size_t>(srcRow) * w * 4, data + offset + static_cast<size_t>(srcRow + 1) * w * 4,
              reinterpret_cast<unsigned char*>(px.data() + static_cast<size_t>(y) * w));
  }
  AddPixels(px, w, ht, premultiplied);
}

DWORD TImageList::Pixel(int index, int x, int y) const {
  if (index < 0 || index >= count_ || x < 0 || x >= width_ || y < 0 || y >= height_) throw Exception(L"Image index out of range");
  return pixels_[static_cast<size_t>(y * width_ * count_ + index * width_ + x)];
}

void TImageList::Draw(HDC dc, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= count_ || !dc) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width_;
  bi.bmiHeader.biHeight = -height_;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return;
  auto* out = static_cast<DWORD*>(bits);
  for (int yy = 0; yy < height_; ++yy) {
    for (int xx = 0; xx < width_; ++xx) {
      DWORD p = Pixel(index, xx, yy);
      if (!enabled) {
        // Greyed: luminance at half opacity.
        DWORD a = p >> 24;
        DWORD l = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        a /= 2;
        l /= 2;
        p = (a << 24) | (l << 16) | (l << 8) | l;
      }
      out[yy * width_ + xx] = p;
    }
  }
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width_, height_, mem, 0, 0, width_, height_, bf);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

void TImageList::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  if (p.Name == L"Width") SetSize(static_cast<int>(PropInt(p)), height_);
  else if (p.Name == L"Height") SetSize(width_, static_cast<int>(PropInt(p)));
  else if (p.Name == L"ColorDepth") {
    if (PropIdent(p) != L"cd32Bit") BadValue(p);
  } else if (p.Name == L"ResourceBitmap") {
    AddBitmapResource(ctx.module, PropString(p));
  } else {
    TComponent::ApplyProperty(p, ctx);
  }
}

TResourceStream::TResourceStream(HMODULE module, const String& name, const wchar_t* type) {
  HRSRC res = FindResourceW(module, name.c_str(), type);
  HGLOBAL mem = res ? LoadResource(module, res) : nullptr;
  data_ = mem ? static_cast<const unsigned char*>(LockResource(mem)) : nullptr;
  if (!data_) throw Exception(L"Resource " + name + L" not found");
  size_ = SizeofResource(module, res);
}
