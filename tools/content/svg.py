"""Vector drawing: vendored Noto emoji SVGs and our own shapes, composed as one SVG document and
rendered by librsvg at the size the picture is shown, so every edge is sharp."""
import functools
import io
import math
import os
import re
import subprocess

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EMOJI_DIR = os.path.join(ROOT, "content", "art", "noto")
RSVG = "rsvg-convert"

# One emoji: a base pictograph, an optional presentation selector, and ZWJ or skin-tone parts.
_EMOJI_RE = re.compile(
    "[\u2300-\u27bf\u2b00-\u2bff\U0001f000-\U0001faff][\ufe0f\U0001f3fb-\U0001f3ff]*"
    "(?:\u200d[\u2300-\u27bf\u2b00-\u2bff\U0001f000-\U0001faff][\ufe0f\U0001f3fb-\U0001f3ff]*)*")


def emoji_key(ch):
    return "-".join("%x" % ord(c) for c in ch if c != "\ufe0f")


def emoji_file(ch):
    return os.path.join(EMOJI_DIR, "emoji_u%s.svg" % emoji_key(ch).replace("-", "_"))


def emoji_in_sources():
    """Every emoji the manifest or the build code names: the set that must be vendored."""
    files = [os.path.join(ROOT, "content", "manifest.json")]
    files += sorted(os.path.join(HERE, f) for f in os.listdir(HERE) if f.endswith(".py"))
    found = set()
    for fn in files:
        with open(fn, encoding="utf-8") as f:
            found.update(_EMOJI_RE.findall(f.read()))
    return found


def vendored_files():
    return sorted(os.path.join("content", "art", "noto", f) for f in os.listdir(EMOJI_DIR) if f.endswith(".svg"))


@functools.lru_cache(maxsize=None)
def _glyph_source(ch):
    fn = emoji_file(ch)
    if not os.path.exists(fn):
        raise ValueError("emoji %s (%s) has no vendored SVG %s: run tools/content/fetch_emoji.py"
                         % (ch, emoji_key(ch), os.path.relpath(fn, ROOT)))
    with open(fn, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r'viewBox="([\d.\s-]+)"', text)
    vb = [float(v) for v in m.group(1).split()]
    body = text[text.index(">", text.index("<svg")) + 1:text.rindex("</svg>")]
    return body, vb


