"""Every still picture of the app: word pictures, cards, characters, backgrounds, buttons, hub art."""
import math
import random

from PIL import Image, ImageDraw, ImageFilter

import art
import figures
import manifest as M
from art import Canvas, emoji, hex_rgb, lighter, darker, mix, paste, paste_clipped, with_shadow

WHITE = (255, 255, 255, 255)
INK = (52, 58, 94, 255)
WORD_SIZE = 384


# ---------------------------------------------------------------- word pictures

def _ringmaster(size):
    c = Canvas(size, size)
    s = size / 384
    # red coat with gold buttons
    c.rrect((92 * s, 250 * s, 292 * s, 384 * s), 60 * s, (214, 40, 57, 255))
    c.poly([(192 * s, 250 * s), (160 * s, 384 * s), (224 * s, 384 * s)], WHITE)
    for y in (300, 340):
        c.ellipse((184 * s, (y - 8) * s, 200 * s, (y + 8) * s), (255, 205, 60, 255))
    # face
    c.ellipse((112 * s, 110 * s, 272 * s, 270 * s), (255, 214, 170, 255))
    c.ellipse((150 * s, 170 * s, 168 * s, 190 * s), INK)
    c.ellipse((216 * s, 170 * s, 234 * s, 190 * s), INK)
    c.ellipse((128 * s, 200 * s, 152 * s, 218 * s), (255, 150, 150, 160))
    c.ellipse((232 * s, 200 * s, 256 * s, 218 * s), (255, 150, 150, 160))
    c.arc((160 * s, 200 * s, 224 * s, 246 * s), 20, 160, INK, 6 * s)
    # moustache
    c.ellipse((150 * s, 200 * s, 194 * s, 222 * s), (110, 62, 30, 255))
    c.ellipse((190 * s, 200 * s, 234 * s, 222 * s), (110, 62, 30, 255))
    # bow tie
    c.poly([(192 * s, 262 * s), (158 * s, 246 * s), (158 * s, 280 * s)], (255, 205, 60, 255))
    c.poly([(192 * s, 262 * s), (226 * s, 246 * s), (226 * s, 280 * s)], (255, 205, 60, 255))
    im = c.done()
    hat = emoji("🎩", int(190 * s))
    paste(im, hat, (192 * s, 78 * s))
    return im


def _glue(size):
    """Pasting: a glue bottle squeezing a wavy line of glue onto a sheet of paper."""
    s = size / 384
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    paste(im, emoji("📄", int(260 * s)), (150 * s, 215 * s))
    c = Canvas(size, size)
    pts = [((70 + i * 6) * s, (280 - 14 * math.sin(i / 3.0)) * s) for i in range(20)]
    c.line(pts, (120, 170, 230, 255), 16 * s)
    c.line(pts, (250, 252, 255, 255), 10 * s)
    im.alpha_composite(c.done())
    b = Canvas(160, 300)
    b.rrect((20, 90, 140, 290), 28, (255, 255, 255, 255), (90, 120, 170, 255), 5)
    b.rrect((20, 150, 140, 230), 6, (255, 93, 143, 255))
    b.rrect((34, 50, 126, 100), 14, (255, 159, 28, 255))
    b.poly([(58, 52), (80, 0), (102, 52)], (255, 159, 28, 255))
    bottle = b.done().rotate(145, resample=Image.BICUBIC, expand=True)
    bottle = bottle.resize((int(bottle.width * 0.9 * s), int(bottle.height * 0.9 * s)), Image.LANCZOS)
    paste(im, bottle, (275 * s, 150 * s))
    return im


def _motion_lines(size, side="left", color=(120, 170, 230, 220)):
    c = Canvas(size, size)
    s = size / 384
    for i, y in enumerate((150, 195, 240)):
        x0 = 30 if side == "left" else 250
        c.line([(x0 * s, y * s), ((x0 + 70 - i * 12) * s, y * s)], color, 12 * s)
    return c.done()


def word_picture(word):
    """The word's picture on a transparent square, with a soft shadow."""
    a = word["art"]
    size = WORD_SIZE
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    layout = a.get("layout", "single")
    em = a.get("emoji", [])
    if "layers" in a:
        # cropped to its ink and drawn at the size it fills, so a small scene is not shown small
        body = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        paste(body, figures.compose(a["layers"]).fit_image(330), (size / 2, size / 2))
    elif a.get("draw") == "ringmaster":
        body = _ringmaster(size)
    elif a.get("draw") == "glue":
        body = _glue(size)
    else:
        body = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        if layout == "single":
            paste(body, emoji(em[0], 300), (size / 2, size / 2))
        elif layout == "action":
            paste(body, emoji(em[1], 270), (size * 0.44, size * 0.44))
            paste(body, emoji(em[0], 200), (size * 0.64, size * 0.64))
        elif layout == "flock":
            paste(body, emoji(em[0], 170), (size * 0.30, size * 0.36))
            paste(body, emoji(em[1], 150, flip=True), (size * 0.72, size * 0.30))
            paste(body, emoji(em[2], 180), (size * 0.52, size * 0.68))
        elif layout == "grove":
            paste(body, emoji(em[0], 280), (size * 0.36, size * 0.45))
            paste(body, emoji(em[1], 200), (size * 0.70, size * 0.62))
            paste(body, emoji(em[2], 150), (size * 0.60, size * 0.30))
        elif layout == "hop":
            c = Canvas(size, size)
            for i in range(5):
                x = 50 + i * 34
                y = 300 - math.sin(i / 4 * math.pi) * 120
                c.ellipse((x - 7, y - 7, x + 7, y + 7), (120, 170, 230, 200))
            body.alpha_composite(c.done())
            paste(body, emoji(em[0], 250), (size * 0.62, size * 0.42))
        elif layout == "kick":
            body.alpha_composite(_motion_lines(size))
            paste(body, emoji(em[0], 240), (size * 0.62, size * 0.5))
        else:
            raise ValueError("word %s: unknown picture layout %r" % (word["id"], layout))
    # a soft contact shadow under the picture and a drop shadow behind it
    box = body.getbbox() or (0, 0, size, size)
    c = Canvas(size, size)
    cx = (box[0] + box[2]) / 2
    w = (box[2] - box[0]) * 0.42
    c.ellipse((cx - w, box[3] - 18, cx + w, box[3] + 6), (30, 40, 80, 60))
    sh = c.done().filter(ImageFilter.GaussianBlur(6))
    im.alpha_composite(sh)
    with_shadow(im, body, (0, 0), radius=6, offset=(0, 6), opacity=0.25, center=False)
    return _fit_square(im, size)


