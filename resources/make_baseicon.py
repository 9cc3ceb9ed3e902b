#!/usr/bin/env python3
"""Draws BASEICON, the program icon of TARNXFR and its language library: an
AS/400 cabinet on the left, a PC on the right and two arrows between them.
Writes a 32 x 32, 16-colour Windows .ico (one image, with transparency mask).

    python3 make_baseicon.py [OUTPUT.ico]      (default: baseicon.ico beside this script)
    python3 make_baseicon.py --preview         (prints the picture as text)
"""
import os
import struct
import sys

SIZE = 32
# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, NAVY, TEAL, SILVER, GRAY, LIME, BLUE, CYAN, WHITE = 0, 2, 4, 6, 7, 8, 10, 12, 14, 15
CLEAR = None


def draw():
    px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def fill(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    def frame(x0, y0, x1, y1, c):
        fill(x0, y0, x1, y0, c)
        fill(x0, y1, x1, y1, c)
        fill(x0, y0, x0, y1, c)
        fill(x1, y0, x1, y1, c)

    def raised(x0, y0, x1, y1):
        # Silver face, white light edge at top left, gray shadow at bottom right.
        fill(x0, y0, x1, y1, SILVER)
        frame(x0, y0, x1, y1, BLACK)
        fill(x0 + 1, y0 + 1, x1 - 1, y0 + 1, WHITE)
        fill(x0 + 1, y0 + 1, x0 + 1, y1 - 1, WHITE)
        fill(x0 + 2, y1 - 1, x1 - 1, y1 - 1, GRAY)
        fill(x1 - 1, y0 + 2, x1 - 1, y1 - 1, GRAY)

    # The host: a tall cabinet with drive slots and a green lamp.
    raised(1, 2, 9, 29)
    for y in (6, 9, 12):
        fill(3, y, 7, y, BLACK)
        fill(3, y + 1, 7, y + 1, WHITE)
    fill(6, 24, 7, 25, LIME)
    fill(3, 27, 7, 27, GRAY)

    # The PC: monitor with a blue screen showing lines of data, on a base.
    raised(19, 4, 30, 19)
    fill(21, 6, 28, 16, NAVY)
    frame(21, 6, 28, 16, BLACK)
    for y, x1 in ((8, 26), (10, 25), (12, 27), (14, 24)):
        fill(23, y, x1, y, CYAN)
    fill(23, 20, 26, 21, GRAY)
    fill(22, 20, 22, 21, BLACK)
    fill(27, 20, 27, 21, BLACK)
    raised(19, 22, 30, 26)
    fill(26, 24, 28, 24, LIME)

    # Arrows between them: host to PC above, PC to host below.
    shape = ["....k....",
             "....kk...",
             "kkkkkxk..",
             "kxxxxxxk.",
             "kxxxxxxxk",
             "kxxxxxxk.",
             "kkkkkxk..",
             "....kk...",
             "....k...."]

    def arrow(y_mid, to_right, colour):
        for dy, line in enumerate(shape):
            for dx, ch in enumerate(line if to_right else line[::-1]):
                if ch != ".":
                    px[y_mid - 4 + dy][10 + dx] = BLACK if ch == "k" else colour

    arrow(10, True, BLUE)
    arrow(21, False, GREEN)
    return px


def ico_bytes(px):
    xor_rows = []
    and_rows = []
    for row in reversed(px):  # bottom-up
        nibbles = [0 if c is CLEAR else c for c in row]
        xor_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2)))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c is CLEAR else 0)
        and_rows.append(bits.to_bytes(SIZE // 8, "big"))
    xor = b"".join(xor_rows)
    mask = b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main(argv):
    px = draw()
    if argv[1:2] == ["--preview"]:
        glyphs = "k?e?n?tsg?L?b?cw"  # one letter per palette index used
        for row in px:
            print("".join(" " if c is CLEAR else glyphs[c] for c in row))
        return 0
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "baseicon.ico")
    with open(out, "wb") as f:
        f.write(ico_bytes(px))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
