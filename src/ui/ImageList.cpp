// Image list with alpha, and raw-data resource streams.
#include <algorithm>
#include <vector>

#include "UiInternal.h"

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}
TImageList::~TImageList() = default;

// The size cannot change once images are held, because the stored pixel layout depends on it.
// Setting the same size again is allowed.
void TImageList::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) throw Exception(L"Invalid image size");
  if (count_ > 0 && (width != width_ || height != height_)) throw Exception(L"Image size cannot change while images are held");
  width_ = width;
  height_ = height;
}

// pixels_ holds all images side by side as one strip, and row y carries row y of every image. The
// added bitmap must be a whole number of images wide. For example, with width_ 16 and count_ 2, a
// 48x16 bitmap adds 3 images, and each merged row is 80 wide: old pixels fill columns 0–31 and new
// ones 32–79.
void TImageList::AddPixels(const std::vector<DWORD>& bgra, int width, int height, bool premultiplied) {
  if (height != height_ || width <= 0 || width % width_ != 0 || bgra.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw Exception(L"Bitmap of " + DecimalText(width) + L"x" + DecimalText(height) +
                    L" does not fit images of " + DecimalText(width_) + L"x" + DecimalText(height_));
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
      // Straight alpha is premultiplied here. For example, a = 128 and r = 200 gives r =
      // 200*128/255 = 100. When alpha was forced to 255, the colour stays unchanged.
      if (!premultiplied || !anyAlpha) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
      }
      merged[static_cast<size_t>(y * totalWidth + width_ * count_ + x)] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // pixels_ and count_ change only here, after all the checks have passed.
  pixels_ = std::move(merged);
  count_ += added;
}

// Reads a 32-bit DIB resource and turns its rows top-down before adding it as images.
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
  // Pixels start after the header, then three 4-byte masks (12 bytes) when BI_BITFIELDS is used
  // with a plain header, then biClrUsed colour-table entries of 4 bytes each.
  size_t offset = h.biSize + (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0) + h.biClrUsed * 4;
  const int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const size_t need = offset + static_cast<size_t>(w) * static_cast<size_t>(ht) * 4;
  if (need > size) throw Exception(L"Bitmap resource " + name + L" is truncated");
  std::vector<DWORD> px(static_cast<size_t>(w) * static_cast<size_t>(ht));
  // 32-bit rows need no padding, so a row is exactly width*4 bytes.
  const size_t rowPixels = static_cast<size_t>(w), rowBytes = rowPixels * 4;
  for (int y = 0; y < ht; ++y) {
    // For a positive-height bitmap 16 rows high, output row 0 comes from stored row 15.
    const int srcRow = h.biHeight < 0 ? y : ht - 1 - y;  // positive height: bottom-up
    const unsigned char* row = data + offset + static_cast<size_t>(srcRow) * rowBytes;
    std::copy(row, row + rowBytes, reinterpret_cast<unsigned char*>(px.data() + static_cast<size_t>(y) * rowPixels));
  }
  AddPixels(px, w, ht, premultiplied);
}

// Pixels are stored premultiplied. For example, with width_ 16 and count_ 3, index 2 at x 5, y 1
// reads element 1*48 + 32 + 5 = 85.
DWORD TImageList::Pixel(int index, int x, int y) const {
  if (index < 0 || index >= count_ || x < 0 || x >= width_ || y < 0 || y >= height_) throw Exception(L"Image index out of range");
  return pixels_[static_cast<size_t>(y * width_ * count_ + index * width_ + x)];
}

namespace {

// Premultiplied BGRA pixels, top-down rows.
struct Pixels {
  int width = 0, height = 0;
  std::vector<DWORD> bgra;
};

// One axis of an area-averaging resample: for each target pixel, the source
// pixels it covers and by how much (weights of a pixel add up to 1).
struct Coverage {
  int first = 0;
  std::vector<double> weights;
};

// Each target pixel covers step = from/to source pixels, starting at t*step. Weights are
// overlap/step, so the weights of one target add up to 1. For example, 16 to 24 gives step 0.667,
// and target 1 takes sources 0 and 1 at 0.5 each. At 16 to 32, each target takes one source at
// weight 1.
std::vector<Coverage> AxisCoverage(int from, int to) {
  std::vector<Coverage> axis(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int t = 0; t < to; ++t) {
    const double start = t * step, end = (t + 1) * step;
    Coverage& c = axis[static_cast<size_t>(t)];
    c.first = static_cast<int>(start);
    for (int src = c.first; src < from && src < end; ++src) {
      const double overlap = std::min<double>(src + 1, end) - std::max<double>(src, start);
      if (overlap > 0) c.weights.push_back(overlap / step);
    }
  }
  return axis;
}

// The image resampled to width x height by area averaging: at whole-number
// factors each pixel becomes a block, in between the edges are blended, so
// the picture keeps its shape at every DPI.
Pixels Resample(const Pixels& in, int width, int height) {
  if (width == in.width && height == in.height) return in;
  const std::vector<Coverage> cols = AxisCoverage(in.width, width), rows = AxisCoverage(in.height, height);
  Pixels out{width, height, std::vector<DWORD>(static_cast<size_t>(width) * static_cast<size_t>(height))};
  for (int y = 0; y < height; ++y) {
    const Coverage& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Coverage& col = cols[static_cast<size_t>(x)];
      double sum[4] = {0, 0, 0, 0};
      for (size_t j = 0; j < row.weights.size(); ++j) {
        for (size_t i = 0; i < col.weights.size(); ++i) {
          const DWORD p = in.bgra[static_cast<size_t>((row.first + static_cast<int>(j)) * in.width + col.first +
                                                      static_cast<int>(i))];
          const double w = row.weights[j] * col.weights[i];
          // Channels 0 to 3 are blue, green, red and alpha. Each weighted sum is rounded with +0.5
          // and capped at 255.
          for (int channel = 0; channel < 4; ++channel) sum[channel] += w * ((p >> (8 * channel)) & 0xFF);
        }
      }
      DWORD q = 0;
      for (int channel = 0; channel < 4; ++channel)
        q |= static_cast<DWORD>(std::min(255.0, sum[channel] + 0.5)) << (8 * channel);
      out.bgra[static_cast<size_t>(y * width + x)] = q;
    }
  }
  return out;
}