def _fit_square(im, size, margin=8):
    box = im.getbbox()
    if box is None:
        return im
    crop = im.crop(box)
    scale = min(1.0, (size - 2 * margin) / max(crop.width, crop.height))
    if scale < 1.0:
        crop = crop.resize((round(crop.width * scale), round(crop.height * scale)), Image.LANCZOS)
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    paste(out, crop, (size / 2, size / 2))
    return out


def target_silhouette(pic):
    """Drop target: a soft dark shape of the picture with a dashed-looking light rim."""
    out = Image.new("RGBA", pic.size, (0, 0, 0, 0))
    glow, pad = art.outline_glow(pic, (255, 255, 255, 255), 10)
    out.alpha_composite(glow.crop((pad, pad, pad + pic.width, pad + pic.height)))
    out.alpha_composite(art.silhouette(pic, (60, 70, 120, 120)))
    return out


def target_highlight(pic):
    out = Image.new("RGBA", pic.size, (0, 0, 0, 0))
    glow, pad = art.outline_glow(pic, (255, 214, 40, 255), 16)
    out.alpha_composite(glow.crop((pad, pad, pad + pic.width, pad + pic.height)))
    out.alpha_composite(art.silhouette(pic, (255, 246, 200, 200)))
    return out


def target_placed(pic):
    out = Image.new("RGBA", pic.size, (0, 0, 0, 0))
    glow, pad = art.outline_glow(pic, (255, 214, 40, 255), 16)
    out.alpha_composite(glow.crop((pad, pad, pad + pic.width, pad + pic.height)))
    out.alpha_composite(pic)
    return out


# ---------------------------------------------------------------- cards

def flash_card(word, pic, accent, w=512, h=512):
    """A picture card: rounded white card, coloured frame, the picture and its word."""
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    c.rrect((14, 10, w - 14, h - 22), 48, accent)
    c.rrect((26, 22, w - 26, h - 34), 38, (255, 253, 246, 255))
    c.rrect((40, h - 150, w - 40, h - 48), 30, lighter(accent, 0.78))
    card = c.done()
    with_shadow(im, card, (0, 0), radius=8, offset=(0, 8), opacity=0.3, center=False)
    p = pic.resize((300, 300), Image.LANCZOS)
    paste(im, p, (w / 2, 190))
    label = art.fit_text(M.written(word), w - 110, 78, fill=INK)
    paste(im, label, (w / 2, h - 99))
    return im


def grid_card(unit, w=512, h=512):
    accent = hex_rgb(unit["colors"]["accent"])
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    c.rrect((14, 10, w - 14, h - 22), 56, accent)
    c.rrect((30, 26, w - 30, h - 38), 44, lighter(accent, 0.55))
    c.ellipse((w / 2 - 150, 60, w / 2 + 150, 360), (255, 255, 255, 235))
    card = c.done()
    with_shadow(im, card, (0, 0), radius=8, offset=(0, 8), opacity=0.3, center=False)
    paste(im, emoji(unit["badge"], 220), (w / 2, 210))
    num = art.text_image(str(unit["unit"]), 90, fill=WHITE, outline=darker(accent, 0.25), stroke=8)
    paste(im, num, (92, 92))
    label = art.fit_text(unit["theme"], w - 90, 64, fill=WHITE, outline=darker(accent, 0.35), stroke=6)
    paste(im, label, (w / 2, h - 100))
    return im


def card_cover(w=300, h=360, color=(122, 92, 255, 255)):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    c.rrect((8, 6, w - 8, h - 14), 36, WHITE)
    c.rrect((20, 18, w - 20, h - 26), 28, color)
    # a pattern of little stars
    for i in range(4):
        for j in range(5):
            x, y = 55 + i * 64, 60 + j * 64
            if (i + j) % 2 == 0:
                c.poly(art.star_points(x, y, 16, 7), lighter(color, 0.25))
    c.ellipse((w / 2 - 70, h / 2 - 80, w / 2 + 70, h / 2 + 60), (255, 255, 255, 240))
    card = c.done()
    with_shadow(im, card, (0, 0), radius=6, offset=(0, 6), opacity=0.3, center=False)
    q = art.text_image("?", 130, fill=color)
    paste(im, q, (w / 2, h / 2 - 14))
    return im


def card_front(w=300, h=360):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    c.rrect((8, 6, w - 8, h - 14), 36, (255, 206, 84, 255))
    c.rrect((18, 16, w - 18, h - 24), 28, (255, 253, 246, 255))
    card = c.done()
    with_shadow(im, card, (0, 0), radius=6, offset=(0, 6), opacity=0.3, center=False)
    return im


# ---------------------------------------------------------------- characters

def character_art(ch, size):
    """The character, whole body, its longer side `size` pixels."""
    if ch.get("draw") == "lion":
        return figures.lion_scene().fit_image(size)
    return emoji(ch["emoji"], size)


def character(ch, size=512):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    c = Canvas(size, size)
    c.ellipse((size * 0.18, size * 0.86, size * 0.82, size * 0.97), (30, 40, 80, 70))
    im.alpha_composite(c.done().filter(ImageFilter.GaussianBlur(8)))
    e = character_art(ch, int(size * 0.84))
    with_shadow(im, e, (size / 2, size * 0.86 - e.height / 2), radius=8, offset=(0, 8), opacity=0.25)
    return im


def pause_still(name, ch, w, h):
    """A tall still of the character resting on a pedestal, with a small 'pause' bubble above."""
    scale = 2
    W, H = w * scale, h * scale
    im = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    accent = hex_rgb(ch["accent"])
    c = Canvas(W, H)
    ped_h = W * 0.26
    ped_top = H - ped_h - 8
    c.ellipse((W * 0.04, ped_top + W * 0.06, W * 0.96, ped_top + ped_h), darker(accent, 0.15))
    c.ellipse((W * 0.04, ped_top, W * 0.96, ped_top + ped_h - W * 0.08), lighter(accent, 0.3))
    im.alpha_composite(c.done())
    # The bubble sits wholly inside the picture; the character takes the room left under it.
    br = min(W, H) * 0.17
    bx, by = W * 0.5, br * 0.85 + 10
    top = by + br * 1.25
    e = character_art(ch, 10)
    aspect = e.width / e.height
    avail_h = ped_top + W * 0.08 - top
    size = int(min(W * 0.96, avail_h * aspect) if aspect >= 1 else min(avail_h, W * 0.96 / aspect))
    e = character_art(ch, size)
    with_shadow(im, e, (W / 2, ped_top + W * 0.08 - e.height / 2), radius=10, offset=(0, 10), opacity=0.25)
    c = Canvas(W, H)
    c.ellipse((bx - br, by - br * 0.85, bx + br, by + br * 0.85), WHITE, lighter(accent, 0.2), 6)
    c.poly([(bx - br * 0.2, by + br * 0.7), (bx + br * 0.15, by + br * 0.75), (bx - br * 0.05, by + br * 1.25)], WHITE)
    for dx in (-0.2, 0.2):
        c.rrect((bx + br * dx - br * 0.11, by - br * 0.4, bx + br * dx + br * 0.11, by + br * 0.4), br * 0.08, accent)
    im.alpha_composite(c.done())
    return im


