#!/usr/bin/env python3
"""Draws Lumivar's artwork and writes it next to this script.

  MAINICON.ico   the application icon: a white crested helmet on a red disc
                 with a silver rim; one 256 x 256 PNG image and 48, 32, 24 and
                 16 pixel 32-bit images.
  QQPENGUIN.bmp  the status bar's contact picture: a 24 x 24 penguin with a
                 red scarf, 32-bit with alpha.

Standard library only. Shapes are signed-distance functions in a unit square
(the penguin uses pixel units); each pixel's coverage comes from the distance
at its centre, which gives one pixel of anti-aliasing at every size. Layers are
composited with straight (non-premultiplied) alpha.

Run: python3 resources/art/generate.py          (writes both files)
     python3 resources/art/generate.py --check  (exit 1 when a file differs from what the script draws)
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- geometry

def length(x, y):
    return math.sqrt(x * x + y * y)


def circle(cx, cy, r):
    return lambda x, y: length(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry, angle=0.0):
    """Approximate signed distance to an ellipse, optionally rotated (radians)."""
    ca, sa = math.cos(angle), math.sin(angle)

    def sd(x, y):
        px, py = x - cx, y - cy
        qx, qy = ca * px + sa * py, -sa * px + ca * py
        k0 = length(qx / rx, qy / ry)
        k1 = length(qx / (rx * rx), qy / (ry * ry))
        if k1 == 0.0:
            return -min(rx, ry)
        return k0 * (k0 - 1.0) / k1
    return sd


def polygon(points):
    """Exact signed distance to a simple polygon (negative inside)."""
    pts = list(points)
    n = len(pts)

    def sd(x, y):
        d = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        s = 1.0
        j = n - 1
        for i in range(n):
            vix, viy = pts[i]
            vjx, vjy = pts[j]
            ex, ey = vjx - vix, vjy - viy
            wx, wy = x - vix, y - viy
            ee = ex * ex + ey * ey
            t = 0.0 if ee == 0 else max(0.0, min(1.0, (wx * ex + wy * ey) / ee))
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1 = y >= viy
            c2 = y < vjy
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                s = -s
            j = i
        return s * math.sqrt(d)
    return sd


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def halfplane(x0, y0, x1, y1):
    """Negative on the left of the directed line (x0,y0) -> (x1,y1) (y down)."""
    dx, dy = x1 - x0, y1 - y0
    n = length(dx, dy)
    return lambda x, y: ((x - x0) * dy - (y - y0) * dx) / n


def bezier(p0, p1, p2, p3, steps=12):
    out = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                    u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return out


# ---------------------------------------------------------------- painting

def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def linear_gradient(c0, c1, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    dd = dx * dx + dy * dy

    def paint(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / dd))
        return lerp(c0, c1, t)
    return paint


def solid(c):
    return lambda x, y: c


class Canvas:
    """RGBA floats in 0..1, straight alpha; pixel (i, j) covers [i, i+1) x [j, j+1)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def fill(self, shape, paint, scale, opacity=1.0, box=None):
        """Composites shape (in shape units; scale = pixels per unit) over the canvas."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for j in range(max(0, y0), min(self.h, y1)):
            for i in range(max(0, x0), min(self.w, x1)):
                ux, uy = (i + 0.5) / scale, (j + 0.5) / scale
                d = shape(ux, uy) * scale
                cov = 0.5 - d
                if cov <= 0.0:
                    continue
                a = min(1.0, cov) * opacity
                r, g, b = paint(ux, uy)
                p = self.px[j * self.w + i]
                oa = a + p[3] * (1.0 - a)
                if oa <= 0.0:
                    continue
                for k, c in enumerate((r, g, b)):
                    p[k] = (c / 255.0 * a + p[k] * p[3] * (1.0 - a)) / oa
                p[3] = oa

    def rgba_rows(self):
        """Rows top-down, each a list of (r, g, b, a) bytes; fully transparent pixels are 0,0,0,0."""
        rows = []
        for j in range(self.h):
            row = []
            for i in range(self.w):
                r, g, b, a = self.px[j * self.w + i]
                a8 = int(round(a * 255))
                if a8 == 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append((int(round(r * 255)), int(round(g * 255)), int(round(b * 255)), a8))
            rows.append(row)
        return rows


# ---------------------------------------------------------------- the helmet icon

def draw_icon(size):
    c = Canvas(size, size)
    s = float(size)
    # Silver rim with a soft bevel, then the red disc.
    c.fill(circle(0.5, 0.5, 0.485), linear_gradient((242, 243, 247), (128, 131, 140), 0.2, 0.1, 0.8, 0.9), s)
    c.fill(circle(0.5, 0.5, 0.445), linear_gradient((140, 143, 152), (236, 237, 242), 0.2, 0.1, 0.8, 0.9), s)
    c.fill(circle(0.5, 0.5, 0.425), linear_gradient((236, 48, 44), (168, 16, 22), 0.3, 0.15, 0.7, 0.9), s)

    # The helmet, in profile facing left: a crest arching over the dome, the
    # dome, a cheek guard reaching down at the front and a flared neck guard
    # at the back, with an almond eye opening and the slit below it.
    crest = intersect(subtract(ellipse(0.535, 0.455, 0.295, 0.305), ellipse(0.56, 0.5, 0.235, 0.235)),
                      halfplane(0.87, 0.60, 0.19, 0.49))
    outline = []
    outline += bezier((0.30, 0.50), (0.30, 0.35), (0.42, 0.30), (0.54, 0.30))      # brow up to the top
    outline += bezier((0.54, 0.30), (0.67, 0.30), (0.75, 0.40), (0.74, 0.52))[1:]  # top down the back
    outline += bezier((0.74, 0.52), (0.73, 0.62), (0.76, 0.69), (0.81, 0.74))[1:]  # neck guard flare
    outline += bezier((0.81, 0.74), (0.72, 0.76), (0.64, 0.72), (0.60, 0.66))[1:]  # under the neck guard
    outline += bezier((0.60, 0.66), (0.56, 0.70), (0.52, 0.78), (0.45, 0.80))[1:]  # back of the cheek guard
    outline += bezier((0.45, 0.80), (0.40, 0.80), (0.35, 0.78), (0.33, 0.74))[1:]  # chin
    outline += bezier((0.33, 0.74), (0.31, 0.66), (0.29, 0.58), (0.30, 0.50))[1:]  # front edge
    body = polygon(outline)
    eye = ellipse(0.405, 0.545, 0.085, 0.032, -0.12)
    slit = polygon([(0.33, 0.55), (0.37, 0.56), (0.365, 0.70), (0.335, 0.73), (0.32, 0.62)])
    helmet = subtract(body, union(eye, slit))
    white = linear_gradient((255, 255, 255), (214, 216, 224), 0.40, 0.35, 0.70, 0.85)

    # A soft shadow under the whole figure lifts it off the disc.
    shadow = union(crest, helmet)
    c.fill(lambda x, y: shadow(x - 0.012, y - 0.018) - 0.004, solid((90, 0, 8)), s, opacity=0.45)
    c.fill(crest, linear_gradient((255, 255, 255), (222, 224, 232), 0.30, 0.15, 0.80, 0.55), s)
    # Bristle lines across the crest, only where they stay wider than a pixel.
    if size >= 48:
        for k in range(1, 9):
            a = math.pi * (0.98 + k * 0.115)
            line = polygon([(0.56 + 0.22 * math.cos(a), 0.50 + 0.22 * math.sin(a)),
                            (0.56 + 0.33 * math.cos(a), 0.50 + 0.33 * math.sin(a)),
                            (0.56 + 0.33 * math.cos(a + 0.012), 0.50 + 0.33 * math.sin(a + 0.012)),
                            (0.56 + 0.22 * math.cos(a + 0.012), 0.50 + 0.22 * math.sin(a + 0.012))])
            c.fill(intersect(line, crest), solid((196, 198, 208)), s, opacity=0.9)
    c.fill(helmet, white, s)
    if size >= 32:
        # A brow ridge and a highlight on the dome.
        ridge = intersect(subtract(ellipse(0.54, 0.56, 0.215, 0.105), ellipse(0.54, 0.575, 0.215, 0.095)), body,
                          halfplane(0.80, 0.56, 0.42, 0.56))
        c.fill(ridge, solid((178, 181, 192)), s)
        c.fill(ellipse(0.47, 0.39, 0.07, 0.035, -0.6), solid((255, 255, 255)), s, opacity=0.9)
    return c


# ---------------------------------------------------------------- the penguin

PENGUIN_BOX = (4, 3, 18, 18)   # first column, first row, last column, last row with alpha > 0


def draw_penguin():
    c = Canvas(24, 24)
    black = linear_gradient((70, 72, 82), (14, 14, 18), 11.5, 3.0, 11.5, 19.0)
    orange = solid((255, 176, 24))
    red = linear_gradient((240, 52, 40), (190, 18, 22), 8.0, 10.0, 16.0, 15.0)
    white = solid((255, 255, 255))
    # Feet first, so the body overlaps their backs.
    c.fill(ellipse(8.6, 17.95, 2.55, 1.05), orange, 1.0)
    c.fill(ellipse(14.4, 17.95, 2.55, 1.05), orange, 1.0)
    # Flippers, tilted outwards.
    c.fill(ellipse(6.0, 12.6, 1.45, 3.6, 0.35), black, 1.0)
    c.fill(ellipse(17.0, 12.6, 1.45, 3.6, -0.35), black, 1.0)
    # Body and head.
    c.fill(union(ellipse(11.5, 12.4, 5.6, 6.2), circle(11.5, 7.9, 4.8)), black, 1.0)
    # White belly and face.
    c.fill(ellipse(11.5, 14.0, 4.0, 4.6), white, 1.0)
    c.fill(union(ellipse(10.1, 8.3, 2.1, 2.5), ellipse(12.9, 8.3, 2.1, 2.5)), white, 1.0)
    # Eyes and beak.
    c.fill(ellipse(10.3, 8.0, 0.75, 1.05), solid((16, 16, 20)), 1.0)
    c.fill(ellipse(12.7, 8.0, 0.75, 1.05), solid((16, 16, 20)), 1.0)
    c.fill(ellipse(11.5, 10.1, 1.9, 0.85), orange, 1.0)
    # The red scarf round the neck, its end hanging down on the right.
    c.fill(polygon([(6.9, 11.4), (11.5, 12.3), (16.1, 11.4), (16.3, 12.9), (11.5, 13.9), (6.7, 12.9)]), red, 1.0)
    c.fill(polygon([(13.4, 12.8), (15.4, 12.3), (16.2, 16.2), (14.3, 16.5)]), red, 1.0)
    # Nothing may show outside the figure's box.
    x0, y0, x1, y1 = PENGUIN_BOX
    for j in range(24):
        for i in range(24):
            if not (x0 <= i <= x1 and y0 <= j <= y1):
                c.px[j * 24 + i] = [0.0, 0.0, 0.0, 0.0]
    return c


# ---------------------------------------------------------------- file formats

def png_bytes(rows):
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def bgra_bottom_up(rows):
    out = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            out.extend((b, g, r, a))
    return bytes(out)


def icon_dib(rows):
    """An icon image: BITMAPINFOHEADER (double height), BGRA pixels, AND mask."""
    h, w = len(rows), len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for i, px in enumerate(row):
            if px[3] == 0:
                line[i // 8] |= 0x80 >> (i % 8)
        mask.extend(line)
    return header + bgra_bottom_up(rows) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, data); a size of 256 is written as 0 in the directory."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return head + entries + blobs


def bmp_bytes(rows):
    """A 32-bit BI_RGB bottom-up BMP file; the fourth byte of each pixel is straight alpha."""
    h, w = len(rows), len(rows[0])
    pixels = bgra_bottom_up(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return file_header + info + pixels


def artwork():
    """The files this script makes, by name."""
    images = [(256, png_bytes(draw_icon(256).rgba_rows()))]
    for size in (48, 32, 24, 16):
        images.append((size, icon_dib(draw_icon(size).rgba_rows())))
    return {"MAINICON.ico": ico_bytes(images), "QQPENGUIN.bmp": bmp_bytes(draw_penguin().rgba_rows())}


def main(argv):
    """Writes the artwork; with --check, only reports whether the files are up to date."""
    check = "--check" in argv[1:]
    stale = []
    for name, data in artwork().items():
        path = os.path.join(HERE, name)
        if check:
            with open(path, "rb") as f:
                if f.read() != data:
                    stale.append(name)
            continue
        with open(path, "wb") as f:
            f.write(data)
        print("wrote %s (%d bytes)" % (name, len(data)))
    if stale:
        print("out of date with generate.py: %s (run python3 resources/art/generate.py)" % ", ".join(stale))
        return 1
    if check:
        print("artwork matches generate.py")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
