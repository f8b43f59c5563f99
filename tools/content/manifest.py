"""Reads content/manifest.json and checks it, so that a bad edit fails with a message naming the place."""
import json
import re

import tune

CHARACTERS = ["Zebra", "Flamingo", "Lion", "Elephant"]
KINDS = ["Pelmanism", "DragAndDrop", "MultipleTap", "SingleTap", "HideAndSeek"]

# The fixed table of game scenes: unit -> kind per character (Zebra, Flamingo, Lion, Elephant).
GAME_TABLE = {
    1: ["Pelmanism", "HideAndSeek", "SingleTap", "SingleTap"],
    2: ["Pelmanism", "DragAndDrop", "MultipleTap", "SingleTap"],
    3: ["DragAndDrop", "MultipleTap", "HideAndSeek", "SingleTap"],
    4: ["MultipleTap", "Pelmanism", "HideAndSeek", "SingleTap"],
    5: ["Pelmanism", "MultipleTap", "DragAndDrop", "SingleTap"],
    6: ["HideAndSeek", "SingleTap", "Pelmanism", "DragAndDrop"],
    7: ["Pelmanism", "DragAndDrop", "MultipleTap", "SingleTap"],
    8: ["HideAndSeek", "MultipleTap", "DragAndDrop", "Pelmanism"],
}
# Words each memory scene must use (card sprites are matched against these names).
MEMORY_WORDS = {
    1: ["Cutting", "Painting", "Pasting", "Scissors"],
    2: ["Climb", "Hop", "Ride", "Skate"],
    4: ["Acrobat", "Clown", "Juggler", "Ringmaster"],
    5: ["Eating", "Playing", "Reading", "Sleeping"],
    6: ["Giraffe", "Monkey", "Rhino", "Tiger"],
    7: ["Chicken", "Lunch", "Hotdog", "Sandwich"],
    8: ["Lake", "Beach", "Jungle", "Mountains"],
}
DRAG_TARGETS = {
    "Unit2Game2FlamingoDragAndDrop": 5, "Unit3Game1ZebraDragAndDrop": 5, "Unit5Game3LionDragAndDrop": 4,
    "Unit6Game4ElephantDragAndDrop": 5, "Unit7Game2FlamingoDragAndDrop": 5, "Unit8Game3LionDragAndDrop": 6,
}
REQUIRED_WORD = {"Unit6Game4ElephantDragAndDrop": "Birds", "Unit7Game2FlamingoDragAndDrop": "Applepie",
                 "Unit1Game2FlamingoHideAndSeek": "Crayon"}
# Drag-and-drop pictures whose drop target shows its EnabledSprite once placed: that sprite is the
# placed look (the picture with a glow), not the lit silhouette of the others.
PLACED_FROM_ENABLED = {("Unit6Game4ElephantDragAndDrop", "Birds"), ("Unit7Game2FlamingoDragAndDrop", "Applepie")}
MIN_FLASHCARDS = 6


class ManifestError(Exception):
    pass


def scene_name(unit, index, kind):
    return "Unit%dGame%d%s%s" % (unit, index + 1, CHARACTERS[index], kind)


def all_game_scenes():
    out = []
    for unit in range(1, 9):
        for i, kind in enumerate(GAME_TABLE[unit]):
            out.append((scene_name(unit, i, kind), unit, CHARACTERS[i], kind))
    return out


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
    if not isinstance(units, list) or [u.get("unit") for u in units] != list(range(1, 9)):
        fail("'units' must list units 1 to 8 in order")
    words = {}
    for u in units:
        for key in ("theme", "scenery", "colors", "badge", "words"):
            if key not in u:
                fail("unit %d has no '%s'" % (u["unit"], key))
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
            if not w["art"].get("emoji") and not w["art"].get("draw") and not w["art"].get("layers"):
                fail("word %s: 'art' needs 'emoji', 'draw' or 'layers'" % wid)
            for k, layer in enumerate(w["art"].get("layers", [])):
                problem = layer_problem(layer)
                if problem:
                    fail("word %s: art layer %d: %s" % (wid, k, problem))
            words[wid] = dict(w, unit=u["unit"])
    for unit, mw in MEMORY_WORDS.items():
        for w in mw:
            if w not in words or words[w]["unit"] != unit:
                fail("memory word %s must be a word of unit %d" % (w, unit))

    games = m.get("games", {})
    expected = {name: (unit, kind) for name, unit, _, kind in all_game_scenes()}
    for name in games:
        if name not in expected:
            fail("games: %s is not one of the 32 game scenes" % name)
    for name, (unit, kind) in expected.items():
        if name not in games:
            fail("games: scene %s has no words" % name)
        g = game_words(m, name)
        for w in g["pictures"] + g["prompts"]:
            if w not in words:
                fail("games: %s uses %s, which is no word of the manifest" % (name, w))
        if len(set(g["pictures"])) != len(g["pictures"]):
            fail("games: %s lists a word twice" % name)
        if kind == "Pelmanism" and g["pictures"] != MEMORY_WORDS[unit]:
            fail("games: %s must use exactly %s" % (name, ", ".join(MEMORY_WORDS[unit])))
        if kind == "DragAndDrop" and len(g["pictures"]) != DRAG_TARGETS[name]:
            fail("games: %s needs exactly %d objects" % (name, DRAG_TARGETS[name]))
        if kind == "MultipleTap":
            if len(g["pictures"]) < 2 or not g["prompts"]:
                fail("games: %s needs at least 2 pictures and 1 prompt" % name)
            for p in g["prompts"]:
                if p not in g["pictures"]:
                    fail("games: %s prompts %s, which is not one of its pictures" % (name, p))
        if kind in ("SingleTap", "HideAndSeek") and len(g["pictures"]) < 3:
            fail("games: %s needs at least 3 pictures" % name)
        if name in REQUIRED_WORD and REQUIRED_WORD[name] not in g["pictures"]:
            fail("games: %s must hold the object %s" % (name, REQUIRED_WORD[name]))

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
    g = m["games"].get(name) or m.get("extraPictureFolders", {}).get(name)
    if isinstance(g, list):
        return {"pictures": list(g), "prompts": list(g)}
    return {"pictures": list(g["pictures"]), "prompts": list(g.get("prompts", g["pictures"]))}


def all_words(m):
    out = []
    for u in m["units"]:
        for w in u["words"]:
            out.append(dict(w, unit=u["unit"]))
    return out
