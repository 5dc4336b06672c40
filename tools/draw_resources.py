#!/usr/bin/python3
"""Draws the program's images and its error sound into resources/.

Run from anywhere:  /usr/bin/python3 tools/draw_resources.py
Needs Debian's python3-pil and the DejaVu fonts (fonts-dejavu-core).

Every picture is drawn at eight times its size and scaled down, so edges are
smooth. GIF has one-bit transparency: pixels at least half covered are kept
and blended over the light grey of the desktop's controls, the rest become
transparent.
"""

import math
import os
import struct

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
IMAGES = os.path.join(ROOT, "images")
SOUNDS = os.path.join(ROOT, "sounds")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SCALE = 8
MATTE = (239, 239, 239)

# One palette for every icon, so the whole set reads as one family.
BLUE = (46, 104, 186)
BLUE_DARK = (27, 66, 125)
RED = (200, 50, 42)
RED_DARK = (130, 28, 22)
GREEN = (46, 150, 70)
GREEN_DARK = (24, 96, 42)
ORANGE = (226, 128, 24)
ORANGE_DARK = (150, 78, 10)
PURPLE = (124, 72, 170)
PURPLE_DARK = (80, 40, 118)
TEAL = (22, 140, 150)
TEAL_DARK = (10, 88, 96)
BROWN = (170, 96, 40)
BROWN_DARK = (106, 56, 18)
GREY = (120, 124, 130)
GREY_DARK = (70, 72, 78)
YELLOW = (250, 204, 40)
YELLOW_DARK = (160, 120, 0)
PAPER = (255, 255, 255)
PAPER_EDGE = (110, 116, 126)
INK = (40, 44, 52)
WHITE = (255, 255, 255)


def font(size, bold=True, mono=False):
    name = "DejaVuSansMono" if mono else "DejaVuSans"
    if bold:
        name += "-Bold"
    return ImageFont.truetype(os.path.join(FONT_DIR, name + ".ttf"), max(1, int(round(size))))


class Canvas:
    """A picture drawn in its own pixel units at SCALE times the resolution."""

    def __init__(self, w, h=None, background=None):
        h = w if h is None else h
        self.w, self.h = w, h
        bg = (0, 0, 0, 0) if background is None else background + (255,)
        self.img = Image.new("RGBA", (w * SCALE, h * SCALE), bg)
        self.d = ImageDraw.Draw(self.img)

    def _p(self, pts):
        return [(x * SCALE, y * SCALE) for x, y in pts]

    def _box(self, x0, y0, x1, y1):
        return [x0 * SCALE, y0 * SCALE, x1 * SCALE - 1, y1 * SCALE - 1]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0, radius=0.0):
        self.d.rounded_rectangle(self._box(x0, y0, x1, y1), radius=radius * SCALE, fill=fill,
                                 outline=outline, width=int(round(width * SCALE)) if outline else 0)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0):
        self.d.ellipse(self._box(x0, y0, x1, y1), fill=fill, outline=outline,
                       width=int(round(width * SCALE)) if outline else 0)

    def poly(self, pts, fill=None, outline=None, width=1.0):
        self.d.polygon(self._p(pts), fill=fill)
        if outline:
            self.line(list(pts) + [pts[0]], outline, width)

    def line(self, pts, color, width=1.0, round_caps=True):
        w = width * SCALE
        self.d.line(self._p(pts), fill=color, width=int(round(w)), joint="curve")
        if round_caps:
            r = w / 2
            for x, y in (pts[0], pts[-1]):
                self.d.ellipse([x * SCALE - r, y * SCALE - r, x * SCALE + r, y * SCALE + r], fill=color)

    def arc(self, x0, y0, x1, y1, start, end, color, width=1.0):
        self.d.arc(self._box(x0, y0, x1, y1), start, end, fill=color, width=int(round(width * SCALE)))

    def text(self, cx, cy, s, size, color, bold=True, mono=False, anchor="mm"):
        self.d.text((cx * SCALE, cy * SCALE), s, font=font(size * SCALE, bold, mono), fill=color, anchor=anchor)

    def paste(self, other, x, y):
        self.img.alpha_composite(other.img, (x * SCALE, y * SCALE))

    def shrink(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def save_gif(canvas, name):
    small = canvas.shrink()
    opaque = Image.new("RGB", small.size, MATTE)
    opaque.paste(small, mask=small.split()[3])
    mask = small.split()[3].point(lambda a: 255 if a >= 128 else 0)
    pal = opaque.quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
    pal.paste(255, mask=Image.eval(mask, lambda a: 255 - a))
    path = os.path.join(IMAGES, name)
    pal.save(path, transparency=255, optimize=False)


def save_picture(img, name, **kw):
    path = os.path.join(IMAGES, name)
    if name.endswith(".gif"):
        img.convert("RGB").quantize(colors=256, method=Image.MEDIANCUT, dither=Image.FLOYDSTEINBERG).save(path)
    else:
        img.convert("RGB").save(path, **kw)


# ---------------------------------------------------------------- pieces

def badge(c, x0, y0, x1, y1, fill, edge, glyph=None, glyph_size=None, radius=None):
    """A rounded square with a white glyph: the node icons' common shape."""
    r = (x1 - x0) * 0.22 if radius is None else radius
    c.rect(x0, y0, x1, y1, fill=edge, radius=r)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill=fill, radius=max(0, r - 1))
    # a soft highlight on the upper half
    c.rect(x0 + 1, y0 + 1, x1 - 1, (y0 + y1) / 2, fill=tuple(min(255, v + 28) for v in fill), radius=max(0, r - 1))
    c.rect(x0 + 1, (y0 + y1) / 2 - 0.5, x1 - 1, (y0 + y1) / 2 + 1, fill=fill)
    if glyph:
        size = glyph_size or (y1 - y0) * 0.62
        c.text((x0 + x1) / 2, (y0 + y1) / 2 + 0.2, glyph, size, WHITE)