// Greyed: luminance at half opacity (premultiplied, so the colour halves too).
DWORD Greyed(DWORD p) {
  // Luminance uses weights of 30, 59 and 11 percent. For example, opaque white 0xFFFFFFFF becomes
  // 0x7F7F7F7F.
  const DWORD a = (p >> 24) / 2;
  const DWORD l = ((((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100) / 2;
  return (a << 24) | (l << 16) | (l << 8) | l;
}

// Blends premultiplied pixels onto dc with their alpha, top-left at x, y.
void Blend(HDC dc, int x, int y, const Pixels& image) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = image.width;
  // A negative height makes the DIB section top-down, matching the row order of Pixels.
  bi.bmiHeader.biHeight = -image.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The bitmap is declared before the select scope, so it is selected out of the memory context
  // before it is deleted. If creation fails, or GdiAlphaBlend is unavailable, nothing is drawn.
  const GdiObject<HBITMAP> bitmap(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return;
  std::copy(image.bgra.begin(), image.bgra.end(), static_cast<DWORD*>(bits));
  const MemoryDc mem(CreateCompatibleDC(dc));
  if (!mem) return;
  const SelectScope selected(mem.Get(), bitmap.Get());
  const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (const auto alphaBlend = SystemFunctions::GdiAlphaBlend())
    alphaBlend(dc, x, y, image.width, image.height, mem.Get(), 0, 0, image.width, image.height, bf);
}

}  // namespace

void TImageList::Draw(HDC dc, const RECT& target, int index, bool enabled) const {
  const int w = target.right - target.left, h = target.bottom - target.top;
  // An out-of-range index, a null context or an empty target draws nothing and does not throw.
  if (index < 0 || index >= count_ || !dc || w <= 0 || h <= 0) return;
  Pixels image{width_, height_, std::vector<DWORD>(static_cast<size_t>(width_) * static_cast<size_t>(height_))};
  for (int yy = 0; yy < height_; ++yy)
    for (int xx = 0; xx < width_; ++xx) image.bgra[static_cast<size_t>(yy * width_ + xx)] = Pixel(index, xx, yy);
  // The target is in device pixels, so the image is area-resampled to whatever size the caller's
  // rectangle has.
  Pixels scaled = Resample(image, w, h);
  if (!enabled)
    for (DWORD& p : scaled.bgra) p = Greyed(p);
  Blend(dc, target.left, target.top, scaled);
}

void TImageList::ApplyProperty(const TPropertyDesc& p, TLoadContext& ctx) {
  if (p.Name == L"Width") SetSize(static_cast<int>(PropInt(p)), height_);
  else if (p.Name == L"Height") SetSize(width_, static_cast<int>(PropInt(p)));
  else if (p.Name == L"ColorDepth") {
    // Only 32-bit colour depth is accepted.
    if (PropIdent(p) != L"cd32Bit") BadValue(p);
  } else if (p.Name == L"ResourceBitmap") {
    // The bitmap is loaded from the load context's module, using the default premultiplied
    // argument.
    AddBitmapResource(ctx.module, PropString(p));
  } else {
    TComponent::ApplyProperty(p, ctx);
  }
}

// The stream points at the locked resource data in the module without copying it. The size comes
// from SizeofResource.
TResourceStream::TResourceStream(HMODULE module, const String& name, const wchar_t* type) {
  HRSRC res = FindResourceW(module, name.c_str(), type);
  HGLOBAL mem = res ? LoadResource(module, res) : nullptr;
  data_ = mem ? static_cast<const unsigned char*>(LockResource(mem)) : nullptr;
  if (!data_) throw Exception(L"Resource " + name + L" not found");
  size_ = SizeofResource(module, res);
}
