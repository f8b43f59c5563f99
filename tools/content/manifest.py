"""Reads content/manifest.json and checks it, so that a bad edit fails with a message naming the place."""
import json
import re

import tune

CHARACTERS = ["Zebra", "Flamingo", "Lion", "Elephant"]  # game 1 to 4 of every unit
UNITS = 8
MEMORY_PAIRS = 4
MIN_FLASHCARDS = 6
# How a flash card's picture may move in its clip (video.pose draws each).
MOTIONS = ("hop", "kick", "dance", "run", "ride", "drive", "glide", "swim", "climb", "breathe", "nod", "work", "fly",
           "bounce", "yoyo", "beat", "march", "flip", "walk", "look", "turn")
# Unit, game number, character and kind: "Unit3Game3LionHideAndSeek".
SCENE_NAME = re.compile(r"Unit([0-9]+)Game([0-9])([A-Z][a-z]+)([A-Z][A-Za-z]+)")


class ManifestError(Exception):
    pass


def all_game_scenes(m):
    """(scene, unit, character, kind) of every game in the manifest, by unit and game number."""
    out = []
    for name in m["games"]:
        u, n, char, kind = SCENE_NAME.fullmatch(name).groups()
        out.append((int(u), int(n), name, char, kind))
    return [(name, u, char, kind) for u, n, name, char, kind in sorted(out)]


def song_timing(song):
    """The one timing table songs, videos and subtitles share: per line, word start times and end time."""
    spb = 60.0 / song["bpm"]
    beat = float(song["intro"])
    lines = []
    for line in song["lines"]:
        words = line["words"].split(" ")
        times = [round((beat + b) * spb, 3) for b in line["beats"]]
        end = round((beat + line["len"] - 0.5) * spb, 3)
        lines.append({"words": words, "times": times, "end": end, "beats": [beat + b for b in line["beats"]]})
        beat += line["len"]
    total = (beat + song.get("outro", 4)) * spb
    return lines, round(total, 3)


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            m = json.load(f)
    except FileNotFoundError:
        raise ManifestError("missing input: the manifest %s does not exist" % path)
    except json.JSONDecodeError as e:
        raise ManifestError("%s: not valid JSON: %s" % (path, e))
    for group in ("action", "story"):
        for i, s in enumerate(m.get("songs", {}).get(group, [])):
            try:
                s["lines"] = tune.expand(s)
            except (tune.TuneError, KeyError, TypeError) as e:
                raise ManifestError("%s: songs.%s[%d] (%s): %s" % (path, group, i, s.get("title"), e))
    check(m, path)
    return m


