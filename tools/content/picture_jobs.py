"""Task entry points that write pictures (each takes the output root and its parameters)."""
import os

from PIL import Image

import art
import buttons as B
import characters as C
import panels
import pictures as P
import scenery


def _save(out, rel, im):
    path = os.path.join(out, rel)
    tmp = path + ".tmp.png"
    im.save(tmp, compress_level=6)
    os.replace(tmp, path)


def _save_dense(out, rel, im):
    """A picture for dense screens, in 256 colours: at four times the pixels it would be most of the
    content's size in full colour, and libimagequant's palette (with its opacity) is within 7 of
    255 on 99.9 % of the pixels of the word pictures, their cards and the characters."""
    path = os.path.join(out, rel)
    tmp = path + ".tmp.png"
    im.quantize(256, method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.FLOYDSTEINBERG).save(tmp, optimize=True)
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


# The folder of the pictures drawn again at twice the pixels each way, for dense screens: under it
# each keeps its resource path, and the app loads it in place of the ordinary one.
DENSE = "@2x"
DENSE_SCALE = 2


def dense(rel):
    return DENSE + "/" + rel


def word(out, word, accent, outputs):
    pic = P.word_picture(word)
    _save(out, outputs["picture"], pic)
    _save(out, outputs["silhouette"], P.target_silhouette(pic))
    _save(out, outputs["highlight"], P.target_highlight(pic))
    _save(out, outputs["placed"], P.target_placed(pic))
    _save(out, outputs["card"], P.flash_card(word, pic, art.hex_rgb(accent)))


# A drop target's silhouette and highlight are soft shapes and glows, sharp enough blown up.
DENSE_WORD_OUTPUTS = ("picture", "placed", "card")


def dense_word(out, word, accent, outputs):
    pic = P.word_picture(word, DENSE_SCALE)
    _save_dense(out, outputs["picture"], pic)
    _save_dense(out, outputs["placed"], P.target_placed(pic))
    _save_dense(out, outputs["card"], P.flash_card(word, pic, art.hex_rgb(accent)))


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
    _save_rgb(out, rel, scenery.scenery(kind, colors, seed=seed), colors=256)


def characters(out, chars, outputs):
    for name, ch in chars.items():
        _save(out, outputs[name], C.character(ch))
        w, h = ch["pauseSize"]
        _save(out, outputs[name + "Still"], C.pause_still(name, ch, w, h))


def dense_characters(out, chars, outputs):
    for name, ch in chars.items():
        _save_dense(out, outputs[name], C.character(ch, DENSE_SCALE))


def buttons(out, outputs):
    for name, (icons, color) in B.BUTTONS.items():
        _save(out, outputs[name], B.round_button(icons, color))


def ui(out, outputs):
    _save(out, outputs["Panel"], panels.panel(1200, 800))
    _save(out, outputs["PanelSmall"], panels.panel(900, 560, "#ff9f1c"))
    _save(out, outputs["Banner"], panels.banner(900, 200))
    _save(out, outputs["LevelUp"], panels.level_up())
    _save(out, outputs["Star"], panels.star(160))
    _save(out, outputs["StarEmpty"], panels.star(160, empty=True))
    _save(out, outputs["PageDot"], panels.page_dot(False))
    _save(out, outputs["PageDotOn"], panels.page_dot(True))
    _save(out, outputs["Logo"], panels.logo())
    _save(out, outputs["Letterbox"], panels.letterbox())
    _save(out, outputs["SwitchOn"], B.switch(True))
    _save(out, outputs["SwitchOff"], B.switch(False))
    _save(out, outputs["CardCover"], P.card_cover())
    _save(out, outputs["CardFront"], P.card_front())
    for kind in scenery.CONCEALERS:
        _save(out, outputs["Concealer" + kind], scenery.concealer(kind))


def menu(out, items):
    for it in items:
        _save(out, it["rel"], B.menu_button(it["label"], it["emoji"], it["color"]))


def hub(out, units, outputs):
    for u in units:
        accent = art.hex_rgb(u["colors"]["accent"])
        n = u["unit"]
        _save(out, outputs["Open%d" % n], B.unit_button(n, u["badge"], accent, False))
        _save(out, outputs["Locked%d" % n], B.unit_button(n, u["badge"], accent, True))
        _save(out, outputs["Badge%d" % n], panels.badge(u))
    gold = (255, 180, 40, 255)
    reward = len(units) + 1  # the button after the units' opens the reward video
    _save(out, outputs["OpenReward"], B.unit_button(reward, "🏆", gold, False, label=""))
    _save(out, outputs["LockedReward"], B.unit_button(reward, "🏆", gold, True, label=""))
    _save(out, outputs["Completed"], panels.completed_mark())
    _save(out, outputs["SpotlightOn"], panels.spotlight(True))
    _save(out, outputs["SpotlightOff"], panels.spotlight(False))


def song_thumb(out, title, unit, character, rel, words=()):
    pics = [Image.open(os.path.join(out, "Words/%s.png" % w)).convert("RGBA") for w in words]
    _save(out, rel, B.song_thumb(title, unit, character, pics))