# ---------------------------------------------------------------- scenery

def _hill(c, w, h, base, amp, waves, phase, color, shade=None):
    pts = [(0, h)]
    for i in range(0, 121):
        x = w * i / 120
        y = base - amp * (0.6 * math.sin(2 * math.pi * (x / w * waves) + phase)
                          + 0.4 * math.sin(2 * math.pi * (x / w * waves * 2.3) + phase * 1.7))
        pts.append((x, y))
    pts.append((w, h))
    c.poly(pts, color)
    if shade:
        # a lighter band on the crest gives the hill some roundness
        top = [(x, y + 10) for x, y in pts[1:-1]]
        c.line(top, shade, 14)


def _cloud(c, x, y, s, color=WHITE):
    for dx, dy, r in ((0, 0, 60), (55, -25, 55), (105, 0, 50), (50, 20, 55), (-45, 15, 40), (150, 18, 36)):
        c.ellipse((x + (dx - r) * s, y + (dy - r) * s, x + (dx + r) * s, y + (dy + r) * s), color)


def _sun(im, x, y, r):
    glow = art.radial_glow(int(r * 5), (255, 236, 150, 200))
    paste(im, glow, (x, y))
    c = Canvas(im.width, im.height)
    c.ellipse((x - r, y - r, x + r, y + r), (255, 214, 64, 255))
    c.ellipse((x - r * 0.8, y - r * 0.85, x + r * 0.7, y + r * 0.5), (255, 230, 110, 255))
    im.alpha_composite(c.done())


def _rainbow(c, cx, cy, r, width):
    colors = [(255, 94, 94), (255, 166, 64), (255, 226, 77), (110, 214, 110), (80, 170, 255), (160, 110, 240)]
    for i, col in enumerate(colors):
        rr = r - i * width
        c.arc((cx - rr, cy - rr, cx + rr, cy + rr), 180, 360, col + (200,), width + 1)


def _props(im, items, rng):
    for ch, x, y, size, flip in items:
        e = emoji(ch, size, flip=flip)
        with_shadow(im, e, (x, y - size / 2), radius=8, offset=(0, 8), opacity=0.22)


def _ring(c, cx, cy):
    """A circus ring seen from the stands, with two star pedestals."""
    c.ellipse((cx - 760, cy - 110, cx + 760, cy + 110), (255, 205, 60, 255))
    c.ellipse((cx - 724, cy - 92, cx + 724, cy + 92), (214, 40, 57, 255))
    c.ellipse((cx - 690, cy - 76, cx + 690, cy + 76), (240, 200, 150, 255))
    for x in (cx - 820, cx + 820):
        c.rrect((x - 60, cy - 150, x + 60, cy - 50), 14, (60, 120, 220, 255))
        c.ellipse((x - 68, cy - 172, x + 68, cy - 128), (90, 150, 240, 255))
        c.poly(art.star_points(x, cy - 100, 30, 13), (255, 225, 90, 255))


def _signpost(c, x, base):
    """A signpost pointing both ways: going places, without showing one."""
    c.rect((x - 8, base - 220, x + 8, base), (140, 95, 60, 255))
    c.poly([(x - 80, base - 210), (x + 90, base - 210), (x + 120, base - 180), (x + 90, base - 150), (x - 80, base - 150)],
           (255, 205, 60, 255))
    c.poly([(x + 80, base - 130), (x - 90, base - 130), (x - 120, base - 100), (x - 90, base - 70), (x + 80, base - 70)],
           (90, 170, 240, 255))


def _blanket(c, x0, x1, y0, y1, rows=4, cols=6):
    """A checked picnic blanket in perspective, its near edge wider than its far one."""
    grow = (y1 - y0) * 0.4

    def xat(t, y):
        k = (y - y0) / (y1 - y0)
        return (x0 - grow * k) + (x1 - x0 + 2 * grow * k) * t
    c.poly([(xat(0, y0), y0), (xat(1, y0), y0), (xat(1, y1), y1), (xat(0, y1), y1)], (255, 255, 255, 255))
    for i in range(cols):
        for j in range(rows):
            if (i + j) % 2 == 0:
                ya, yb = y0 + (y1 - y0) * j / rows, y0 + (y1 - y0) * (j + 1) / rows
                c.poly([(xat(i / cols, ya), ya), (xat((i + 1) / cols, ya), ya),
                        (xat((i + 1) / cols, yb), yb), (xat(i / cols, yb), yb)], (235, 70, 80, 255))


def _bunting(c, w, y, colors):
    c.line([(0, y), (w * 0.5, y + 60), (w, y)], (90, 70, 70, 255), 4)
    n = 16
    for i in range(n):
        t = (i + 0.5) / n
        x = w * t
        yy = y + 60 * (1 - abs(2 * t - 1))
        col = colors[i % len(colors)]
        c.poly([(x - 28, yy), (x + 28, yy), (x, yy + 60)], col)


def _acacia(c, x, base, s):
    c.line([(x, base), (x - 10 * s, base - 120 * s), (x + 20 * s, base - 200 * s)], (120, 80, 50, 255), 18 * s)
    c.line([(x - 10 * s, base - 120 * s), (x - 60 * s, base - 180 * s)], (120, 80, 50, 255), 12 * s)
    for dx, dy, rx, ry in ((0, -215, 150, 40), (-70, -195, 90, 32), (80, -200, 90, 30)):
        c.ellipse((x + (dx - rx) * s, base + (dy - ry) * s, x + (dx + rx) * s, base + (dy + ry) * s), (92, 140, 60, 255))


