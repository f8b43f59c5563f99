"""Task entry points that write pictures (each takes the output root and its parameters)."""
import os

from PIL import Image

import art
import pictures as P


def _save(out, rel, im):
    path = os.path.join(out, rel)
    tmp = path + ".tmp.png"
    im.save(tmp, compress_level=6)
    os.replace(tmp, path)


def _save_rgb(out, rel, im, colors=None):
    path = os.path.join(out, rel)
    tmp = path + ".tmp.png"
    im = im.convert("RGB")
    if colors:
        # Backgrounds are flat art: a 256-colour palette keeps them small with no visible loss.
        im = im.quantize(colors, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG)
    im.save(tmp, optimize=True)
    os.replace(tmp, path)


def word(out, word, accent, outputs):
    pic = P.word_picture(word)
    _save(out, outputs["picture"], pic)
    _save(out, outputs["silhouette"], P.target_silhouette(pic))
    _save(out, outputs["highlight"], P.target_highlight(pic))
    _save(out, outputs["placed"], P.target_placed(pic))
    _save(out, outputs["card"], P.flash_card(word, pic, art.hex_rgb(accent)))


def copy_picture(out, src, dst):
    """Game folders hold their own copies so that a folder load finds exactly the scene's pictures."""
    with open(os.path.join(out, src), "rb") as f:
        data = f.read()
    path = os.path.join(out, dst)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def grid(out, unit, rel):
    _save(out, rel, P.grid_card(unit))


def background(out, kind, colors, seed, rel):
    _save_rgb(out, rel, P.scenery(kind, colors, seed=seed), colors=256)


def characters(out, chars, outputs, pause_sizes):
    for name, ch in chars.items():
        _save(out, outputs[name], P.character(ch))
        w, h = pause_sizes[name]
        _save(out, outputs[name + "Still"], P.pause_still(name, ch, w, h))


def buttons(out, outputs):
    for name, (icon, color) in P.BUTTONS.items():
        _save(out, outputs[name], P.round_button(icon, color))


def ui(out, outputs):
    _save(out, outputs["Panel"], P.panel(1200, 800))
    _save(out, outputs["PanelSmall"], P.panel(900, 560, "#ff9f1c"))
    _save(out, outputs["Banner"], P.banner(900, 200))
    _save(out, outputs["LevelUp"], P.level_up())
    _save(out, outputs["Star"], P.star(160))
    _save(out, outputs["StarEmpty"], P.star(160, empty=True))
    _save(out, outputs["PageDot"], P.page_dot(False))
    _save(out, outputs["PageDotOn"], P.page_dot(True))
    _save(out, outputs["Logo"], P.logo())
    _save(out, outputs["Letterbox"], P.letterbox())
    _save(out, outputs["SwitchOn"], P.switch(True))
    _save(out, outputs["SwitchOff"], P.switch(False))
    _save(out, outputs["CardCover"], P.card_cover())
    _save(out, outputs["CardFront"], P.card_front())
    for kind in ("bush", "box", "cloth", "rock", "paint"):
        _save(out, outputs["Concealer" + kind.capitalize()], P.concealer(kind))


def menu(out, items):
    for it in items:
        _save(out, it["rel"], P.menu_button(it["label"], it["emoji"], it["color"]))


def hub(out, units, outputs):
    for u in units:
        accent = art.hex_rgb(u["colors"]["accent"])
        n = u["unit"]
        _save(out, outputs["Open%d" % n], P.unit_button(n, u["badge"], accent, False))
        _save(out, outputs["Locked%d" % n], P.unit_button(n, u["badge"], accent, True))
        _save(out, outputs["Badge%d" % n], P.badge(u))
    gold = (255, 180, 40, 255)
    _save(out, outputs["Open9"], P.unit_button(9, "🏆", gold, False, label=""))
    _save(out, outputs["Locked9"], P.unit_button(9, "🏆", gold, True, label=""))
    _save(out, outputs["Completed"], P.completed_mark())
    _save(out, outputs["SpotlightOn"], P.spotlight(True))
    _save(out, outputs["SpotlightOff"], P.spotlight(False))


def song_thumb(out, title, unit, character, rel):
    _save(out, rel, P.song_thumb(title, unit, character))