def render(doc):
    """PNG bytes of an SVG document -> RGBA image (size from the document's width and height)."""
    r = subprocess.run([RSVG, "--format=png"], input=doc.encode("utf-8"), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise ValueError("rsvg-convert failed: %s" % r.stderr.decode(errors="replace").strip())
    return Image.open(io.BytesIO(r.stdout)).convert("RGBA")


@functools.lru_cache(maxsize=None)
def ink_box(ch):
    """The glyph's inked box in its own units (the SVGs carry empty padding)."""
    body, vb = _glyph_source(ch)
    n = 512
    im = render(_doc(n, n, vb, body))
    box = im.getchannel("A").point(lambda a: 255 if a > 8 else 0).getbbox()
    if box is None:
        raise ValueError("emoji %s draws nothing" % ch)
    sx, sy = vb[2] / n, vb[3] / n
    return (vb[0] + box[0] * sx, vb[1] + box[1] * sy, vb[0] + box[2] * sx, vb[1] + box[3] * sy)


def _doc(w, h, vb, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="%s">%s</svg>' % (w, h, " ".join("%g" % v for v in vb), body))


_ids = re.compile(r'\bid="([^"]+)"')


def _unique_ids(body, prefix):
    names = set(_ids.findall(body))
    if not names:
        return body
    body = _ids.sub(lambda m: 'id="%s%s"' % (prefix, m.group(1)), body)
    return re.sub(r'(url\(#|href="#)([^)"]+)', lambda m: m.group(1) + (prefix + m.group(2) if m.group(2) in names
                                                                        else m.group(2)), body)


class Scene:
    """An SVG document in design units (`w` x `h`) rendered at `px` pixels wide."""

    def __init__(self, w=100, h=100):
        self.w, self.h = w, h
        self.parts = []
        self.defs = []
        self._n = 0

    def raw(self, text):
        self.parts.append(text)

    def emoji(self, ch, cx, cy, size, rotate=0, flip=False, opacity=1.0):
        """The glyph with its ink's longer side `size` units, centred on (cx, cy)."""
        body, _ = _glyph_source(ch)
        x0, y0, x1, y1 = ink_box(ch)
        s = size / max(x1 - x0, y1 - y0)
        self._n += 1
        body = _unique_ids(body, "g%d-" % self._n)
        op = ' opacity="%g"' % opacity if opacity < 1 else ""
        self.parts.append('<g transform="translate(%g %g) rotate(%g) scale(%g %g) translate(%g %g)"%s>%s</g>' % (
            cx, cy, rotate, -s if flip else s, s, -(x0 + x1) / 2, -(y0 + y1) / 2, op, body))

    def gradient(self, stops, x1=0, y1=0, x2=0, y2=1):
        self._n += 1
        gid = "lg%d" % self._n
        st = "".join('<stop offset="%g" stop-color="%s"/>' % (o, c) for o, c in stops)
        self.defs.append('<linearGradient id="%s" x1="%g" y1="%g" x2="%g" y2="%g">%s</linearGradient>'
                         % (gid, x1, y1, x2, y2, st))
        return "url(#%s)" % gid

    def document(self, px_w, px_h=None):
        px_h = px_h if px_h is not None else round(px_w * self.h / self.w)
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return _doc(px_w, px_h, (0, 0, self.w, self.h), defs + "".join(self.parts))

    def image(self, px_w, px_h=None):
        return render(self.document(px_w, px_h))

    def ink_box(self):
        """(x0, y0, x1, y1) of the drawing's ink, in the scene's units."""
        probe = 512
        im = self.image(probe, round(probe * self.h / self.w))
        box = im.getchannel("A").point(lambda a: 255 if a > 8 else 0).getbbox()
        if box is None:
            raise ValueError("the drawing is empty")
        u = self.w / probe
        return box[0] * u, box[1] * u, box[2] * u, box[3] * u

    def fit_image(self, size, box=None):
        """The drawing cropped to its ink (or to `box`, in the scene's units), rendered so that its
        longer side is `size` pixels."""
        x0, y0, x1, y1 = box or self.ink_box()
        s = size / max(x1 - x0, y1 - y0)
        pw, ph = max(1, round((x1 - x0) * s)), max(1, round((y1 - y0) * s))
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return render(_doc(pw, ph, (x0, y0, x1 - x0, y1 - y0), defs + "".join(self.parts)))


@functools.lru_cache(maxsize=256)
def emoji_image(ch, size, flip=False):
    """One glyph, cropped to its ink, its longer side `size` pixels."""
    x0, y0, x1, y1 = ink_box(ch)
    w, h = x1 - x0, y1 - y0
    s = size / max(w, h)
    pw, ph = max(1, round(w * s)), max(1, round(h * s))
    sc = Scene(w, h)
    body, _ = _glyph_source(ch)
    t = "translate(%g 0) scale(-1 1) " % w if flip else ""
    sc.raw('<g transform="%stranslate(%g %g)">%s</g>' % (t, -x0, -y0, body))
    return sc.image(pw, ph)


def arc_path(cx, cy, r, a0, a1):
    """An SVG path of a circular arc from angle a0 to a1 (degrees, 0 = right, clockwise)."""
    p0 = (cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0)))
    p1 = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return "M%g %g A%g %g 0 %d 1 %g %g" % (p0[0], p0[1], r, r, large, p1[0], p1[1])


# ---------------------------------------------------------------- UI icons

ICON_DIR = os.path.join(ROOT, "content", "art", "icons")
_SVG_NS = "{http://www.w3.org/2000/svg}"


def icon_files():
    return sorted(os.path.join("content", "art", "icons", f) for f in os.listdir(ICON_DIR) if f.endswith(".svg"))


