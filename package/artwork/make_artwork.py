#!/usr/bin/env python3
"""Writes the package's logo picture and the two bundle icons.

    python3 package/artwork/make_artwork.py

logo.pct: a PICT version 2 file (512-byte header, one 8-bit PackBitsRect) with rowBytes
even and at least 8, so that every reader agrees on its rows. The icons: icns files with
one 32 x 32 'ICN#' element (icon and mask bits).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.dirname(HERE)

PALETTE = [
    (0xFF, 0xFF, 0xFF),  # background
    (0x1F, 0x3A, 0x93),  # navy
    (0x4F, 0xA3, 0xE0),  # sky
    (0xF2, 0x8C, 0x28),  # orange
    (0xD8, 0xDE, 0xE8),  # light grey
]


def logo_pixels(w, h):
    px = [[0] * w for _ in range(h)]

    def fill(x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(h, y1)):
            for x in range(max(0, x0), min(w, x1)):
                px[y][x] = c

    # A navy tile with cut corners.
    fill(8, 8, w - 8, h - 8, 1)
    for i in range(6):
        for j in range(6 - i):
            for x, y in ((8 + j, 8 + i), (w - 9 - j, 8 + i), (8 + j, h - 9 - i), (w - 9 - j, h - 9 - i)):
                px[y][x] = 0
    # The modem: a light body with a sky-blue front, and its line to the left.
    fill(24, 60, w - 24, 76, 4)
    fill(24, 72, w - 24, 76, 2)
    fill(8, 66, 24, 69, 2)
    for i, x in enumerate(range(34, w - 30, 8)):
        fill(x, 64, x + 3, 67, 3 if i % 2 == 0 else 2)
    # Signal bars rising above it.
    for i in range(5):
        x = 26 + i * 10
        fill(x, 52 - i * 8, x + 6, 56, 3)
    return px


def packbits(row):
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += bytes([(257 - run) & 0xFF, row[i]])
            i += run
            continue
        start = i
        while i < n and i - start < 128:
            if i + 2 < n and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + bytes(row[start:i])
    return bytes(out)


def write_pict(path, w, h, pixels):
    row_bytes = max(8, (w + 1) & ~1)
    assert not 201 <= row_bytes <= 250
    body = bytearray()
    body += struct.pack(">HHHHH", 0, 0, 0, h, w)  # picSize (patched below), picFrame
    body += struct.pack(">HH", 0x0011, 0x02FF)
    body += struct.pack(">H", 0x0C00) + struct.pack(">hhII", -2, 0, 72 << 16, 72 << 16)
    body += struct.pack(">hhhh", 0, 0, h, w) + b"\0" * 4
    body += struct.pack(">HH", 0x0001, 10) + struct.pack(">hhhh", 0, 0, h, w)
    body += struct.pack(">H", 0x0098)
    body += struct.pack(">H", row_bytes | 0x8000) + struct.pack(">hhhh", 0, 0, h, w)
    body += struct.pack(">hhIIIhhhhIII", 0, 0, 0, 72 << 16, 72 << 16, 0, 8, 1, 8, 0, 0, 0)
    body += struct.pack(">IHH", 0, 0, len(PALETTE) - 1)
    for i, (r, g, b) in enumerate(PALETTE):
        body += struct.pack(">HHHH", i, r * 257, g * 257, b * 257)
    body += struct.pack(">hhhh", 0, 0, h, w) * 2 + struct.pack(">H", 0)
    for row in pixels:
        packed = packbits(bytes(row) + b"\0" * (row_bytes - w))
        body += (struct.pack(">B", len(packed)) if row_bytes <= 250
                 else struct.pack(">H", len(packed))) + packed
    if len(body) % 2:
        body += b"\0"
    body += struct.pack(">H", 0x00FF)
    struct.pack_into(">H", body, 0, len(body) & 0xFFFF)
    with open(path, "wb") as f:
        f.write(b"\0" * 512 + body)


def write_icns(path, draw):
    bits = bytearray(128)
    for y in range(32):
        for x in range(32):
            if draw(x, y):
                bits[y * 4 + x // 8] |= 0x80 >> (x % 8)
    mask = bytes([0xFF]) * 128
    element = b"ICN#" + struct.pack(">I", 8 + 256) + bytes(bits) + mask
    with open(path, "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(element)) + element)


def frame(x, y):
    return x in (1, 30) or y in (1, 30)


def main():
    w, h = 100, 100
    write_pict(os.path.join(PACKAGE, "InstallerFiles", "logo.pct"), w, h, logo_pixels(w, h))
    # The installer: an arrow down into a tray; the uninstaller: a cross.
    write_icns(os.path.join(PACKAGE, "Resources", "Installer.icns"),
               lambda x, y: frame(x, y) or (14 <= x <= 17 and 5 <= y <= 20)
               or (y >= 14 and y <= 22 and abs(x - 15.5) <= 22 - y) or (y == 26 and 5 <= x <= 26))
    write_icns(os.path.join(PACKAGE, "Resources", "Uninstall.icns"),
               lambda x, y: frame(x, y) or (6 <= x <= 25 and (abs(x - y) <= 1 or abs(x + y - 31) <= 1)))


if __name__ == "__main__":
    main()