def check(m, path):
    def fail(msg):
        raise ManifestError("%s: %s" % (path, msg))

    units = m.get("units")
    if not isinstance(units, list) or [u.get("unit") for u in units] != list(range(1, UNITS + 1)):
        fail("'units' must list units 1 to %d in order" % UNITS)
    words = {}
    for u in units:
        for key in ("theme", "scenery", "colors", "badge", "words"):
            if key not in u:
                fail("unit %d has no '%s'" % (u["unit"], key))
        for w in [u] + u["words"]:
            if w.get("motion", "turn") not in MOTIONS:
                fail("%s: no motion %r (motions: %s)" % (w.get("id", "unit %d" % u["unit"]), w["motion"], ", ".join(MOTIONS)))
        if len(u["words"]) < MIN_FLASHCARDS:
            fail("unit %d has %d words; flash cards need at least %d" % (u["unit"], len(u["words"]), MIN_FLASHCARDS))
        for w in u["words"]:
            wid = w.get("id", "")
            if not re.fullmatch(r"[A-Z][A-Za-z]*", wid):
                fail("unit %d: word id %r must be one capitalised word of letters" % (u["unit"], wid))
            if wid in words:
                fail("word %s appears in units %d and %d" % (wid, words[wid]["unit"], u["unit"]))
            if not w.get("say") or "art" not in w:
                fail("word %s needs 'say' and 'art'" % wid)
            for sung in w.get("lyrics", []):
                if not re.fullmatch(r"[a-z]+", sung):
                    fail("word %s: lyric word %r must be lower-case letters, as a lyric is matched" % (wid, sung))
            if not w["art"].get("emoji") and not w["art"].get("draw") and not w["art"].get("layers"):
                fail("word %s: 'art' needs 'emoji', 'draw' or 'layers'" % wid)
            for k, layer in enumerate(w["art"].get("layers", [])):
                problem = layer_problem(layer)
                if problem:
                    fail("word %s: art layer %d: %s" % (wid, k, problem))
            words[wid] = dict(w, unit=u["unit"])
    games = m.get("games", {})
    slots = {}
    for name in games:
        parts = SCENE_NAME.fullmatch(name)
        if not parts:
            fail("games: %s is no scene name of the form Unit<u>Game<n><character><kind>" % name)
        unit, n, char = int(parts.group(1)), int(parts.group(2)), parts.group(3)
        if not 1 <= unit <= UNITS or not 1 <= n <= len(CHARACTERS) or CHARACTERS[n - 1] != char:
            fail("games: %s: game %d of a unit 1 to %d is %s's" % (name, n, UNITS, CHARACTERS[min(n, 4) - 1]))
        if (unit, n) in slots:
            fail("games: %s and %s are both game %d of unit %d" % (slots[unit, n], name, n, unit))
        slots[unit, n] = name
    for unit in range(1, UNITS + 1):
        for n, char in enumerate(CHARACTERS, 1):
            if (unit, n) not in slots:
                fail("games: unit %d has no game %d (%s's)" % (unit, n, char))
    for name, unit, _, kind in all_game_scenes(m):
        g = game_words(m, name)
        for w in g["pictures"] + g["prompts"]:
            if w not in words:
                fail("games: %s uses %s, which is no word of the manifest" % (name, w))
            elif words[w]["unit"] != unit and kind == "Pelmanism":
                fail("games: %s: memory word %s must be a word of unit %d" % (name, w, unit))
        if len(set(g["pictures"])) != len(g["pictures"]):
            fail("games: %s lists a word twice" % name)
        if kind == "Pelmanism" and len(g["pictures"]) != MEMORY_PAIRS:
            fail("games: %s needs exactly %d words, one per pair of cards" % (name, MEMORY_PAIRS))
        if kind == "DragAndDrop" and len(g["pictures"]) < 2:
            fail("games: %s needs at least 2 objects" % name)
        if kind == "MultipleTap":
            if len(g["pictures"]) < 2 or not g["prompts"]:
                fail("games: %s needs at least 2 pictures and 1 prompt" % name)
            for p in g["prompts"]:
                if p not in g["pictures"]:
                    fail("games: %s prompts %s, which is not one of its pictures" % (name, p))
        if kind in ("SingleTap", "HideAndSeek") and len(g["pictures"]) < 3:
            fail("games: %s needs at least 3 pictures" % name)
        if kind == "HideAndSeek" and g.get("concealer") not in concealers():
            fail("games: %s needs a 'concealer', one of %s" % (name, ", ".join(concealers())))
        for key in ("boxed", "placedFromEnabled"):
            if key in g and g[key] not in g["pictures"]:
                fail("games: %s: its '%s' object %s is not one of its pictures" % (name, key, g[key]))

    songs = m.get("songs", {})
    for group in ("action", "story"):
        if len(songs.get(group, [])) < 4:
            fail("songs: at least 4 %s songs are needed" % group)
        for i, s in enumerate(songs[group]):
            where = "songs.%s[%d] (%s)" % (group, i, s.get("title"))
            for key in ("title", "unit", "bpm", "intro", "lines", "character"):
                if key not in s:
                    fail("%s has no '%s'" % (where, key))
            if s["character"] not in CHARACTERS:
                fail("%s: unknown character %s" % (where, s["character"]))
            for k, line in enumerate(s["lines"]):
                n = len(line["words"].split(" "))
                if "  " in line["words"] or line["words"] != line["words"].strip():
                    fail("%s line %d: words must be separated by single spaces" % (where, k))
                if len(line["beats"]) != n:
                    fail("%s line %d: %d words but %d beats" % (where, k, n, len(line["beats"])))
                if sorted(line["beats"]) != line["beats"] or len(set(line["beats"])) != n:
                    fail("%s line %d: beats must rise" % (where, k))
                if line["beats"][-1] >= line["len"] - 0.5:
                    fail("%s line %d: the last word must start before the line ends" % (where, k))
            try:
                problems = tune.problems(s)
            except tune.TuneError as e:
                problems = [str(e)]
            if problems:
                fail("%s: %s" % (where, "; ".join(problems)))
    for c in CHARACTERS:
        if c not in m.get("characters", {}):
            fail("characters: %s is missing" % c)
        size = m["characters"][c].get("pauseSize")
        if not (isinstance(size, list) and len(size) == 2 and all(isinstance(v, int) and v > 0 for v in size)):
            fail("characters: %s needs a 'pauseSize' [width, height] in pixels" % c)
    host = m.get("aboutHost", "")
    if not re.fullmatch(r"[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+", host):
        fail("aboutHost %r must be a plain host name" % host)


def layer_problem(layer):
    import figures
    kinds = [k for k in ("emoji", "child", "shape") if k in layer]
    if len(kinds) != 1:
        return "needs exactly one of 'emoji', 'child', 'shape'"
    if "child" in layer and layer["child"] not in figures.POSES:
        return "no pose %r (poses: %s)" % (layer["child"], ", ".join(sorted(figures.POSES)))
    if "child" in layer and layer.get("skin", "yellow") not in figures.SKINS:
        return "no skin %r (skins: %s)" % (layer["skin"], ", ".join(sorted(figures.SKINS)))
    if "shape" in layer and layer["shape"] not in figures.SHAPES:
        return "no shape %r (shapes: %s)" % (layer["shape"], ", ".join(sorted(figures.SHAPES)))
    at = layer.get("at", [50, 50])
    if not (isinstance(at, list) and len(at) == 2 and all(isinstance(v, (int, float)) for v in at)):
        return "'at' must be [x, y]"
    return None


def written(word):
    """The word as a child reads it: its spoken form ("hot dog"), unless the manifest gives one."""
    return word.get("written", word["say"])


def game_words(m, name):
    """A game's pictures, its prompts (its pictures unless it names them) and the rest of its entry."""
    g = m["games"].get(name) or m.get("extraPictureFolders", {}).get(name)
    if isinstance(g, list):
        g = {"pictures": g}
    return dict(g, pictures=list(g["pictures"]), prompts=list(g.get("prompts", g["pictures"])))


def concealers():
    import scenery
    return sorted(scenery.CONCEALERS)


def word_resources(wid):
    """What the build makes of a word, by the names scenes load it with (no extension)."""
    return {"picture": "Words/" + wid, "speech": "Speech/" + wid, "silhouette": "Targets/%sSilhouette" % wid,
            "highlight": "Targets/%sHighlight" % wid, "placed": "Targets/%sPlaced" % wid}


def card_name(j, wid):
    """The name of card j of a unit: two digits keep byte order equal to card order up to 99 cards."""
    return "%02d_%s" % (j + 1, wid)


def all_words(m):
    out = []
    for u in m["units"]:
        for w in u["words"]:
            out.append(dict(w, unit=u["unit"]))
    return out