# What each background shows. No picture here may be a word of the unit that uses the scenery,
# or a game would have its answers painted behind it (the content checks compare them). Props
# (emoji, x, base y, size, flipped) and drawn fixtures keep out of GAME_AREA, where the games put
# their pictures, panels and covers (measured on screenshots of all the games), and out of the
# title and the top buttons: a thing behind a picture reads as part of it.
GAME_AREA = (228, 156, 1700, 990)  # on a 1920 x 1080 background
TITLE_BOX = (440, 0, 1480, 156)  # the longest title, "Daily activities 5: Drag and drop"
TOP_BUTTONS = [(0, 0, 390, 200), (1720, 0, 1920, 200)]
_TREES = [("🌳", 112, 760, 170, False), ("🌳", 1808, 750, 180, False)]
SCENERY = {
    "studio": {"far": _TREES, "near": [("🪴", 140, 1040, 140, False), ("📚", 1810, 1045, 110, False)],
               "draws": ["rainbow", "hills", "clouds", "sun"]},
    "home": {"far": [("🌳", 110, 700, 200, False), ("🌳", 1820, 690, 210, False), ("🌲", 1580, 700, 160, False)],
             "near": [("🌻", 150, 1010, 150, False), ("🌷", 260, 1030, 110, False),
                      ("🌻", 1770, 1010, 150, True), ("🍄", 1640, 1030, 100, False)],
             "draws": ["rainbow", "hills", "clouds", "sun"]},
    "hub": {"far": [("🌳", 110, 700, 200, False), ("🌳", 1820, 690, 210, False)],
            "near": [("🌻", 150, 1010, 150, False), ("🍄", 1770, 1030, 110, False)],
            "draws": ["hills", "clouds", "sun"]},
    "playground": {"far": _TREES, "near": [("🛝", 112, 1070, 180, False), ("🌷", 1790, 1050, 90, False),
                                           ("🌼", 1868, 1058, 70, False)], "draws": ["hills", "clouds", "sun"]},
    "circus": {"far": [], "near": [("⭐", 112, 420, 90, False), ("⭐", 1808, 400, 100, True)],
               "fixtures": [("ring", 960, 1050)], "draws": ["stripes", "valance", "ring", "pedestals"]},
    "house": {"far": [], "near": [("🏡", 114, 1075, 170, False), ("🌳", 1808, 760, 180, False),
                                  ("🌷", 1790, 1050, 90, False), ("🌷", 1868, 1058, 70, True)],
              "draws": ["hills", "clouds", "sun", "fence"]},
    "savanna": {"far": [], "near": [("🌾", 1795, 1050, 110, False), ("🪨", 1868, 1062, 70, False)],
                "fixtures": [("acacia", 112, 1080, 0.6), ("acacia", 1800, 760, 0.6)],
                "draws": ["acacias", "hills", "sun"]},
    "picnic": {"far": _TREES, "near": [("🧺", 112, 1060, 130, False), ("🌼", 1808, 1050, 80, False)],
               "fixtures": [("blanket", 0, 995, 470, 1080)], "draws": ["blanket", "hills", "clouds", "sun"]},
    "travel": {"far": _TREES, "near": [("🌷", 1790, 1050, 90, False), ("🌼", 1868, 1058, 70, False)],
               "fixtures": [("signpost", 108, 1100)], "draws": ["signpost", "hills", "clouds", "sun"]},
    "toyroom": {"far": [], "near": [("📚", 1762, 560, 90, False), ("🪴", 1866, 560, 90, False),
                                    ("🧦", 112, 1050, 90, False)],
                "fixtures": [("window", 24, 300, 204, 520), ("shelf", 1706, 560, 1930, 580)],
                "draws": ["wallpaper", "window", "shelf", "floor", "rug"]},
    "stage": {"far": [], "near": [("🎵", 330, 380, 120, False), ("🎶", 1600, 330, 140, False),
                                  ("⭐", 960, 1065, 70, False)], "draws": ["curtains", "spotlights"]},
}


def fixture_boxes(f):
    """The boxes (x0, y0, x1, y1) a drawn fixture covers with things that stand up; the ring's
    floor lies flat under everything, only its pedestals count."""
    name = f[0]
    if name == "acacia":
        x, base, s = f[1:]
        return [(x - 160 * s, base - 255 * s, x + 170 * s, base)]
    if name == "signpost":
        x, base = f[1:]
        return [(x - 120, base - 220, x + 120, base)]
    if name == "ring":
        cx, cy = f[1:]
        return [(x - 68, cy - 172, x + 68, cy - 50) for x in (cx - 820, cx + 820)]
    return [tuple(f[1:])]


def scenery_boxes(kind):
    """Every prop and fixture of a scenery with the box it covers."""
    sc = SCENERY[kind]
    out = [(p[0], (p[1] - p[3] / 2, p[2] - p[3], p[1] + p[3] / 2, p[2])) for p in sc["far"] + sc["near"]]
    return out + [(f[0], box) for f in sc.get("fixtures", []) for box in fixture_boxes(f)]


def _fixtures(kind):
    return {f[0]: f[1:] for f in SCENERY[kind].get("fixtures", [])}


def scenery(kind, colors, w=1920, h=1080, seed=1):
    """A layered illustrated background: sky, sun or stars, clouds, hills, then the theme's scene."""
    rng = random.Random(seed)
    sky_top, sky_bottom = hex_rgb(colors["sky"][0]), hex_rgb(colors["sky"][1])
    hill_far, hill_near = hex_rgb(colors["hills"][0]), hex_rgb(colors["hills"][1])
    im = art.vgradient(w, h, sky_top, sky_bottom)

    if kind == "toyroom":
        return _toyroom(im, colors, rng)
    if kind == "circus":
        return _bigtop(im, rng)
    if kind == "stage":
        return _stage(im, colors)

    if kind in ("studio", "home"):
        rc = Canvas(w, h)
        _rainbow(rc, 960, 760, 620, 34)
        im.alpha_composite(rc.done())
    _sun(im, 1640, 170, 90 if kind != "savanna" else 120)
    c = Canvas(w, h)
    for x, y, s in ((180, 160, 1.0), (720, 110, 0.8), (1180, 200, 0.9), (1450, 90, 0.6)):
        _cloud(c, x + rng.uniform(-30, 30), y, s, (255, 255, 255, 235))
    im.alpha_composite(c.done().filter(ImageFilter.GaussianBlur(1.5)))

    c = Canvas(w, h)
    _hill(c, w, h, 690, 60, 1.5, rng.uniform(0, 6), hill_far, lighter(hill_far, 0.2))
    back = c.done()
    im.alpha_composite(back.filter(ImageFilter.GaussianBlur(2)))

    # far props sit on the far hills, slightly hazy
    far = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    _props(far, SCENERY[kind]["far"], rng)
    im.alpha_composite(far)

    c = Canvas(w, h)
    _hill(c, w, h, 860, 45, 1.1, rng.uniform(0, 6), hill_near, lighter(hill_near, 0.18))
    if kind == "travel":
        _signpost(c, *_fixtures(kind)["signpost"])
    if kind == "savanna":
        for f in SCENERY[kind]["fixtures"]:
            _acacia(c, *f[1:])
    if kind == "picnic":
        x0, y0, x1, y1 = _fixtures(kind)["blanket"]
        _blanket(c, x0, x1, y0, y1)
    if kind == "house":
        for i in range(24):
            x = 40 + i * 80
            if 700 < x < 1220:
                continue
            c.rrect((x, 860, x + 40, 990), 12, (255, 250, 240, 255))
        c.rect((0, 900, 700, 916), (255, 250, 240, 255))
        c.rect((1220, 900, w, 916), (255, 250, 240, 255))
    im.alpha_composite(c.done())

    near = SCENERY[kind]["near"]
    _props(im, near, rng)
    return im.convert("RGB").convert("RGBA")


