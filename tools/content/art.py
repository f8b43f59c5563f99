"""Drawing helpers shared by every picture and video frame: emoji, Andika text, shapes, shadows.

Shapes are drawn at SS times the target size and reduced, because Pillow's primitives have no
anti-aliasing of their own.
"""
import functools
import math

import numpy as np

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

import svg

ANDIKA_BOLD = "/usr/share/fonts/truetype/andika/Andika-Bold.ttf"
ANDIKA = "/usr/share/fonts/truetype/andika/Andika-Regular.ttf"
SS = 3
WHITE = (255, 255, 255, 255)
INK = (52, 58, 94, 255)  # text and outlines on light ground


def hex_rgb(value, alpha=255):
    value = value.lstrip("#")
    return (int(value[0:2], 16), int(value[2:4], 16), int(value[4:6], 16), alpha)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def lighter(c, t=0.35):
    return mix(c, (255, 255, 255, c[3] if len(c) > 3 else 255), t)


def darker(c, t=0.3):
    return mix(c, (0, 0, 0, c[3] if len(c) > 3 else 255), t)


def emoji(ch, size, flip=False):
    """The emoji, drawn from its vector source so that its longer side is `size` pixels."""
    return svg.emoji_image(ch, max(1, int(round(size))), flip).copy()


@functools.lru_cache(maxsize=64)
def font(size, bold=True):
    return ImageFont.truetype(ANDIKA_BOLD if bold else ANDIKA, size)


def text_image(text, size, fill=(255, 255, 255, 255), outline=None, stroke=0, bold=True):
    f = font(size, bold)
    d = ImageDraw.Draw(Image.new("RGBA", (1, 1)))
    box = d.textbbox((0, 0), text, font=f, stroke_width=stroke)
    w, h = box[2] - box[0] + 4, box[3] - box[1] + 4
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((2 - box[0], 2 - box[1]), text, font=f, fill=fill,
                            stroke_width=stroke, stroke_fill=outline)
    return im


def fit_text(text, max_width, size, **kw):
    while size > 12:
        im = text_image(text, size, **kw)
        if im.width <= max_width:
            return im
        size = int(size * 0.9)
    return text_image(text, size, **kw)


def shadow_of(im, radius=10, opacity=0.35, color=(20, 30, 60)):
    alpha = im.getchannel("A").point(lambda a: int(a * opacity))
    sh = Image.new("RGBA", im.size, color + (0,))
    sh.putalpha(alpha)
    pad = radius * 3
    big = Image.new("RGBA", (im.width + 2 * pad, im.height + 2 * pad), color + (0,))
    big.paste(sh, (pad, pad))
    return big.filter(ImageFilter.GaussianBlur(radius)), pad


def paste(dst, src, xy, center=True):
    """Alpha-composites src onto dst with its centre (or its top-left corner) at xy."""
    x, y = xy
    if center:
        x -= src.width / 2
        y -= src.height / 2
    dst.alpha_composite(src, (int(round(x)), int(round(y))))


def paste_clipped(dst, src, xy, center=True):
    """Like paste, but src may hang over the edges of dst."""
    x, y = xy
    if center:
        x -= src.width / 2
        y -= src.height / 2
    x, y = int(round(x)), int(round(y))
    left, top = max(0, -x), max(0, -y)
    right, bottom = min(src.width, dst.width - x), min(src.height, dst.height - y)
    if right <= left or bottom <= top:
        return
    dst.alpha_composite(src.crop((left, top, right, bottom)), (x + left, y + top))


def with_shadow(dst, src, xy, radius=10, offset=(0, 10), opacity=0.35, center=True):
    sh, pad = shadow_of(src, radius, opacity)
    x, y = xy
    if center:
        paste_clipped(dst, sh, (x + offset[0], y + offset[1]), True)
    else:
        # The shadow image is padded on every side; its corner sits pad units above and left.
        paste_clipped(dst, sh, (x + offset[0] - pad, y + offset[1] - pad), False)
    paste_clipped(dst, src, xy, center)


