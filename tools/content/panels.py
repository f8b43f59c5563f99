"""Panels, banners, the level-up screen, stars, badges, spotlights, page dots, the logo."""
import math

from PIL import Image, ImageFilter

import art
from art import Canvas, emoji, hex_rgb, lighter, darker, paste, with_shadow, WHITE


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


def page_dot(on, size=64):
    c = Canvas(size, size)
    c.ellipse((4, 4, size - 4, size - 4), WHITE)
    c.ellipse((12, 12, size - 12, size - 12), (255, 93, 143, 255) if on else (200, 206, 222, 255))
    return c.done()


def letterbox(w=64, h=64):
    return Image.new("RGBA", (w, h), (0, 0, 0, 255))
