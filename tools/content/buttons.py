"""Buttons: round icon buttons, switches, the home menu's buttons, unit buttons, song buttons."""

from PIL import Image, ImageDraw

import art
import scenery
import svg
from art import Canvas, emoji, hex_rgb, lighter, darker, paste, with_shadow, WHITE, INK
from characters import character_art


BUTTONS = {
    # name: (icons of content/art/icons, drawn in order; colour)
    "HomeButton": (("home",), "#38c172"),
    "BackButton": (("back",), "#ff9f1c"),
    "NextButton": (("next",), "#ff9f1c"),
    "SettingsButton": (("settings",), "#8c6cff"),
    "PauseButton": (("pause",), "#2fa8ff"),
    "ResumeButton": (("play",), "#38c172"),
    "PlayButton": (("play",), "#ff5d8f"),
    "ReplayButton": (("replay",), "#ff9f1c"),
    "ReloadButton": (("reload",), "#ff9f1c"),
    "CloseButton": (("close",), "#ff5a5f"),
    "MusicOn": (("music",), "#ff5d8f"),
    "MusicOff": (("music", "slash"), "#9aa5b8"),
    "SubtitleOn": (("subtitle",), "#21b8a6"),
    "SubtitleOff": (("subtitle", "slash"), "#9aa5b8"),
    "AboutButton": (("about",), "#2fa8ff"),
    "ExitConfirm": (("check",), "#38c172"),
    "ExitCancel": (("close",), "#ff5a5f"),
    "ExitButton": (("exit",), "#ff5a5f"),
}


def round_button(icons, color, d=256):
    """A big round button: glossy face, white icons with a soft inner shadow, drop shadow."""
    pad = 16
    face_d = d - 2 * pad
    col = hex_rgb(color)
    face = art.glossy_circle(face_d, col)
    inner = face_d * 0.62
    ic = Canvas(int(inner), int(inner))
    for icon in icons:
        svg.paint_icon(ic, icon, inner, WHITE)
    icon_im = ic.done()
    shadow = art.silhouette(icon_im, darker(col, 0.4)[:3] + (120,))
    paste(face, shadow, (face_d / 2, face_d / 2 + face_d * 0.02))
    paste(face, icon_im, (face_d / 2, face_d / 2 - face_d * 0.01))
    im = Image.new("RGBA", (d, d), (0, 0, 0, 0))
    with_shadow(im, face, (d / 2, d / 2 - 4), radius=6, offset=(0, 8), opacity=0.35)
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


def song_thumb(title, unit, ch, pictures=(), w=960, h=640):
    """A song's button: the unit's scenery, the character who sings, a play mark, the title and
    the pictures of the first words the song sings, so a child who cannot read the title still
    sees what the song is about. Drawn at twice the size the song screen shows it."""
    bg = scenery.scenery(unit["scenery"], unit["colors"], 960, 540, seed=unit["unit"]).resize((w - 80, h - 112), Image.LANCZOS)
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = Canvas(w, h)
    c.rrect((20, 12, w - 20, h - 36), 80, WHITE)
    frame = c.done()
    with_shadow(im, frame, (0, 0), radius=14, offset=(0, 16), opacity=0.3, center=False)
    mask = Image.new("L", bg.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, bg.width - 1, bg.height - 1), radius=56, fill=255)
    bg.putalpha(mask)
    im.alpha_composite(bg, (40, 36))
    if not pictures:
        paste(im, character_art(ch, 300), (w * 0.3, h * 0.42))
        paste(im, round_button(("play",), "#ff5d8f", 220), (w * 0.74, h * 0.4))
    else:
        paste(im, character_art(ch, 290), (w * 0.21, h * 0.42))
        paste(im, round_button(("play",), "#ff5d8f", 130), (w * 0.33, h * 0.62))
        tile = Canvas(194, 194)
        tile.rrect((4, 4, 190, 190), 40, (255, 255, 255, 235), (52, 58, 94, 60), 3)
        tile = tile.done()
        for k, pic in enumerate(pictures[:4]):
            x, y = w * (0.58 + 0.22 * (k % 2)), h * (0.235 + 0.315 * (k // 2))
            paste(im, tile, (x, y))
            paste(im, pic.resize((176, 176), Image.LANCZOS), (x, y))
    paste(im, art.fit_text(title, w - 160, 90, fill=WHITE, outline=INK, stroke=10), (w / 2, h - 122))
    return im