def _bigtop(im, rng):
    """Inside the big top: soft canvas stripes from the pole, a scalloped valance, the ring."""
    w, h = im.size
    c = Canvas(w, h)
    c.rect((0, 0, w, h), (255, 244, 228, 255))
    top = (w / 2, -260)
    for i in range(-12, 13):
        if i % 2:
            continue
        a0, a1 = math.radians(90 + i * 7.5 - 3.75), math.radians(90 + i * 7.5 + 3.75)
        r = 2600
        c.poly([top, (top[0] + r * math.cos(a0), top[1] + r * math.sin(a0)),
                (top[0] + r * math.cos(a1), top[1] + r * math.sin(a1))], (255, 214, 210, 255))
    c.rect((0, 760, w, h), (226, 86, 96, 255))
    c.rect((0, 750, w, 772), (196, 58, 72, 255))
    for i in range(0, w + 120, 120):
        c.ellipse((i - 60, -40, i + 60, 50), (214, 40, 57, 255) if (i // 120) % 2 else (255, 205, 60, 255))
    im.alpha_composite(c.done())
    c = Canvas(w, h)
    _ring(c, *_fixtures("circus")["ring"])
    im.alpha_composite(c.done())
    _props(im, SCENERY["circus"]["near"], rng)
    return im.convert("RGB").convert("RGBA")


def _toyroom(im, colors, rng):
    w, h = im.size
    c = Canvas(w, h)
    # wallpaper stripes, a window with sky, a shelf of toys, a wooden floor and a rug
    for i in range(0, w, 120):
        c.rect((i, 0, i + 60, 760), (255, 255, 255, 60))
    fx = _fixtures("toyroom")
    x0, y0, x1, y1 = fx["window"]
    mx, my = (x0 + x1) / 2, (y0 + y1) / 2
    c.rrect((x0, y0, x1, y1), 22, (255, 255, 255, 255))
    c.rrect((x0 + 16, y0 + 16, x1 - 16, y1 - 16), 14, (140, 205, 255, 255))
    c.rect((mx - 7, y0 + 16, mx + 7, y1 - 16), (255, 255, 255, 255))
    c.rect((x0 + 16, my - 7, x1 - 16, my + 7), (255, 255, 255, 255))
    _cloud(c, x0 + 50, y0 + 60, 0.3)
    c.rrect(fx["shelf"], 8, (170, 110, 70, 255))
    c.rect((0, 760, w, h), (214, 160, 110, 255))
    for i in range(0, w, 160):
        c.rect((i, 760, i + 6, h), (190, 138, 92, 255))
    c.rect((0, 750, w, 770), (180, 120, 80, 255))
    c.ellipse((480, 860, 1440, 1060), hex_rgb(colors["hills"][1]))
    c.ellipse((540, 880, 1380, 1040), hex_rgb(colors["hills"][0]))
    im.alpha_composite(c.done())
    _props(im, SCENERY["toyroom"]["near"], rng)
    return im.convert("RGB").convert("RGBA")


def _stage(im, colors):
    w, h = im.size
    c = Canvas(w, h)
    c.rect((0, 0, w, h), (60, 30, 90, 255))
    for i in range(0, w, 40):
        c.rect((i, 0, i + 18, h), (75, 40, 110, 255))
    # spotlights
    for x in (500, 1420):
        c.poly([(x - 40, 0), (x + 40, 0), (x + 360, h), (x - 360, h)], (255, 240, 190, 40))
    c.rect((0, 880, w, h), (150, 80, 50, 255))
    c.rect((0, 870, w, 890), (120, 60, 40, 255))
    # curtains
    red, dark = (214, 40, 57, 255), (160, 24, 40, 255)
    for side in (0, 1):
        for k in range(5):
            x0 = k * 60 if side == 0 else w - (k + 1) * 60
            c.rect((x0, 0, x0 + 60, h), red if k % 2 == 0 else dark)
    c.rect((0, 0, w, 90), red)
    for i in range(0, w, 120):
        c.ellipse((i, 50, i + 120, 130), red)
    c.rect((0, 0, w, 14), (255, 205, 60, 255))
    im.alpha_composite(c.done())
    _props(im, SCENERY["stage"]["near"], random.Random(3))
    return im.convert("RGB").convert("RGBA")


# ---------------------------------------------------------------- buttons and icons

def _icon(c, name, d, col):
    """White icons drawn from shapes on a d x d face (coordinates relative to the face)."""
    s = d / 100
    W = col

    def L(pts, width):
        c.line([(x * s, y * s) for x, y in pts], W, width * s)

    if name == "home":
        c.poly([(50 * s, 22 * s), (80 * s, 50 * s), (20 * s, 50 * s)], W)
        c.rrect((28 * s, 46 * s, 72 * s, 78 * s), 4 * s, W)
        c.rrect((44 * s, 58 * s, 56 * s, 78 * s), 3 * s, (0, 0, 0, 0))
    elif name == "back":
        L([(62, 26), (36, 50), (62, 74)], 12)
    elif name == "next":
        L([(38, 26), (64, 50), (38, 74)], 12)
    elif name == "settings":
        for i in range(8):
            a = math.radians(i * 45)
            x, y = 50 + 28 * math.cos(a), 50 + 28 * math.sin(a)
            c.ellipse(((x - 9) * s, (y - 9) * s, (x + 9) * s, (y + 9) * s), W)
        c.ellipse((24 * s, 24 * s, 76 * s, 76 * s), W)
        c.ellipse((40 * s, 40 * s, 60 * s, 60 * s), (0, 0, 0, 0))
    elif name == "pause":
        c.rrect((32 * s, 26 * s, 45 * s, 74 * s), 4 * s, W)
        c.rrect((55 * s, 26 * s, 68 * s, 74 * s), 4 * s, W)
    elif name == "play":
        c.poly([(38 * s, 24 * s), (76 * s, 50 * s), (38 * s, 76 * s)], W)
    elif name == "replay":
        c.arc((24 * s, 24 * s, 76 * s, 76 * s), 300, 220, W, 10 * s)
        c.poly([(22 * s, 24 * s), (44 * s, 36 * s), (20 * s, 50 * s)], W)
    elif name in ("close", "cancel"):
        L([(32, 32), (68, 68)], 12)
        L([(68, 32), (32, 68)], 12)
    elif name == "check":
        L([(28, 52), (44, 68), (72, 34)], 12)
    elif name.startswith("music"):
        c.ellipse((26 * s, 60 * s, 46 * s, 78 * s), W)
        c.ellipse((56 * s, 54 * s, 76 * s, 72 * s), W)
        c.rect((40 * s, 26 * s, 46 * s, 70 * s), W)
        c.rect((70 * s, 20 * s, 76 * s, 64 * s), W)
        c.poly([(40 * s, 26 * s), (76 * s, 20 * s), (76 * s, 32 * s), (40 * s, 38 * s)], W)
    elif name.startswith("subtitle"):
        c.rrect((18 * s, 24 * s, 82 * s, 68 * s), 10 * s, W)
        c.poly([(30 * s, 66 * s), (44 * s, 66 * s), (28 * s, 82 * s)], W)
        for y, x1 in ((38, 70), (52, 58)):
            c.rrect((30 * s, (y - 3) * s, x1 * s, (y + 3) * s), 3 * s, (0, 0, 0, 0))
    elif name == "about":
        c.ellipse((44 * s, 20 * s, 56 * s, 32 * s), W)
        c.rrect((43 * s, 40 * s, 57 * s, 80 * s), 5 * s, W)
    elif name == "reload":
        c.arc((24 * s, 24 * s, 76 * s, 76 * s), 30, 320, W, 10 * s)
        c.poly([(62 * s, 14 * s), (80 * s, 34 * s), (56 * s, 38 * s)], W)
    elif name == "exit":
        c.rrect((24 * s, 22 * s, 58 * s, 78 * s), 6 * s, W)
        c.rrect((32 * s, 30 * s, 50 * s, 70 * s), 3 * s, (0, 0, 0, 0))
        L([(52, 50), (80, 50)], 10)
        c.poly([(72 * s, 38 * s), (86 * s, 50 * s), (72 * s, 62 * s)], W)
    else:
        raise ValueError("no icon %r" % name)
    if name.endswith("off"):
        L([(20, 80), (80, 20)], 14)


BUTTONS = {
    # name: (icon, colour)
    "HomeButton": ("home", "#38c172"),
    "BackButton": ("back", "#ff9f1c"),
    "NextButton": ("next", "#ff9f1c"),
    "SettingsButton": ("settings", "#8c6cff"),
    "PauseButton": ("pause", "#2fa8ff"),
    "ResumeButton": ("play", "#38c172"),
    "PlayButton": ("play", "#ff5d8f"),
    "ReplayButton": ("replay", "#ff9f1c"),
    "ReloadButton": ("reload", "#ff9f1c"),
    "CloseButton": ("close", "#ff5a5f"),
    "MusicOn": ("music", "#ff5d8f"),
    "MusicOff": ("musicoff", "#9aa5b8"),
    "SubtitleOn": ("subtitle", "#21b8a6"),
    "SubtitleOff": ("subtitleoff", "#9aa5b8"),
    "AboutButton": ("about", "#2fa8ff"),
    "ExitConfirm": ("check", "#38c172"),
    "ExitCancel": ("cancel", "#ff5a5f"),
    "ExitButton": ("exit", "#ff5a5f"),
}


def round_button(icon, color, d=256):
    """A big round button: glossy face, white icon with a soft inner shadow, drop shadow."""
    pad = 16
    face_d = d - 2 * pad
    col = hex_rgb(color)
    face = art.glossy_circle(face_d, col)
    c = Canvas(face_d, face_d)
    inner = face_d * 0.62
    off = (face_d - inner) / 2
    ic = Canvas(int(inner), int(inner))
    _icon(ic, icon, inner, WHITE)
    icon_im = ic.done()
    shadow = art.silhouette(icon_im, darker(col, 0.4)[:3] + (120,))
    paste(face, shadow, (face_d / 2, face_d / 2 + face_d * 0.02))
    paste(face, icon_im, (face_d / 2, face_d / 2 - face_d * 0.01))
    im = Image.new("RGBA", (d, d), (0, 0, 0, 0))
    with_shadow(im, face, (d / 2, d / 2 - 4), radius=6, offset=(0, 8), opacity=0.35)
    del c
    return im


def switch(on, w=320, h=176):
    """A slider switch: on is a lit green track with the knob at the right and a tick; off is a grey
    track with the knob at the left. Its own look, so a child never reads it as close or confirm."""
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    pad, r = 14, (h - 36) / 2
    track = (56, 193, 114, 255) if on else (176, 184, 200, 255)
    c.rrect((pad, 10, w - pad, h - 26), r, WHITE)
    c.rrect((pad + 8, 18, w - pad - 8, h - 34), r - 8, track)
    c.rrect((pad + 16, 22, w - pad - 16, (h - 26) / 2 + 2), (r - 14), lighter(track, 0.25)[:3] + (120,))
    kd = h - 60
    kx = w - pad - 14 - kd if on else pad + 14
    c.ellipse((kx, 24, kx + kd, 24 + kd), WHITE)
    c.ellipse((kx + 6, 30, kx + kd - 6, 24 + kd - 6), (246, 248, 252, 255) if on else (232, 235, 242, 255))
    mid_x = (pad + 22 + kx) / 2 if on else (kx + kd + w - pad - 22) / 2
    cy = 24 + kd / 2
    if on:
        c.line([(mid_x - 22, cy + 2), (mid_x - 6, cy + 18), (mid_x + 22, cy - 16)], WHITE, 14)
    else:
        c.ellipse((mid_x - 18, cy - 18, mid_x + 18, cy + 18), (0, 0, 0, 0), (130, 138, 156, 255), 9)
    face = c.done()
    with_shadow(im, face, (0, 0), radius=5, offset=(0, 6), opacity=0.3, center=False)
    return im


def panel(w, h, accent="#8c6cff"):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    pad = 24
    col = hex_rgb(accent)
    c.rrect((pad, pad, w - pad, h - pad), 60, col)
    c.rrect((pad + 18, pad + 18, w - pad - 18, h - pad - 18), 46, (255, 252, 244, 255))
    c.rrect((pad + 18, pad + 18, w - pad - 18, pad + 90), 40, (255, 255, 255, 120))
    face = c.done()
    with_shadow(im, face, (0, 0), radius=10, offset=(0, 12), opacity=0.35, center=False)
    return im


def banner(w, h, color="#ff5d8f", text=None):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    col = hex_rgb(color)
    c.poly([(0, h * 0.3), (w * 0.14, h * 0.3), (w * 0.14, h * 0.95), (w * 0.07, h * 0.8), (0, h * 0.95), (w * 0.04, h * 0.62)], darker(col, 0.2))
    c.poly([(w, h * 0.3), (w * 0.86, h * 0.3), (w * 0.86, h * 0.95), (w * 0.93, h * 0.8), (w, h * 0.95), (w * 0.96, h * 0.62)], darker(col, 0.2))
    c.rrect((w * 0.08, 0, w * 0.92, h * 0.8), h * 0.2, col)
    c.rrect((w * 0.08, 0, w * 0.92, h * 0.3), h * 0.2, lighter(col, 0.2))
    im.alpha_composite(c.done())
    if text:
        t = art.fit_text(text, int(w * 0.78), int(h * 0.5), fill=WHITE, outline=darker(col, 0.35), stroke=5)
        paste(im, t, (w / 2, h * 0.4))
    return im


def level_up(w=1200, h=900):
    """The level-up screen: sun-burst rays, three stars, the trophy and a 'Well done!' ribbon."""
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    cx, cy = w / 2, h * 0.48
    for i in range(16):
        a0 = math.radians(i * 22.5)
        a1 = math.radians(i * 22.5 + 11)
        r = w * 0.6
        c.poly([(cx, cy), (cx + r * math.cos(a0), cy + r * math.sin(a0)), (cx + r * math.cos(a1), cy + r * math.sin(a1))],
               (255, 236, 150, 120))
    rays = c.done()
    mask = art.radial_glow(w, (255, 255, 255, 255)).getchannel("A").resize((w, h))
    rays.putalpha(Image.composite(rays.getchannel("A"), Image.new("L", (w, h), 0), mask))
    im.alpha_composite(rays)
    glow = art.radial_glow(520, (255, 250, 220, 230))
    paste(im, glow, (cx, cy))
    with_shadow(im, emoji("🏆", 320), (cx, cy + 20), radius=10, offset=(0, 10), opacity=0.3)
    for dx, dy, s in ((-300, -170, 150), (0, -300, 190), (300, -170, 150)):
        st = star(s)
        paste(im, st, (cx + dx, cy + dy))
    b = banner(760, 190, "#ff5d8f", "Well done!")
    with_shadow(im, b, (cx, h - 130), radius=8, offset=(0, 8), opacity=0.3)
    return im


def star(size, color=(255, 200, 40, 255), empty=False):
    c = Canvas(size, size)
    r = size * 0.48
    pts = art.star_points(size / 2, size / 2 + size * 0.03, r, r * 0.48)
    c.poly(pts, WHITE)
    inner = art.star_points(size / 2, size / 2 + size * 0.03, r * 0.82, r * 0.82 * 0.48)
    c.poly(inner, (210, 215, 230, 255) if empty else color)
    if not empty:
        hi = art.star_points(size / 2 - size * 0.04, size / 2 - size * 0.02, r * 0.45, r * 0.45 * 0.48)
        c.poly(hi, lighter(color, 0.35))
    return c.done()


def completed_mark(size=160):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    st = star(size - 16)
    with_shadow(im, st, (size / 2, size / 2 - 4), radius=4, offset=(0, 4), opacity=0.35)
    c = Canvas(size, size)
    s = size / 100
    c.line([(34 * s, 52 * s), (46 * s, 64 * s), (68 * s, 40 * s)], (255, 255, 255, 255), 14 * s)
    c.line([(34 * s, 52 * s), (46 * s, 64 * s), (68 * s, 40 * s)], (40, 170, 90, 255), 8 * s)
    im.alpha_composite(c.done())
    return im


def spotlight(lit, w=420, h=620):
    c = Canvas(w, h)
    col = (255, 240, 170, 150) if lit else (200, 210, 230, 45)
    c.poly([(w * 0.38, 0), (w * 0.62, 0), (w, h * 0.86), (0, h * 0.86)], col)
    c.ellipse((0, h * 0.76, w, h), (255, 236, 140, 200) if lit else (190, 200, 220, 70))
    return c.done().filter(ImageFilter.GaussianBlur(10))


def unit_button(unit_no, badge, accent, locked, d=320, label=None):
    im = Image.new("RGBA", (d, d), (0, 0, 0, 0))
    pad = 18
    face_d = d - 2 * pad
    col = (170, 178, 196, 255) if locked else accent
    face = art.glossy_circle(face_d, col)
    e = emoji(badge, int(face_d * 0.52))
    if locked:
        g = e.convert("LA").convert("RGBA")
        g.putalpha(e.getchannel("A").point(lambda a: a * 0.55))
        e = g
    paste(face, e, (face_d / 2, face_d * 0.45))
    with_shadow(im, face, (d / 2, d / 2 - 4), radius=7, offset=(0, 9), opacity=0.35)
    tag = label if label is not None else str(unit_no)
    if tag:
        c = Canvas(d, d)
        c.ellipse((d * 0.33, d * 0.66, d * 0.67, d * 0.98), WHITE)
        c.ellipse((d * 0.355, d * 0.685, d * 0.645, d * 0.955), darker(col, 0.1))
        im.alpha_composite(c.done())
        num = art.text_image(tag, int(d * 0.18), fill=WHITE)
        paste(im, num, (d / 2, d * 0.815))
    if locked:
        lock = emoji("🔒", int(d * 0.3))
        with_shadow(im, lock, (d * 0.78, d * 0.24), radius=4, offset=(0, 4), opacity=0.35)
    return im


def badge(unit, size=240):
    accent = hex_rgb(unit["colors"]["accent"])
    im = Image.new("RGBA", (size, size + 60), (0, 0, 0, 0))
    c = Canvas(size, size + 60)
    c.poly([(size * 0.28, size * 0.6), (size * 0.46, size * 0.6), (size * 0.4, size + 56), (size * 0.3, size + 30), (size * 0.2, size + 50)], darker(accent, 0.2))
    c.poly([(size * 0.72, size * 0.6), (size * 0.54, size * 0.6), (size * 0.6, size + 56), (size * 0.7, size + 30), (size * 0.8, size + 50)], darker(accent, 0.2))
    for i in range(24):
        a = math.radians(i * 15)
        r = size * 0.48
        x, y = size / 2 + r * math.cos(a), size / 2 + r * math.sin(a)
        c.ellipse((x - size * 0.06, y - size * 0.06, x + size * 0.06, y + size * 0.06), (255, 205, 60, 255))
    c.ellipse((size * 0.05, size * 0.05, size * 0.95, size * 0.95), (255, 205, 60, 255))
    c.ellipse((size * 0.12, size * 0.12, size * 0.88, size * 0.88), accent)
    im.alpha_composite(c.done())
    paste(im, emoji(unit["badge"], int(size * 0.42)), (size / 2, size * 0.42))
    num = art.text_image(str(unit["unit"]), int(size * 0.2), fill=WHITE, outline=darker(accent, 0.3), stroke=4)
    paste(im, num, (size / 2, size * 0.74))
    return im


def menu_button(label, emojis, color, w=560, h=420):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    col = hex_rgb(color)
    c = Canvas(w, h)
    c.rrect((14, 10, w - 14, h - 24), 70, WHITE)
    c.rrect((30, 26, w - 30, h - 40), 56, col)
    c.rrect((30, 26, w - 30, h * 0.45), 56, lighter(col, 0.18))
    c.ellipse((w / 2 - 130, 50, w / 2 + 130, 290), (255, 255, 255, 90))
    face = c.done()
    with_shadow(im, face, (0, 0), radius=9, offset=(0, 10), opacity=0.35, center=False)
    if len(emojis) == 1:
        paste(im, emoji(emojis[0], 200), (w / 2, 170))
    else:
        paste(im, emoji(emojis[1], 150), (w / 2 + 70, 150))
        paste(im, emoji(emojis[0], 190), (w / 2 - 40, 180))
    t = art.fit_text(label, w - 100, 64, fill=WHITE, outline=darker(col, 0.35), stroke=5)
    paste(im, t, (w / 2, h - 95))
    return im


def song_thumb(title, unit, ch, w=480, h=320):
    bg = scenery(unit["scenery"], unit["colors"], 960, 540, seed=unit["unit"]).resize((w - 40, h - 56), Image.LANCZOS)
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    c.rrect((10, 6, w - 10, h - 18), 40, WHITE)
    frame = c.done()
    with_shadow(im, frame, (0, 0), radius=7, offset=(0, 8), opacity=0.3, center=False)
    mask = Image.new("L", bg.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, bg.width - 1, bg.height - 1), radius=28, fill=255)
    bg.putalpha(mask)
    im.alpha_composite(bg, (20, 18))
    paste(im, character_art(ch, 150), (w * 0.3, h * 0.42))
    paste(im, art.fit_text(title, w - 80, 48, fill=WHITE, outline=INK, stroke=5), (w / 2, h - 70))
    play = round_button("play", "#ff5d8f", 110)
    paste(im, play, (w * 0.74, h * 0.4))
    return im


def logo(w=900, h=360):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    colors = ["#ff5d8f", "#ff9f1c", "#38c172", "#2fa8ff", "#8c6cff"]
    x = 110
    for i, ch in enumerate("Tovik"):
        col = hex_rgb(colors[i])
        t = art.text_image(ch, 230, fill=col, outline=WHITE, stroke=14)
        y = h / 2 + (-18 if i % 2 else 14)
        with_shadow(im, t, (x + t.width / 2, y), radius=6, offset=(0, 8), opacity=0.3)
        x += t.width - 18
    return im


def concealer(kind, size=360):
    """A cover to drag up: themed per unit."""
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    c = Canvas(size, size)
    s = size / 100
    if kind == "bush":
        for dx, dy, r in ((30, 62, 26), (50, 50, 30), (70, 62, 26), (40, 74, 22), (62, 74, 22)):
            c.ellipse(((dx - r) * s, (dy - r) * s, (dx + r) * s, (dy + r) * s), (76, 160, 70, 255))
        for dx, dy, r in ((42, 44, 10), (60, 52, 8), (30, 58, 7)):
            c.ellipse(((dx - r) * s, (dy - r) * s, (dx + r) * s, (dy + r) * s), (120, 200, 100, 255))
    elif kind == "box":
        c.rrect((10 * s, 30 * s, 90 * s, 96 * s), 6 * s, (214, 150, 90, 255))
        c.rrect((6 * s, 22 * s, 94 * s, 40 * s), 5 * s, (234, 176, 112, 255))
        c.rect((44 * s, 22 * s, 56 * s, 96 * s), (255, 93, 143, 255))
    elif kind == "cloth":
        c.poly([(8 * s, 96 * s), (20 * s, 20 * s), (50 * s, 8 * s), (80 * s, 20 * s), (92 * s, 96 * s)], (230, 50, 70, 255))
        for i in range(5):
            x = 16 + i * 17
            c.rect((x * s, 20 * s, (x + 7) * s, 96 * s), (255, 210, 60, 200))
    elif kind == "rock":
        c.poly([(6 * s, 96 * s), (14 * s, 46 * s), (40 * s, 20 * s), (70 * s, 24 * s), (92 * s, 52 * s), (96 * s, 96 * s)], (150, 150, 165, 255))
        c.poly([(40 * s, 20 * s), (70 * s, 24 * s), (60 * s, 40 * s), (36 * s, 36 * s)], (185, 185, 200, 255))
    elif kind == "paint":
        c.rrect((14 * s, 24 * s, 86 * s, 96 * s), 10 * s, (90, 170, 255, 255))
        c.ellipse((14 * s, 14 * s, 86 * s, 34 * s), (130, 200, 255, 255))
        for x, col in ((26, (255, 90, 90, 255)), (48, (255, 210, 60, 255)), (70, (110, 214, 110, 255))):
            c.ellipse(((x - 7) * s, 40 * s, (x + 7) * s, 64 * s), col)
    else:
        raise ValueError(kind)
    face = c.done()
    with_shadow(im, face, (0, 0), radius=6, offset=(0, 6), opacity=0.3, center=False)
    return im


def page_dot(on, size=64):
    c = Canvas(size, size)
    c.ellipse((4, 4, size - 4, size - 4), WHITE)
    c.ellipse((12, 12, size - 12, size - 12), (255, 93, 143, 255) if on else (200, 206, 222, 255))
    return c.done()


def letterbox(w=64, h=64):
    return Image.new("RGBA", (w, h), (0, 0, 0, 255))
