"""Word pictures, the drop targets made from them, and the cards that show them."""
import math

from PIL import Image, ImageFilter

import art
import figures
import manifest as M
from art import Canvas, emoji, hex_rgb, lighter, paste, with_shadow, WHITE, INK


WORD_SIZE = 384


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
    s = size / WORD_SIZE
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    paste(im, emoji("📄", int(260 * s)), (150 * s, 215 * s))
    c = Canvas(size, size)
    pts = [((70 + i * 6) * s, (280 - 14 * math.sin(i / 3.0)) * s) for i in range(20)]
    c.line(pts, (120, 170, 230, 255), 16 * s)
    c.line(pts, (250, 252, 255, 255), 10 * s)
    im.alpha_composite(c.done())
    b = Canvas(160, 300, scale=size // WORD_SIZE)
    b.rrect((20, 90, 140, 290), 28, (255, 255, 255, 255), (90, 120, 170, 255), 5)
    b.rrect((20, 150, 140, 230), 6, (255, 93, 143, 255))
    b.rrect((34, 50, 126, 100), 14, (255, 159, 28, 255))
    b.poly([(58, 52), (80, 0), (102, 52)], (255, 159, 28, 255))
    bottle = b.done().rotate(145, resample=Image.BICUBIC, expand=True)
    bottle = bottle.resize((int(bottle.width * 0.9), int(bottle.height * 0.9)), Image.LANCZOS)
    paste(im, bottle, (275 * s, 150 * s))
    return im


def _motion_lines(size, side="left", color=(120, 170, 230, 220)):
    c = Canvas(size, size)
    s = size / 384
    for i, y in enumerate((150, 195, 240)):
        x0 = 30 if side == "left" else 250
        c.line([(x0 * s, y * s), ((x0 + 70 - i * 12) * s, y * s)], color, 12 * s)
    return c.done()


def word_picture(word, scale=1):
    """The word's picture on a transparent square, with a soft shadow; `scale` times as many pixels
    each way for dense screens."""
    a = word["art"]
    k = scale
    size = WORD_SIZE * k
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    layout = a.get("layout", "single")
    em = a.get("emoji", [])

    def glyph(ch, px, flip=False):
        return emoji(ch, px * k, flip=flip)
    if "layers" in a:
        # cropped to its ink and drawn at the size it fills, so a small scene is not shown small
        body = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        paste(body, figures.compose(a["layers"]).fit_image(330 * k), (size / 2, size / 2))
    elif a.get("draw") == "ringmaster":
        body = _ringmaster(size)
    elif a.get("draw") == "glue":
        body = _glue(size)
    else:
        body = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        if layout == "single":
            paste(body, glyph(em[0], 300), (size / 2, size / 2))
        elif layout == "action":
            paste(body, glyph(em[1], 270), (size * 0.44, size * 0.44))
            paste(body, glyph(em[0], 200), (size * 0.64, size * 0.64))
        elif layout == "flock":
            paste(body, glyph(em[0], 170), (size * 0.30, size * 0.36))
            paste(body, glyph(em[1], 150, flip=True), (size * 0.72, size * 0.30))
            paste(body, glyph(em[2], 180), (size * 0.52, size * 0.68))
        elif layout == "grove":
            paste(body, glyph(em[0], 280), (size * 0.36, size * 0.45))
            paste(body, glyph(em[1], 200), (size * 0.70, size * 0.62))
            paste(body, glyph(em[2], 150), (size * 0.60, size * 0.30))
        elif layout == "hop":
            c = Canvas(WORD_SIZE, WORD_SIZE, scale=k)
            for i in range(5):
                x = 50 + i * 34
                y = 300 - math.sin(i / 4 * math.pi) * 120
                c.ellipse((x - 7, y - 7, x + 7, y + 7), (120, 170, 230, 200))
            body.alpha_composite(c.done())
            paste(body, glyph(em[0], 250), (size * 0.62, size * 0.42))
        elif layout == "kick":
            body.alpha_composite(_motion_lines(size))
            paste(body, glyph(em[0], 240), (size * 0.62, size * 0.5))
        else:
            raise ValueError("word %s: unknown picture layout %r" % (word["id"], layout))
    # a soft contact shadow under the picture and a drop shadow behind it
    box = [v // k for v in body.getbbox() or (0, 0, size, size)]
    c = Canvas(WORD_SIZE, WORD_SIZE, scale=k)
    cx = (box[0] + box[2]) / 2
    w = (box[2] - box[0]) * 0.42
    c.ellipse((cx - w, box[3] - 18, cx + w, box[3] + 6), (30, 40, 80, 60))
    sh = c.done().filter(ImageFilter.GaussianBlur(6 * k))
    im.alpha_composite(sh)
    with_shadow(im, body, (0, 0), radius=6 * k, offset=(0, 6 * k), opacity=0.25, center=False)
    return _fit_square(im, size, 8 * k)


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


def _in_glow(pic, color, radius, body):
    """`body` over a glow of `color` around the picture's outline, cut to the picture's square."""
    out = Image.new("RGBA", pic.size, (0, 0, 0, 0))
    glow, pad = art.outline_glow(pic, color, radius)
    out.alpha_composite(glow.crop((pad, pad, pad + pic.width, pad + pic.height)))
    out.alpha_composite(body)
    return out


def _scale_of(pic):
    return pic.width // WORD_SIZE


def target_silhouette(pic):
    """Drop target: a soft dark shape of the picture with a dashed-looking light rim."""
    return _in_glow(pic, (255, 255, 255, 255), 10 * _scale_of(pic), art.silhouette(pic, (60, 70, 120, 120)))


def target_highlight(pic):
    return _in_glow(pic, (255, 214, 40, 255), 16 * _scale_of(pic), art.silhouette(pic, (255, 246, 200, 200)))


def target_placed(pic):
    return _in_glow(pic, (255, 214, 40, 255), 16 * _scale_of(pic), pic)


# ---------------------------------------------------------------- cards

def flash_card(word, pic, accent, w=512, h=512):
    """A picture card: rounded white card, coloured frame, the picture and its word; as many times
    the pixels as the picture has over an ordinary one."""
    k = _scale_of(pic)
    im = Image.new("RGBA", (w * k, h * k), (0, 0, 0, 0))
    c = Canvas(w, h, scale=k)
    c.rrect((14, 10, w - 14, h - 22), 48, accent)
    c.rrect((26, 22, w - 26, h - 34), 38, (255, 253, 246, 255))
    c.rrect((40, h - 150, w - 40, h - 48), 30, lighter(accent, 0.78))
    card = c.done()
    with_shadow(im, card, (0, 0), radius=8 * k, offset=(0, 8 * k), opacity=0.3, center=False)
    p = pic.resize((300 * k, 300 * k), Image.LANCZOS)
    paste(im, p, (w / 2 * k, 190 * k))
    label = art.fit_text(M.written(word), (w - 110) * k, 78 * k, fill=INK)
    paste(im, label, (w / 2 * k, (h - 99) * k))
    return im


GRID_INK = (38, 34, 72, 255)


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
    # Dark words on the light card, ringed in white: readable on every unit's colour (WCAG AA).
    num = art.text_image(str(unit["unit"]), 90, fill=GRID_INK, outline=WHITE, stroke=8)
    paste(im, num, (92, 92))
    label = art.fit_text(unit["theme"], w - 90, 64, fill=GRID_INK, outline=WHITE, stroke=6)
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
