"""The four characters: whole, and as the pause screen's still."""
from PIL import Image, ImageFilter

import figures
from art import Canvas, emoji, hex_rgb, lighter, darker, with_shadow, WHITE


def character_art(ch, size):
    """The character, whole body, its longer side `size` pixels."""
    if ch.get("draw") == "lion":
        return figures.lion_scene().fit_image(size)
    return emoji(ch["emoji"], size)


def character(ch, scale=1):
    """The character over its shadow, 512 pixels square, or `scale` times that for dense screens."""
    size = 512 * scale
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    c = Canvas(size, size)
    c.ellipse((size * 0.18, size * 0.86, size * 0.82, size * 0.97), (30, 40, 80, 70))
    im.alpha_composite(c.done().filter(ImageFilter.GaussianBlur(8 * scale)))
    e = character_art(ch, int(size * 0.84))
    with_shadow(im, e, (size / 2, size * 0.86 - e.height / 2), radius=8 * scale, offset=(0, 8 * scale), opacity=0.25)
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