def _numbers(text):
    return [float(v) for v in re.findall(r"-?[0-9.]+(?:e-?[0-9]+)?", text)]


def _arc_of(d, width):
    """PIL's arc (box, start, end) of a path "M x0 y0 A r r 0 large sweep x1 y1" stroked `width` wide:
    PIL strokes inside its box, SVG on both sides of the path."""
    x0, y0, r, _, _, large, sweep, x1, y1 = _numbers(d)
    hx, hy = (x0 - x1) / 2, (y0 - y1) / 2
    k = math.sqrt(max(0.0, r * r - hx * hx - hy * hy) / (hx * hx + hy * hy)) * (-1 if large == sweep else 1)
    # The drawings use whole numbers: rounding gives back the exact centre and angles.
    cx, cy = round(k * hy + (x0 + x1) / 2, 3), round(-k * hx + (y0 + y1) / 2, 3)
    a0, a1 = (round(math.degrees(math.atan2(y - cy, x - cx)) % 360, 3) for x, y in ((x0, y0), (x1, y1)))
    outer = r + width / 2
    return (cx - outer, cy - outer, cx + outer, cy + outer), (a0, a1) if sweep else (a1, a0)


def _paint_shape(c, el, s, color):
    tag, a = el.tag.replace(_SVG_NS, ""), el.attrib

    def num(key, default=0.0):
        return float(a.get(key, default))
    if tag == "polygon":
        p = _numbers(a["points"])
        c.poly([(x * s, y * s) for x, y in zip(p[0::2], p[1::2])], color)
    elif tag == "polyline":
        p = _numbers(a["points"])
        c.line([(x * s, y * s) for x, y in zip(p[0::2], p[1::2])], color, num("stroke-width") * s)
    elif tag == "rect":
        x, y, w, h = num("x"), num("y"), num("width"), num("height")
        box = (x * s, y * s, (x + w) * s, (y + h) * s)
        if "rx" in a:
            c.rrect(box, num("rx") * s, color)
        else:
            c.rect(box, color)
    elif tag in ("circle", "ellipse"):
        cx, cy = num("cx"), num("cy")
        rx, ry = (num("r"), num("r")) if tag == "circle" else (num("rx"), num("ry"))
        c.ellipse(((cx - rx) * s, (cy - ry) * s, (cx + rx) * s, (cy + ry) * s), color)
    elif tag == "path":
        box, (a0, a1) = _arc_of(a["d"], num("stroke-width"))
        c.arc(tuple(v * s for v in box), a0, a1, color, num("stroke-width") * s)
    else:
        raise ValueError("icon: no <%s> in the shapes an icon may use" % tag)


@functools.lru_cache(maxsize=None)
def _icon_tree(name):
    import xml.etree.ElementTree as ET
    path = os.path.join(ICON_DIR, name + ".svg")
    if not os.path.exists(path):
        raise ValueError("no icon %r (content/art/icons/%s.svg)" % (name, name))
    return ET.parse(path).getroot()


def paint_icon(c, name, size, color):
    """Paints content/art/icons/NAME.svg on an art.Canvas, `size` units square, in `color`.

    The icons keep to a small part of SVG that Canvas draws exactly as its own shapes: polygons,
    rects (rounded with rx), circles and ellipses, round-capped polylines, a one-arc path, and a
    mask whose black shapes cut holes in the group it masks. rsvg-convert shows the same files."""
    root = _icon_tree(name)
    s = size / _numbers(root.attrib["viewBox"])[2]
    masks = {m.attrib["id"]: m for m in root.iter(_SVG_NS + "mask")}
    for el in root:
        tag = el.tag.replace(_SVG_NS, "")
        if tag == "mask":
            continue
        if tag != "g":
            _paint_shape(c, el, s, color)
            continue
        for child in el:
            _paint_shape(c, child, s, color)
        cut = re.fullmatch(r"url\(#(.+)\)", el.attrib.get("mask", ""))
        for hole in masks[cut.group(1)] if cut else ():
            if hole.attrib.get("fill") == "black":
                _paint_shape(c, hole, s, (0, 0, 0, 0))
