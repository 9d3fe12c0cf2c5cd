#!/usr/bin/env python3
"""Draws MAINICON.png, the program's 32 x 32 icon in 32-bit colour: a switch in the "on"
position whose track holds three rising bars, for the statistics it switches.

Run it from anywhere; it writes the picture beside itself. Only the standard library is used,
so the picture can be drawn again on any machine.
"""
import math
import pathlib
import struct
import zlib

SIZE = 32
SAMPLES = 4  # per pixel and axis, for smooth edges

TRACK = (0, 128, 0)  # the green of the "switched on" state in the window
TRACK_EDGE = (0, 80, 0)
KNOB = (255, 255, 255)
KNOB_EDGE = (120, 120, 120)
BARS = (255, 255, 255)


def in_pill(x, y, left, top, right, bottom):
    radius = (bottom - top) / 2
    cy = top + radius
    cx = min(max(x, left + radius), right - radius)
    return math.hypot(x - cx, y - cy) <= radius


def in_circle(x, y, cx, cy, radius):
    return math.hypot(x - cx, y - cy) <= radius


def in_bars(x, y):
    # Three bars standing on the track's lower part, rising to the right.
    for left, top in ((5.5, 17.5), (9.0, 14.5), (12.5, 11.5)):
        if left <= x <= left + 2.5 and top <= y <= 21.0:
            return True
    return False


def colour_at(x, y):
    """The colour (r, g, b, a) of one sample, drawn back to front."""
    colour = None
    if in_pill(x, y, 1.0, 7.0, 31.0, 25.0):
        colour = TRACK_EDGE
    if in_pill(x, y, 2.2, 8.2, 29.8, 23.8):
        colour = TRACK
    if colour and in_bars(x, y):
        colour = BARS
    if in_circle(x, y, 22.0, 16.0, 7.2):
        colour = KNOB_EDGE
    if in_circle(x, y, 22.0, 16.0, 6.0):
        colour = KNOB
    return (*colour, 255) if colour else (0, 0, 0, 0)


def pixel(px, py):
    totals = [0, 0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            r, g, b, a = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            totals = [totals[0] + r * a, totals[1] + g * a, totals[2] + b * a, totals[3] + a]
    alpha = totals[3]
    if alpha == 0:
        return bytes(4)
    return bytes([round(totals[0] / alpha), round(totals[1] / alpha), round(totals[2] / alpha),
                  round(alpha / SAMPLES ** 2)])


def png(width, height, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    rows = [b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
    target = pathlib.Path(__file__).with_name("MAINICON.png")
    target.write_bytes(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