class Canvas:
    """A supersampled RGBA drawing surface; `done()` gives the image at its target size.

    Opaque fills and fully transparent ones (used to cut holes) are drawn directly; translucent
    fills are drawn on a small layer and composited, since Pillow would otherwise replace the
    pixels below instead of blending with them.

    Drawn at `scale` (the pictures for dense screens), the same calls give an image `scale` times
    as many pixels each way: coordinates and widths stay in the picture's own units."""

    def __init__(self, w, h, bg=(0, 0, 0, 0), scale=1):
        self.w, self.h, self.scale = w, h, scale
        self.u = SS * scale
        self.im = Image.new("RGBA", (round(w * self.u), round(h * self.u)), bg)
        self.d = ImageDraw.Draw(self.im)

    def s(self, v):
        return [c * self.u for c in v] if isinstance(v, (list, tuple)) else v * self.u

    def _paint(self, pts, colors, width, draw):
        translucent = [c for c in colors if c is not None and len(c) > 3 and 0 < c[3] < 255]
        if not translucent:
            draw(self.d, 0, 0)
            return
        pad = int(width * self.u) + 4
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        x0 = max(0, int(min(xs)) - pad)
        y0 = max(0, int(min(ys)) - pad)
        x1 = min(self.im.width, int(max(xs)) + pad + 1)
        y1 = min(self.im.height, int(max(ys)) + pad + 1)
        if x1 <= x0 or y1 <= y0:
            return
        layer = Image.new("RGBA", (x1 - x0, y1 - y0), (0, 0, 0, 0))
        draw(ImageDraw.Draw(layer), x0, y0)
        self.im.alpha_composite(layer, (x0, y0))

    @staticmethod
    def _box_pts(b):
        return [(b[0], b[1]), (b[2], b[3])]

    def ellipse(self, box, fill, outline=None, width=0):
        b = self.s(box)
        self._paint(self._box_pts(b), [fill, outline], width,
                    lambda d, ox, oy: d.ellipse((b[0] - ox, b[1] - oy, b[2] - ox, b[3] - oy), fill=fill,
                                                outline=outline, width=int(width * self.u)))

    def rrect(self, box, r, fill, outline=None, width=0):
        b = self.s(box)
        self._paint(self._box_pts(b), [fill, outline], width,
                    lambda d, ox, oy: d.rounded_rectangle((b[0] - ox, b[1] - oy, b[2] - ox, b[3] - oy),
                                                          radius=r * self.u, fill=fill, outline=outline,
                                                          width=int(width * self.u)))

    def rect(self, box, fill):
        # Pillow 9 drew a box given corner to corner either way; Pillow 10 on (Debian 13) refuses
        # the reversed order.
        x0, y0, x1, y1 = self.s(box)
        b = (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))
        self._paint(self._box_pts(b), [fill], 0,
                    lambda d, ox, oy: d.rectangle((b[0] - ox, b[1] - oy, b[2] - ox, b[3] - oy), fill=fill))

    def poly(self, pts, fill, outline=None, width=0):
        p = [(x * self.u, y * self.u) for x, y in pts]
        self._paint(p, [fill, outline], width,
                    lambda d, ox, oy: d.polygon([(x - ox, y - oy) for x, y in p], fill=fill, outline=outline,
                                                width=int(width * self.u)))

    def line(self, pts, fill, width, joint="curve"):
        p = [(x * self.u, y * self.u) for x, y in pts]
        r = width * self.u / 2

        def draw(d, ox, oy):
            q = [(x - ox, y - oy) for x, y in p]
            d.line(q, fill=fill, width=int(width * self.u), joint=joint)
            for x, y in (q[0], q[-1]):
                d.ellipse((x - r, y - r, x + r, y + r), fill=fill)
        self._paint(p, [fill], width, draw)

    def arc(self, box, start, end, fill, width):
        b = self.s(box)
        self._paint(self._box_pts(b), [fill], width,
                    lambda d, ox, oy: d.arc((b[0] - ox, b[1] - oy, b[2] - ox, b[3] - oy), start, end, fill=fill,
                                            width=int(width * self.u)))

    def done(self):
        return self.im.resize((round(self.w * self.scale), round(self.h * self.scale)), Image.LANCZOS)


def vgradient(w, h, top, bottom):
    """A vertical gradient, top colour to bottom colour."""
    col = Image.new("RGBA", (1, 256))
    for y in range(256):
        col.putpixel((0, y), mix(top, bottom, y / 255))
    return col.resize((w, h), Image.BILINEAR)


def radial_glow(size, color, inner=0.0):
    """A soft round glow, opaque in the middle and fading to nothing at the rim."""
    im = Image.new("L", (256, 256), 0)
    d = ImageDraw.Draw(im)
    for i in range(128, 0, -1):
        t = i / 128
        a = int(255 * max(0.0, 1 - t) ** 1.6) if t > inner else 255
        d.ellipse((128 - i, 128 - i, 128 + i, 128 + i), fill=a)
    im = im.resize((size, size), Image.BILINEAR)
    out = Image.new("RGBA", (size, size), color[:3] + (0,))
    out.putalpha(ImageChops.multiply(im, Image.new("L", (size, size), color[3] if len(color) > 3 else 255)))
    return out


def glossy_circle(d, color, rim=(255, 255, 255, 255), rim_w=None):
    """A round button face: white rim, body with a lighter top, a gloss highlight."""
    c = Canvas(d, d)
    rim_w = rim_w if rim_w is not None else d * 0.06
    c.ellipse((0, 0, d - 1, d - 1), rim)
    body = (rim_w, rim_w, d - 1 - rim_w, d - 1 - rim_w)
    c.ellipse(body, darker(color, 0.12))
    inset = rim_w + d * 0.03
    c.ellipse((rim_w, rim_w, d - 1 - rim_w, d - 1 - inset), color)
    g = d * 0.18
    c.ellipse((g + rim_w, rim_w + d * 0.06, d - g - rim_w, d * 0.48), lighter(color, 0.28)[:3] + (110,))
    return c.done()


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def silhouette(im, color):
    out = Image.new("RGBA", im.size, color[:3] + (0,))
    out.putalpha(im.getchannel("A").point(lambda a: int(a * color[3] / 255)))
    return out


def max_filter(gray, size):
    """Pillow's square MaxFilter, done as a row pass and a column pass (the same result, and far
    faster for the wide kernels of the glows)."""
    a = np.asarray(gray)
    r = size // 2
    out = a.copy()
    for axis in (1, 0):
        src = np.pad(out, [(r, r) if ax == axis else (0, 0) for ax in (0, 1)], mode="edge")
        n = a.shape[axis]
        out = src.take(range(0, n), axis=axis)
        for k in range(1, size):
            np.maximum(out, src.take(range(k, k + n), axis=axis), out=out)
    return Image.fromarray(out, "L")


def outline_glow(im, color, radius):
    """A blurred, spread copy of the picture's outline in one colour (for highlights)."""
    pad = radius * 2
    big = Image.new("L", (im.width + 2 * pad, im.height + 2 * pad), 0)
    big.paste(im.getchannel("A"), (pad, pad))
    spread = max_filter(big, radius // 2 * 2 + 1).filter(ImageFilter.GaussianBlur(radius / 2))
    spread = spread.point(lambda a: min(255, a * 2))
    out = Image.new("RGBA", big.size, color[:3] + (0,))
    out.putalpha(spread)
    return out, pad
