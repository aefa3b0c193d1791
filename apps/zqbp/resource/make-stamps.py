#!/usr/bin/env python3
"""Draws the stock pictures the designer's create-item tool offers on its
"其他" page: a round seal with a star, a check mark, a cross, a stamp frame,
a ring and an arrow, red or black on white (white is a bitmap's transparent
colour in a template). 24-bit BMP files beside this script:
    python3 apps/zqbp/resource/make-stamps.py
"""
import math, os, struct

RED = (0xD0, 0x10, 0x10)
BLACK = (0x20, 0x20, 0x20)
WHITE = (0xFF, 0xFF, 0xFF)

def bmp(width, height, pixel):
    """A bottom-up 24-bit BMP of pixel(x, y) -> (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        body += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)

def near_segment(px, py, ax, ay, bx, by, half):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) <= half

def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts

def inside_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside

def seal(size=96):
    c = (size - 1) / 2.0
    star = star_points(c, c, size * 0.22, size * 0.09)
    def px(x, y):
        r = math.hypot(x - c, y - c)
        if size * 0.42 <= r <= size * 0.48 or size * 0.36 <= r <= size * 0.38 or inside_polygon(x, y, star):
            return RED
        return WHITE
    return bmp(size, size, px)

def check(size=48):
    s = size
    def px(x, y):
        on = near_segment(x, y, s * 0.15, s * 0.52, s * 0.40, s * 0.78, s * 0.06) or \
             near_segment(x, y, s * 0.40, s * 0.78, s * 0.86, s * 0.20, s * 0.06)
        return BLACK if on else WHITE
    return bmp(s, s, px)

def cross(size=48):
    s = size
    def px(x, y):
        on = near_segment(x, y, s * 0.18, s * 0.18, s * 0.82, s * 0.82, s * 0.06) or \
             near_segment(x, y, s * 0.82, s * 0.18, s * 0.18, s * 0.82, s * 0.06)
        return BLACK if on else WHITE
    return bmp(s, s, px)

def frame(width=120, height=48):
    def px(x, y):
        outer = x < 4 or y < 4 or x >= width - 4 or y >= height - 4
        inner = (7 <= x < 9 or width - 9 <= x < width - 7) and 7 <= y < height - 7 or \
                (7 <= y < 9 or height - 9 <= y < height - 7) and 7 <= x < width - 7
        return RED if outer or inner else WHITE
    return bmp(width, height, px)

def ring(size=48):
    c = (size - 1) / 2.0
    def px(x, y):
        return BLACK if size * 0.36 <= math.hypot(x - c, y - c) <= size * 0.44 else WHITE
    return bmp(size, size, px)

def arrow(width=64, height=32):
    head = [(width * 0.62, height * 0.1), (width * 0.95, height * 0.5), (width * 0.62, height * 0.9)]
    def px(x, y):
        shaft = width * 0.05 <= x <= width * 0.64 and abs(y - (height - 1) / 2.0) <= height * 0.12
        return BLACK if shaft or inside_polygon(x, y, head) else WHITE
    return bmp(width, height, px)

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, data in [("印章.bmp", seal()), ("对勾.bmp", check()), ("叉号.bmp", cross()),
                       ("印章框.bmp", frame()), ("圆圈.bmp", ring()), ("箭头.bmp", arrow())]:
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
