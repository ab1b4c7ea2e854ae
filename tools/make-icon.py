#!/usr/bin/env python3
"""Draws the application icon (res/zephra.ico): 48, 32 and 16 pixels, each in 16 colours, 256 colours and
24-bit colour. Deterministic: the same script always writes the same bytes. Run it by hand after changing the
picture; the build uses the committed file.

    python3 tools/make-icon.py res/zephra.ico
"""
import struct
import sys

SIZES = (48, 32, 16)
DEPTHS = (4, 8, 24)
SUPERSAMPLE = 4

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
         (0, 255, 255), (255, 255, 255)]


def palette256():
    cube = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    greys = [(v, v, v) for v in (8 + 6 * i for i in range(40))]
    return cube + greys


def inside_rounded_square(x, y, radius):
    """x, y in [0, 1]; a square with rounded corners and a small margin."""
    m = 0.04
    if x < m or x > 1 - m or y < m or y > 1 - m:
        return False
    cx = min(max(x, m + radius), 1 - m - radius)
    cy = min(max(y, m + radius), 1 - m - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def on_z(x, y):
    """A bold 'Z': top bar, bottom bar and the diagonal between them."""
    t = 0.16
    if 0.24 <= x <= 0.76 and (0.22 <= y <= 0.22 + t or 0.78 - t <= y <= 0.78):
        return True
    # Diagonal from the top bar's right end to the bottom bar's left end.
    if 0.22 <= y <= 0.78:
        along = (y - 0.22) / 0.56
        centre = 0.76 - along * 0.52 - 0.06 * (1 - 2 * along)
        return abs(x - centre) <= t * 0.62
    return False


def pixel(x, y):
    """Colour and coverage of one sample point."""
    if not inside_rounded_square(x, y, 0.18):
        return None
    if on_z(x, y):
        return (250, 246, 232)
    # Diagonal gradient: deep teal at the top left to indigo at the bottom right, with a soft top light.
    d = (x + y) / 2
    r = int(20 + 40 * d)
    g = int(130 - 80 * d)
    b = int(150 + 60 * d)
    light = max(0.0, 0.35 - y) * 1.2
    return tuple(min(255, int(c + (255 - c) * light)) for c in (r, g, b))


def render(size):
    """Returns rows (top first) of ((r, g, b), opaque) per pixel."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = pixel((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits * 2 >= n * n:
                row.append((tuple(a // hits for a in acc), True))
            else:
                row.append(((0, 0, 0), False))
        rows.append(row)
    return rows


def nearest(colour, palette):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def padded(data, row_bytes):
    return data + b"\0" * ((-row_bytes) % 4)


def encode(rows, size, depth):
    """The icon image: BITMAPINFOHEADER, palette, XOR bitmap, AND mask (rows bottom first)."""
    palette = {4: VGA16, 8: palette256(), 24: None}[depth]
    colours = len(palette) if palette else 0
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, depth, 0, 0, 0, 0, colours, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette) if palette else b""
    xor = b""
    mask = b""
    for row in reversed(rows):
        if depth == 24:
            line = b"".join(struct.pack("<BBB", c[2], c[1], c[0]) if on else b"\0\0\0" for c, on in row)
        else:
            idx = [nearest(c, palette) if on else 0 for c, on in row]
            if depth == 8:
                line = bytes(idx)
            else:
                line = bytes((idx[i] << 4) | (idx[i + 1] if i + 1 < size else 0) for i in range(0, size, 2))
        xor += padded(line, len(line))
        bits = bytearray((size + 7) // 8)
        for i, (_, on) in enumerate(row):
            if not on:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += padded(bytes(bits), len(bits))
    return header + pal + xor + mask


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "res/zephra.ico"
    images = []
    for size in SIZES:
        rows = render(size)
        for depth in DEPTHS:
            images.append((size, depth, encode(rows, size, depth)))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, depth, blob in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 16 if depth == 4 else 0, 0, 1, depth, len(blob),
                            offset + len(body))
        body += blob
    with open(out, "wb") as f:
        f.write(data + body)


if __name__ == "__main__":
    main()