def page(c, x0, y0, x1, y1, fold=None, lines=True):
    fold = (x1 - x0) * 0.32 if fold is None else fold
    pts = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    c.poly(pts, fill=PAPER_EDGE)
    inner = [(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)]
    c.poly(inner, fill=PAPER)
    c.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], fill=(210, 214, 222))
    if lines:
        y = y0 + fold + 2
        while y < y1 - 2.5:
            c.line([(x0 + 3, y), (x1 - 3, y)], (150, 160, 176), 0.9)
            y += 2.6


def folder(c, x0, y0, x1, y1):
    h = y1 - y0
    c.poly([(x0, y0 + h * 0.12), (x0 + (x1 - x0) * 0.38, y0 + h * 0.12), (x0 + (x1 - x0) * 0.46, y0 + h * 0.26),
            (x1, y0 + h * 0.26), (x1, y1), (x0, y1)], fill=YELLOW_DARK)
    c.poly([(x0 + 1, y0 + h * 0.12 + 1), (x0 + (x1 - x0) * 0.38 - 0.4, y0 + h * 0.12 + 1),
            (x0 + (x1 - x0) * 0.46 - 0.4, y0 + h * 0.26 + 1), (x1 - 1, y0 + h * 0.26 + 1), (x1 - 1, y1 - 1),
            (x0 + 1, y1 - 1)], fill=(246, 196, 70))
    c.poly([(x0 + (x1 - x0) * 0.12, y0 + h * 0.42), (x1 + 1, y0 + h * 0.42), (x1 - 1.5, y1), (x0, y1)],
           fill=YELLOW_DARK)
    c.poly([(x0 + (x1 - x0) * 0.12 + 1, y0 + h * 0.42 + 1), (x1 - 0.3, y0 + h * 0.42 + 1), (x1 - 2.2, y1 - 1),
            (x0 + 1.2, y1 - 1)], fill=YELLOW)


def check(c, x, y, s, color, width):
    c.line([(x, y + s * 0.5), (x + s * 0.38, y + s * 0.88), (x + s, y + s * 0.05)], color, width)


def arrow(c, pts, color, width, head=3.0):
    c.line(pts, color, width)
    (xa, ya), (xb, yb) = pts[-2], pts[-1]
    ang = math.atan2(yb - ya, xb - xa)
    left = (xb - head * math.cos(ang - 0.6), yb - head * math.sin(ang - 0.6))
    right = (xb - head * math.cos(ang + 0.6), yb - head * math.sin(ang + 0.6))
    c.poly([(xb + 0.4 * math.cos(ang), yb + 0.4 * math.sin(ang)), left, right], fill=color)


def plus_badge(c, cx, cy, r, fill=GREEN, edge=GREEN_DARK):
    c.ellipse(cx - r, cy - r, cx + r, cy + r, fill=edge)
    c.ellipse(cx - r + 0.8, cy - r + 0.8, cx + r - 0.8, cy + r - 0.8, fill=fill)
    c.line([(cx - r * 0.55, cy), (cx + r * 0.55, cy)], WHITE, r * 0.36)
    c.line([(cx, cy - r * 0.55), (cx, cy + r * 0.55)], WHITE, r * 0.36)


