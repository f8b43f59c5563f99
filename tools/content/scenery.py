"""Backgrounds of the units and screens, and the covers the hide-and-seek games lift."""
import math
import random

from PIL import Image, ImageFilter

import art
from art import Canvas, emoji, hex_rgb, lighter, paste, with_shadow, WHITE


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
    "studio": {"far": _TREES, "near": [("🪴", 140, 1040, 140, False), ("📚", 1810, 1045, 110, False)]},
    "home": {"far": [("🌳", 110, 700, 200, False), ("🌳", 1820, 690, 210, False), ("🌲", 1580, 700, 160, False)],
             "near": [("🌻", 150, 1010, 150, False), ("🌷", 260, 1030, 110, False),
                      ("🌻", 1770, 1010, 150, True), ("🍄", 1640, 1030, 100, False)]},
    "hub": {"far": [("🌳", 110, 700, 200, False), ("🌳", 1820, 690, 210, False)],
            "near": [("🌻", 150, 1010, 150, False), ("🍄", 1770, 1030, 110, False)]},
    "playground": {"far": _TREES, "near": [("🛝", 112, 1070, 180, False), ("🌷", 1790, 1050, 90, False),
                                           ("🌼", 1868, 1058, 70, False)]},
    "circus": {"far": [], "near": [("⭐", 112, 420, 90, False), ("⭐", 1808, 400, 100, True)],
               "fixtures": [("ring", 960, 1050)]},
    "house": {"far": [], "near": [("🏡", 114, 1075, 170, False), ("🌳", 1808, 760, 180, False),
                                  ("🌷", 1790, 1050, 90, False), ("🌷", 1868, 1058, 70, True)]},
    "savanna": {"far": [], "near": [("🌾", 1795, 1050, 110, False), ("🪨", 1868, 1062, 70, False)],
                "fixtures": [("acacia", 112, 1080, 0.6), ("acacia", 1800, 760, 0.6)]},
    "picnic": {"far": _TREES, "near": [("🧺", 112, 1060, 130, False), ("🌼", 1808, 1050, 80, False)],
               "fixtures": [("blanket", 0, 995, 470, 1080)]},
    "travel": {"far": _TREES, "near": [("🌷", 1790, 1050, 90, False), ("🌼", 1868, 1058, 70, False)],
               "fixtures": [("signpost", 108, 1100)]},
    "toyroom": {"far": [], "near": [("📚", 1762, 560, 90, False), ("🪴", 1866, 560, 90, False),
                                    ("🧦", 112, 1050, 90, False)],
                "fixtures": [("window", 24, 300, 204, 520), ("shelf", 1706, 560, 1930, 580)]},
    "stage": {"far": [], "near": [("🎵", 330, 380, 120, False), ("🎶", 1600, 330, 140, False),
                                  ("⭐", 960, 1065, 70, False)]},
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


CONCEALERS = ("Bush", "Box", "Cloth", "Rock", "Paint")


def concealer(kind, size=360):
    """A cover to drag up, one of CONCEALERS: the manifest names one per hide-and-seek game."""
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    c = Canvas(size, size)
    s = size / 100
    if kind == "Bush":
        for dx, dy, r in ((30, 62, 26), (50, 50, 30), (70, 62, 26), (40, 74, 22), (62, 74, 22)):
            c.ellipse(((dx - r) * s, (dy - r) * s, (dx + r) * s, (dy + r) * s), (76, 160, 70, 255))
        for dx, dy, r in ((42, 44, 10), (60, 52, 8), (30, 58, 7)):
            c.ellipse(((dx - r) * s, (dy - r) * s, (dx + r) * s, (dy + r) * s), (120, 200, 100, 255))
    elif kind == "Box":
        c.rrect((10 * s, 30 * s, 90 * s, 96 * s), 6 * s, (214, 150, 90, 255))
        c.rrect((6 * s, 22 * s, 94 * s, 40 * s), 5 * s, (234, 176, 112, 255))
        c.rect((44 * s, 22 * s, 56 * s, 96 * s), (255, 93, 143, 255))
    elif kind == "Cloth":
        # a soft blanket thrown over a heap: a rounded lump with folds and a wavy hem, unlike the
        # pointed, striped circus tent of the same unit
        hem = [(8 + k * 7, 94 + (2 if k % 2 else -2)) for k in range(13)]
        top = [(50 + 42 * math.cos(math.pi * k / 16), 70 - 44 * math.sin(math.pi * k / 16)) for k in range(17)]
        c.poly([(x * s, y * s) for x, y in hem + [(92, 94)] + top + [(8, 94)]], (126, 87, 194, 255))
        shine = [(50 + 30 * math.cos(math.pi * k / 10), 62 - 28 * math.sin(math.pi * k / 10)) for k in range(2, 9)]
        c.line([(x * s, y * s) for x, y in shine], (149, 117, 205, 255), 5 * s)
        for x0, x1 in ((30, 24), (50, 52), (70, 78)):
            c.line([(x0 * s, 46 * s), (x1 * s, 90 * s)], (94, 53, 177, 255), 2.4 * s)
        for x, y in ((24, 70), (44, 58), (64, 72), (80, 60), (52, 84), (34, 86)):
            c.ellipse(((x - 3) * s, (y - 3) * s, (x + 3) * s, (y + 3) * s), (255, 213, 79, 255))
    elif kind == "Rock":
        c.poly([(6 * s, 96 * s), (14 * s, 46 * s), (40 * s, 20 * s), (70 * s, 24 * s), (92 * s, 52 * s), (96 * s, 96 * s)], (150, 150, 165, 255))
        c.poly([(40 * s, 20 * s), (70 * s, 24 * s), (60 * s, 40 * s), (36 * s, 36 * s)], (185, 185, 200, 255))
    elif kind == "Paint":
        c.rrect((14 * s, 24 * s, 86 * s, 96 * s), 10 * s, (90, 170, 255, 255))
        c.ellipse((14 * s, 14 * s, 86 * s, 34 * s), (130, 200, 255, 255))
        for x, col in ((26, (255, 90, 90, 255)), (48, (255, 210, 60, 255)), (70, (110, 214, 110, 255))):
            c.ellipse(((x - 7) * s, 40 * s, (x + 7) * s, 64 * s), col)
    else:
        raise ValueError(kind)
    face = c.done()
    with_shadow(im, face, (0, 0), radius=6, offset=(0, 6), opacity=0.3, center=False)
    return im
