#!/usr/bin/env python3
"""Draws the runner's 16x16 icons: the application icon and two animation
frames. Run it to regenerate app.ico, frame1.ico and frame2.ico."""
import struct, os

BLUE = (0x2B, 0x6C, 0xD9, 255)
DARK = (0x1A, 0x3F, 0x8A, 255)
WHITE = (255, 255, 255, 255)
AMBER = (0xFF, 0xB3, 0x1A, 255)
GREEN = (0x3C, 0xC8, 0x5A, 255)
CLEAR = (0, 0, 0, 0)

def base():
    px = [[CLEAR] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            corner = (x in (0, 15)) and (y in (0, 15))
            if corner:
                continue
            edge = x in (0, 15) or y in (0, 15)
            px[y][x] = DARK if edge else BLUE
    # a white "T": bar and stem
    for x in range(3, 13):
        px[3][x] = WHITE
        px[4][x] = WHITE
    for y in range(5, 13):
        px[y][7] = WHITE
        px[y][8] = WHITE
    return px

def dot(px, cx, cy, colour):
    for y in range(cy, cy + 3):
        for x in range(cx, cx + 3):
            px[y][x] = colour
    return px

def ico(px):
    w = h = 16
    # BITMAPINFOHEADER with doubled height (XOR + AND masks), bottom-up rows
    header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, w * h * 4 + 64, 0, 0, 0, 0)
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    andmask = b''
    for row in reversed(px):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (15 - x)
        andmask += struct.pack('>H', bits) + b'\0\0'
    image = header + xor + andmask
    entry = struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack('<HHH', 0, 1, 1) + entry + image

here = os.path.dirname(os.path.abspath(__file__))
for name, px in (('app.ico', base()),
                 ('frame1.ico', dot(base(), 11, 10, AMBER)),
                 ('frame2.ico', dot(base(), 2, 10, GREEN))):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(ico(px))