def pencil(c, x0, y0, x1, y1, width=2.6):
    # from (x0, y0) tip to (x1, y1) end
    ang = math.atan2(y1 - y0, x1 - x0)
    nx, ny = -math.sin(ang) * width / 2, math.cos(ang) * width / 2
    tip = (x0, y0)
    bx, by = x0 + math.cos(ang) * width * 1.2, y0 + math.sin(ang) * width * 1.2
    c.poly([tip, (bx + nx, by + ny), (bx - nx, by - ny)], fill=(236, 200, 150))
    c.poly([tip, (x0 + (bx - x0) * 0.45 + nx * 0.45, y0 + (by - y0) * 0.45 + ny * 0.45),
            (x0 + (bx - x0) * 0.45 - nx * 0.45, y0 + (by - y0) * 0.45 - ny * 0.45)], fill=INK)
    ex, ey = x1 - math.cos(ang) * width * 0.8, y1 - math.sin(ang) * width * 0.8
    c.poly([(bx + nx, by + ny), (ex + nx, ey + ny), (ex - nx, ey - ny), (bx - nx, by - ny)], fill=ORANGE)
    c.poly([(ex + nx, ey + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (ex - nx, ey - ny)], fill=(230, 120, 140))


def magnifier(c, cx, cy, r, width):
    c.line([(cx + r * 0.7, cy + r * 0.7), (cx + r * 1.75, cy + r * 1.75)], GREY_DARK, width * 1.5)
    c.ellipse(cx - r, cy - r, cx + r, cy + r, fill=(214, 232, 250), outline=GREY_DARK, width=width)
    c.arc(cx - r * 0.62, cy - r * 0.62, cx + r * 0.62, cy + r * 0.62, 190, 260, WHITE, width * 0.7)


def tree_glyph(c, x0, y0, s, color, node=BLUE, leaf=GREEN):
    """A small tree: a root and two children joined by lines."""
    u = s / 16.0
    c.line([(x0 + 4 * u, y0 + 5 * u), (x0 + 4 * u, y0 + 12 * u), (x0 + 9 * u, y0 + 12 * u)], color, 1.1 * u)
    c.line([(x0 + 4 * u, y0 + 7.5 * u), (x0 + 9 * u, y0 + 7.5 * u)], color, 1.1 * u)
    c.rect(x0 + 1 * u, y0 + 1 * u, x0 + 7 * u, y0 + 6 * u, fill=node, radius=1.2 * u)
    c.rect(x0 + 9 * u, y0 + 5 * u, x0 + 15 * u, y0 + 10 * u, fill=leaf, radius=1.2 * u)
    c.rect(x0 + 9 * u, y0 + 10 * u, x0 + 15 * u, y0 + 15 * u, fill=leaf, radius=1.2 * u)


# ---------------------------------------------------------------- node icons (16 x 16)

def node_icons():
    styles = {
        "element.gif": (BLUE, BLUE_DARK, "E"),
        "element_invalid.gif": (RED, RED_DARK, "E"),
        "pcdata.gif": (GREEN, GREEN_DARK, "T"),
        "cdata.gif": (TEAL, TEAL_DARK, "C"),
        "pi.gif": (PURPLE, PURPLE_DARK, "?"),
        "entity.gif": (BROWN, BROWN_DARK, "&"),
    }
    for name, (fill, edge, glyph) in styles.items():
        c = Canvas(16)
        badge(c, 1, 1, 15, 15, fill, edge, glyph, 10.5)
        if name == "element_invalid.gif":
            # a small warning mark in the corner
            c.ellipse(9, 9, 16, 16, fill=WHITE)
            c.ellipse(10, 10, 15, 15, fill=YELLOW)
            c.text(12.5, 12.6, "!", 5.2, INK)
        save_gif(c, name)

    c = Canvas(16)  # comment: a speech bubble
    c.poly([(1.5, 2), (14.5, 2), (14.5, 11), (7, 11), (3.5, 14.5), (4.2, 11), (1.5, 11)], fill=GREY_DARK)
    c.poly([(2.5, 3), (13.5, 3), (13.5, 10), (6.6, 10), (4.8, 12), (5.1, 10), (2.5, 10)], fill=(255, 248, 196))
    for x in (5, 8, 11):
        c.ellipse(x - 1, 5.5, x + 1, 7.5, fill=GREY_DARK)
    save_gif(c, "comment.gif")


def dtd_icons():
    c = Canvas(16)  # sequence: three blocks in a row joined by a line
    c.line([(2, 8), (14, 8)], GREY_DARK, 1)
    for x in (1, 6, 11):
        c.rect(x, 5, x + 4, 11, fill=BLUE, outline=BLUE_DARK, width=1, radius=0.8)
    save_gif(c, "dtd_sequence.gif")

    c = Canvas(16)  # choice: one line forking into two
    c.line([(2, 8), (6, 8)], GREY_DARK, 1.2)
    c.line([(6, 8), (10, 3.5)], GREY_DARK, 1.2)
    c.line([(6, 8), (10, 12.5)], GREY_DARK, 1.2)
    c.ellipse(0.5, 6, 4.5, 10, fill=ORANGE, outline=ORANGE_DARK, width=1)
    c.rect(10, 1, 15, 6, fill=ORANGE, outline=ORANGE_DARK, width=1, radius=0.8)
    c.rect(10, 10, 15, 15, fill=ORANGE, outline=ORANGE_DARK, width=1, radius=0.8)
    save_gif(c, "dtd_or.gif")

    c = Canvas(16)  # repeated content: stacked blocks with a star
    c.rect(4, 1, 14, 7, fill=(196, 170, 228), outline=PURPLE_DARK, width=1, radius=0.8)
    c.rect(2, 4, 12, 10, fill=(170, 136, 210), outline=PURPLE_DARK, width=1, radius=0.8)
    c.rect(0.5, 7, 10.5, 13.5, fill=PURPLE, outline=PURPLE_DARK, width=1, radius=0.8)
    c.text(5.5, 11.2, "*", 8, WHITE)
    save_gif(c, "dtd_more.gif")

    c = Canvas(16)  # leaf: a green leaf
    c.poly([(2.5, 13.5), (3, 7), (7, 3), (14, 2), (13, 9), (9, 13)], fill=GREEN_DARK)
    c.poly([(3.6, 12.4), (4.0, 7.4), (7.4, 4.0), (12.9, 3.1), (12.1, 8.6), (8.6, 12.0)], fill=(96, 186, 96))
    c.line([(3, 13), (11.5, 4.5)], GREEN_DARK, 0.9)
    save_gif(c, "dtd_leaf.gif")

    c = Canvas(16)  # empty content: a hollow dashed box
    c.rect(2, 2, 14, 14, outline=GREY, width=1.2, radius=1.5)
    c.line([(4.5, 11.5), (11.5, 4.5)], GREY_DARK, 1.2)
    save_gif(c, "dtd_empty.gif")


def component_tools():
    up = [(8, 1), (14.5, 7.5), (10.5, 7.5), (10.5, 15), (5.5, 15), (5.5, 7.5), (1.5, 7.5)]
    for name, flip in (("move_up.gif", False), ("move_down.gif", True)):
        c = Canvas(16)
        pts = [(x, 16 - y) for x, y in up] if flip else up
        c.poly(pts, fill=GREEN_DARK)
        inner = [(8, 2.6), (12.4, 6.7), (9.7, 6.7), (9.7, 14.2), (6.3, 14.2), (6.3, 6.7), (3.6, 6.7)]
        c.poly([(x, 16 - y) for x, y in inner] if flip else inner, fill=(84, 184, 96))
        save_gif(c, name)

    c = Canvas(16)  # expand: a boxed plus with its branch
    c.line([(4.5, 8), (4.5, 14), (10, 14)], GREY, 1)
    c.line([(4.5, 10.5), (10, 10.5)], GREY, 1)
    c.rect(1, 1, 9, 9, fill=WHITE, outline=GREY_DARK, width=1, radius=1)
    c.line([(3, 5), (7, 5)], BLUE_DARK, 1.3)
    c.line([(5, 3), (5, 7)], BLUE_DARK, 1.3)
    c.rect(10, 8.5, 15, 12.5, fill=BLUE, radius=1)
    c.rect(10, 12.5, 15, 15.5, fill=GREEN, radius=1)
    save_gif(c, "expand.gif")

    c = Canvas(16)  # edit a sub-document: a page with a small tree and a pencil
    page(c, 1, 0.5, 12, 15.5, fold=3.5, lines=False)
    c.line([(3.5, 5), (3.5, 11), (6.5, 11)], GREY, 0.9)
    c.line([(3.5, 8), (6.5, 8)], GREY, 0.9)
    c.rect(2.5, 3.5, 6, 6.2, fill=BLUE, radius=0.5)
    c.rect(6.5, 7, 9.5, 9.2, fill=GREEN, radius=0.5)
    c.rect(6.5, 10, 9.5, 12.2, fill=GREEN, radius=0.5)
    pencil(c, 8.5, 15, 15.5, 8, 3)
    save_gif(c, "editSubDoc.gif")

    c = Canvas(16)  # delete: a red cross
    c.line([(3, 3), (13, 13)], RED_DARK, 3.6)
    c.line([(13, 3), (3, 13)], RED_DARK, 3.6)
    c.line([(3.3, 3.3), (12.7, 12.7)], RED, 2.2)
    c.line([(12.7, 3.3), (3.3, 12.7)], RED, 2.2)
    save_gif(c, "del.gif")

    c = Canvas(16)  # insert: an element with a plus
    badge(c, 0.5, 0.5, 12, 12, BLUE, BLUE_DARK, "E", 8.5)
    plus_badge(c, 11.5, 11.5, 4.3)
    save_gif(c, "ins.gif")

    c = Canvas(16)  # new element name: an element with a star
    badge(c, 0.5, 3.5, 12, 15, BLUE, BLUE_DARK, "E", 8.5)
    star(c, 12, 4, 4.2, 1.8, YELLOW, YELLOW_DARK)
    save_gif(c, "new_element.gif")

    c = Canvas(16)  # edit the attributes: a pencil
    pencil(c, 1.5, 14.5, 14, 2, 4)
    save_gif(c, "edit.gif")


def star(c, cx, cy, r1, r2, fill, edge):
    pts = []
    for i in range(10):
        r = r1 if i % 2 == 0 else r2
        a = -math.pi / 2 + i * math.pi / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.poly(pts, fill=fill, outline=edge, width=0.7)


def status_icons():
    c = Canvas(16)  # text and tree in step
    c.ellipse(0.5, 0.5, 15.5, 15.5, fill=BLUE_DARK)
    c.ellipse(1.5, 1.5, 14.5, 14.5, fill=BLUE)
    c.line([(4.5, 6), (11.5, 6)], WHITE, 1.8)
    c.line([(4.5, 10), (11.5, 10)], WHITE, 1.8)
    save_gif(c, "equal.gif")

    c = Canvas(16)  # validated
    c.ellipse(0.5, 0.5, 15.5, 15.5, fill=GREEN_DARK)
    c.ellipse(1.5, 1.5, 14.5, 14.5, fill=GREEN)
    check(c, 4, 4.2, 8, WHITE, 2)
    save_gif(c, "validated.gif")

    c = Canvas(32)  # the message box's icon
    c.poly([(16, 2), (30.5, 28.5), (1.5, 28.5)], fill=YELLOW_DARK)
    c.rect(1.5, 26, 30.5, 29.5, fill=YELLOW_DARK, radius=2)
    c.poly([(16, 4.6), (28.6, 27.5), (3.4, 27.5)], fill=YELLOW)
    c.line([(16, 11), (16, 19.5)], INK, 3.2)
    c.ellipse(14.2, 22, 17.8, 25.6, fill=INK)
    save_gif(c, "warn.gif")

    # the validation indicator beside the tool bar
    c = Canvas(24)
    c.ellipse(1, 1, 23, 23, fill=GREY_DARK)
    c.ellipse(2, 2, 22, 22, fill=(196, 200, 206))
    check(c, 6.5, 7, 11, GREY_DARK, 2.6)
    save_gif(c, "stopValidating.gif")

    c = Canvas(24)
    c.ellipse(1, 1, 23, 23, fill=ORANGE_DARK)
    c.ellipse(2, 2, 22, 22, fill=ORANGE)
    c.arc(6, 6, 18, 18, 200, 340, WHITE, 2.2)
    c.arc(6, 6, 18, 18, 20, 160, WHITE, 2.2)
    c.poly([(18.6, 9.2), (19.4, 13.8), (15.2, 12.2)], fill=WHITE)
    c.poly([(5.4, 14.8), (4.6, 10.2), (8.8, 11.8)], fill=WHITE)
    save_gif(c, "validating.gif")


def window_icons():
    c = Canvas(16)
    magnifier(c, 6.5, 6.5, 5, 1.6)
    save_gif(c, "findDialog.gif")

    c = Canvas(16)
    c.line([(4, 6), (4, 13), (9, 13)], GREY_DARK, 1.2)
    c.line([(4, 8.5), (9, 8.5)], GREY_DARK, 1.2)
    c.rect(0.5, 0.5, 8, 6.5, fill=ORANGE, outline=ORANGE_DARK, width=1, radius=1)
    c.rect(8.5, 5.5, 15.5, 11, fill=BLUE, outline=BLUE_DARK, width=1, radius=1)
    c.rect(8.5, 10.5, 15.5, 15.5, fill=GREEN, outline=GREEN_DARK, width=1, radius=1)
    save_gif(c, "dtdtreeDialog.gif")

    c = Canvas(32)  # the program's icon
    logo(c, 0, 0, 32)
    save_gif(c, "orvex.gif")


def logo(c, x, y, s):
    u = s / 32.0
    c.rect(x + 1 * u, y + 1 * u, x + 31 * u, y + 31 * u, fill=BLUE_DARK, radius=6 * u)
    c.rect(x + 2 * u, y + 2 * u, x + 30 * u, y + 30 * u, fill=BLUE, radius=5 * u)
    c.rect(x + 2 * u, y + 2 * u, x + 30 * u, y + 16 * u, fill=(74, 132, 210), radius=5 * u)
    c.rect(x + 2 * u, y + 12 * u, x + 30 * u, y + 17 * u, fill=BLUE)
    c.line([(x + 9.5 * u, y + 10 * u), (x + 5 * u, y + 16 * u), (x + 9.5 * u, y + 22 * u)], WHITE, 2.4 * u)
    c.line([(x + 22.5 * u, y + 10 * u), (x + 27 * u, y + 16 * u), (x + 22.5 * u, y + 22 * u)], WHITE, 2.4 * u)
    c.ellipse(x + 11 * u, y + 10.5 * u, x + 21 * u, y + 21.5 * u, outline=WHITE, width=2.6 * u)
    c.ellipse(x + 18.5 * u, y + 7.5 * u, x + 22.5 * u, y + 11.5 * u, fill=YELLOW)


# ---------------------------------------------------------------- tool bar (24 x 24)

def toolbar():
    def tb():
        return Canvas(24)

    c = tb()  # new with the wizard: a page and a sparkle
    page(c, 3, 2, 17, 22)
    star(c, 17.5, 16.5, 5.6, 2.3, YELLOW, YELLOW_DARK)
    save_gif(c, "newWizard_bar.gif")

    c = tb()
    folder(c, 1.5, 3, 22.5, 20.5)
    save_gif(c, "open_bar.gif")

    c = tb()  # open and validate
    folder(c, 1, 2, 20, 18)
    c.ellipse(12, 12, 23.5, 23.5, fill=GREEN_DARK)
    c.ellipse(13, 13, 22.5, 22.5, fill=GREEN)
    check(c, 14.8, 15.2, 6, WHITE, 1.7)
    save_gif(c, "openval_bar.gif")

    c = tb()  # save: a disk
    c.rect(2, 2, 22, 22, fill=BLUE_DARK, radius=2)
    c.rect(3, 3, 21, 21, fill=BLUE, radius=1.5)
    c.rect(6, 3, 18, 10, fill=(232, 236, 242))
    c.rect(14.5, 4, 16.5, 9, fill=BLUE_DARK)
    c.rect(5, 13, 19, 21, fill=WHITE, radius=0.5)
    for yy in (15.5, 18):
        c.line([(7, yy), (17, yy)], (160, 170, 186), 0.9)
    save_gif(c, "save_bar.gif")

    c = tb()  # print
    c.rect(6, 2, 18, 10, fill=PAPER, outline=PAPER_EDGE, width=1)
    c.rect(2, 8, 22, 18, fill=GREY_DARK, radius=2)
    c.rect(3, 9, 21, 17, fill=(170, 176, 186), radius=1.5)
    c.ellipse(17, 11, 19, 13, fill=GREEN)
    c.rect(6, 14, 18, 22, fill=PAPER, outline=PAPER_EDGE, width=1)
    for yy in (17, 19.5):
        c.line([(8, yy), (16, yy)], (150, 160, 176), 0.9)
    save_gif(c, "print_bar.gif")

    c = tb()  # cut: scissors
    c.line([(8, 3), (15.5, 15)], GREY_DARK, 2)
    c.line([(16, 3), (8.5, 15)], GREY_DARK, 2)
    for cx in (6.5, 17.5):
        c.ellipse(cx - 4.2, 13.8, cx + 4.2, 22.2, outline=RED_DARK, width=2.2)
        c.ellipse(cx - 3.4, 14.6, cx + 3.4, 21.4, outline=RED, width=0.9)
    c.ellipse(11, 8, 13, 10, fill=WHITE)
    save_gif(c, "cut_bar.gif")

    c = tb()  # copy: two pages
    page(c, 2, 2, 14, 17, fold=4)
    page(c, 9, 7, 21, 22, fold=4)
    save_gif(c, "copy_bar.gif")

    c = tb()  # paste: a clipboard with a page
    c.rect(3, 4, 19, 22, fill=BROWN_DARK, radius=2)
    c.rect(4, 5, 18, 21, fill=(206, 150, 96), radius=1.5)
    c.rect(7, 2, 15, 6.5, fill=GREY_DARK, radius=1.5)
    c.rect(8.2, 3.2, 13.8, 5.3, fill=(200, 204, 210), radius=1)
    page(c, 10, 9, 22, 23, fold=3.5)
    save_gif(c, "paste_bar.gif")

    for name, mirror in (("undo_bar.gif", False), ("redo_bar.gif", True)):
        c = tb()
        # a hook: left along the top, round the right side, back along the bottom
        path = [(7.5, 8.5), (14.5, 8.5)]
        for i in range(1, 25):
            a = -math.pi / 2 + math.pi * i / 24
            path.append((14.5 + 5.8 * math.cos(a), 14.3 + 5.8 * math.sin(a)))
        path.append((9, 20.1))
        c.line(path, BLUE_DARK, 3.6)
        c.line(path, (84, 140, 214), 1.8)
        c.poly([(1.5, 8.5), (9, 3), (9, 14)], fill=BLUE_DARK)
        c.poly([(3.3, 8.5), (8, 5.1), (8, 11.9)], fill=(84, 140, 214))
        if mirror:
            c.img = c.img.transpose(Image.FLIP_LEFT_RIGHT)
        save_gif(c, name)

    c = tb()  # validate: a page with a check
    page(c, 2, 1, 16, 21)
    c.ellipse(10, 10, 23.5, 23.5, fill=GREEN_DARK)
    c.ellipse(11, 11, 22.5, 22.5, fill=GREEN)
    check(c, 13.2, 13.8, 7, WHITE, 1.9)
    save_gif(c, "val_bar.gif")

    c = tb()  # stop the validation: a red stop sign
    pts = [(12 + 10.5 * math.cos(math.pi / 8 + i * math.pi / 4), 12 + 10.5 * math.sin(math.pi / 8 + i * math.pi / 4))
           for i in range(8)]
    c.poly(pts, fill=RED_DARK)
    pts = [(12 + 9.2 * math.cos(math.pi / 8 + i * math.pi / 4), 12 + 9.2 * math.sin(math.pi / 8 + i * math.pi / 4))
           for i in range(8)]
    c.poly(pts, fill=RED)
    c.rect(7.5, 7.5, 16.5, 16.5, fill=WHITE, radius=1)
    save_gif(c, "stopValidate_bar.gif")

    c = tb()  # tree to text: a tree, an arrow, a page
    tree_glyph(c, 0, 0, 13, GREY_DARK)
    page(c, 12.5, 6, 23.5, 23.5, fold=3.5)
    arrow(c, [(3, 19), (10, 19)], GREEN_DARK, 2.2, head=3.6)
    save_gif(c, "treeToDoc_bar.gif")

    c = tb()
    magnifier(c, 9.5, 9.5, 7, 2.2)
    save_gif(c, "findDialog_bar.gif")

    c = Canvas(8, 24)  # the divider between groups
    c.line([(3.5, 3), (3.5, 21)], (160, 164, 170), 1, round_caps=False)
    c.line([(4.5, 3), (4.5, 21)], WHITE, 1, round_caps=False)
    save_gif(c, "divider.gif")


def dialog_headers():
    c = Canvas(48)  # insert an element
    page(c, 4, 3, 36, 45, fold=9, lines=False)
    for i, yy in enumerate((14, 22, 30, 38)):
        c.rect(9 + (i % 2) * 6, yy - 3, 21 + (i % 2) * 6, yy + 3, fill=BLUE if i != 2 else GREEN, radius=1.5)
    plus_badge(c, 35, 34, 11)
    save_gif(c, "insertImage.gif")

    c = Canvas(48)  # edit attributes: a name = value table and a pencil
    c.rect(3, 6, 41, 42, fill=PAPER_EDGE, radius=2)
    c.rect(4, 7, 40, 41, fill=WHITE, radius=1.5)
    c.rect(4, 7, 40, 14, fill=(206, 214, 228), radius=1.5)
    c.line([(18, 7), (18, 41)], (170, 178, 190), 1)
    for yy in (14, 23, 32):
        c.line([(4, yy), (40, yy)], (170, 178, 190), 1)
    for yy in (18.5, 27.5, 36.5):
        c.line([(7, yy), (15, yy)], BLUE, 2)
        c.line([(21, yy), (33, yy)], GREY, 2)
    pencil(c, 24, 44, 46, 20, 6)
    save_gif(c, "editAttribute.gif")


# ---------------------------------------------------------------- large pictures

def gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        row = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        for x in range(w):
            px[x, y] = row
    return img


def splash():
    w, h = 400, 265
    img = gradient(w, h, (22, 52, 98), (12, 26, 52)).convert("RGBA")
    c = Canvas(w, h)
    logo(c, 28, 40, 96)
    big = c.shrink()
    img.alpha_composite(big)
    d = ImageDraw.Draw(img)
    d.text((144, 52), "ORVEX!", font=font(48), fill=(255, 255, 255))
    d.text((147, 110), "XML Editor", font=font(22, bold=False), fill=(200, 220, 246))
    d.text((147, 146), "Structure  \u00b7  Source  \u00b7  DTD", font=font(13, bold=False), fill=(150, 176, 214))
    d.text((147, 166), "Version 1.0", font=font(12, bold=False), fill=(150, 176, 214))
    # the strip where the progress bar and its caption are placed
    d.rectangle([0, 214, w, h], fill=(0, 0, 0))
    d.rectangle([8, 220, 249, 234], outline=(60, 70, 86))
    d.line([(0, 213), (w, 213)], fill=(60, 96, 150))
    d.text((10, 244), "Loading the editor", font=font(10, bold=False), fill=(120, 132, 150))
    save_picture(img, "loading.gif")


def about():
    w, h = 400, 265
    img = gradient(w, h, (246, 248, 252), (214, 224, 240)).convert("RGBA")
    c = Canvas(w, h)
    logo(c, 24, 28, 80)
    img.alpha_composite(c.shrink())
    d = ImageDraw.Draw(img)
    d.text((122, 34), "ORVEX!", font=font(38), fill=BLUE_DARK)
    d.text((124, 80), "XML Editor  \u2014  Version 1.0", font=font(14, bold=False), fill=INK)
    text = ["An editor for XML documents, valid against a DTD",
            "or only well-formed: a structure tree, the coloured",
            "source text and the DTD, side by side."]
    for i, s in enumerate(text):
        d.text((24, 130 + i * 18), s, font=font(12, bold=False), fill=(60, 66, 78))
    d.line([(24, 196), (376, 196)], fill=(170, 182, 204))
    d.text((24, 206), "Built on Qt and the arbolex XML library (libxml2).", font=font(11, bold=False),
           fill=(90, 98, 112))
    d.text((24, 230), "Click anywhere to close.", font=font(11, bold=False), fill=(120, 128, 142))
    d.rectangle([0, 0, w - 1, h - 1], outline=(140, 154, 180))
    save_picture(img, "AboutOrvex!.gif")


def wizard_banner():
    w, h = 120, 260
    img = gradient(w, h, (40, 92, 168), (16, 40, 84)).convert("RGBA")
    c = Canvas(w, h)
    page(c, 26, 36, 94, 124, fold=18, lines=False)
    tree_glyph(c, 36, 62, 48, GREY_DARK)
    star(c, 90, 40, 16, 6.5, YELLOW, YELLOW_DARK)
    img.alpha_composite(c.shrink())
    d = ImageDraw.Draw(img)
    d.text((60, 210), "New", font=font(18), fill=WHITE, anchor="mm")
    d.text((60, 232), "Document", font=font(14, bold=False), fill=(200, 220, 246), anchor="mm")
    save_picture(img, "wizardBanner.jpg", quality=92)


# ---------------------------------------------------------------- sound

def error_sound():
    """A short falling two-tone chime: Sun AU, 16-bit linear PCM, mono."""
    rate = 22050
    samples = []
    for freq, length in ((880.0, 0.11), (587.33, 0.19)):
        n = int(rate * length)
        for i in range(n):
            t = i / rate
            attack = min(1.0, i / (rate * 0.006))
            decay = math.exp(-t * 9.0)
            v = (math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)) / 1.25
            samples.append(int(max(-1.0, min(1.0, v * attack * decay * 0.55)) * 32767))
    data = b"".join(struct.pack(">h", s) for s in samples)
    header = struct.pack(">4sIIIII", b".snd", 24, len(data), 3, rate, 1)
    with open(os.path.join(SOUNDS, "error.au"), "wb") as f:
        f.write(header + data)


def main():
    os.makedirs(IMAGES, exist_ok=True)
    os.makedirs(SOUNDS, exist_ok=True)
    node_icons()
    dtd_icons()
    component_tools()
    status_icons()
    window_icons()
    toolbar()
    dialog_headers()
    splash()
    about()
    wizard_banner()
    error_sound()


if __name__ == "__main__":
    main()
