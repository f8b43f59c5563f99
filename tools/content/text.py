"""Text outputs: subtitle files, app settings, scene files (copied and generated) and the content index."""
import copy
import json
import os
import re

import manifest as M

# Subtitle envelope: 4 head lines and 3 tail pieces (the last is the empty piece after the final
# line feed). Entry markers are 8 characters before and 9 after the content.
SUB_HEAD = ['<?xml version="1.0" encoding="utf-8"?>',
            "<!-- Tovik subtitles: entries alternate words and word times in seconds -->",
            "<song>",
            "<lines>"]
SUB_TAIL = ["</lines>", "</song>", ""]
TEXT_OPEN, TEXT_CLOSE = "<lyrics>", "</lyrics>"
TIME_OPEN, TIME_CLOSE = "<timing>", "</timing>"
assert len(TEXT_OPEN) == len(TIME_OPEN) == 8 and len(TEXT_CLOSE) == len(TIME_CLOSE) == 9


def _write(out, rel, text):
    path = os.path.join(out, rel)
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def subtitle_text(song):
    lines, _ = M.song_timing(song)
    rows = list(SUB_HEAD)
    for line in lines:
        words = " ".join(line["words"]).replace("'", "&apos;")
        # one token per word (when it is reached) and one more: the line's end time
        times = " ".join("%.3f" % t for t in line["times"] + [line["end"]])
        rows.append("  " + TEXT_OPEN + words + TEXT_CLOSE)
        rows.append("  " + TIME_OPEN + times + TIME_CLOSE)
    return "\n".join(rows + SUB_TAIL)


def subtitle_job(out, song, rel):
    _write(out, rel, subtitle_text(song))


def app_job(out, host):
    _write(out, "app.json", json.dumps({"aboutHost": host}, indent=2) + "\n")


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _read_json(src):
    with open(os.path.join(ROOT, src), encoding="utf-8") as f:
        text = f.read()
    try:
        return json.loads(text)
    except json.JSONDecodeError as e:
        raise ValueError("%s is not valid JSON: %s" % (src, e))


def copy_json_job(out, src, rel):
    _write(out, rel, scene_text(_read_json(src)))


# ---------------------------------------------------------------- generated scenes

PLACEHOLDER = re.compile(r"\$\{([A-Za-z]+)\}")


def _subst(value, env, where):
    if isinstance(value, str):
        m = PLACEHOLDER.fullmatch(value)
        if m:
            if m.group(1) not in env:
                raise ValueError("%s: unknown placeholder ${%s}" % (where, m.group(1)))
            return env[m.group(1)]  # a whole-string placeholder keeps its type (numbers stay numbers)

        def rep(mm):
            if mm.group(1) not in env:
                raise ValueError("%s: unknown placeholder ${%s}" % (where, mm.group(1)))
            return str(env[mm.group(1)])
        return PLACEHOLDER.sub(rep, value)
    if isinstance(value, list):
        out = []
        for item in value:
            loop = _loop_of(item)
            if loop == "forEachWord":
                out.extend(_expand(item, loop, _word_envs(env, item.get("layout", {})), where))
            elif loop == "forEachPrompt":
                out.extend(_expand(item, loop, _word_envs(env, item.get("layout", {}), env["_prompts"]), where))
            elif loop == "forEachUnit":
                envs = list(_unit_envs(env, item.get("layout", {}), "then" in item))
                out.extend(_expand(item, loop, envs[:len(env["_units"])], where))
                out.extend(_expand(item, "then", envs[len(env["_units"]):], where))
            elif isinstance(item, dict) and set(item) == {"firstOnly"}:
                if "_first" not in env:
                    raise ValueError("%s: 'firstOnly' outside a forEach" % where)
                if env["_first"]:
                    out.append(_subst(item["firstOnly"], env, where))
            else:
                out.append(_subst(item, env, where))
        return out
    if isinstance(value, dict):
        out = {}
        for k, v in value.items():
            if k == "forEachWord" and isinstance(v, dict):  # one key per word: {"${word}": "${speech}"}
                for wenv in _word_envs(env, {}):
                    out.update({_subst(kk, wenv, where): _subst(vv, wenv, where) for kk, vv in v.items()})
            else:
                out[k] = _subst(v, env, where)
        return out
    return value


LOOPS = {"forEachWord": {"layout"}, "forEachPrompt": {"layout"}, "forEachUnit": {"layout", "then"}}


def _loop_of(item):
    """The loop a list entry asks for ({"forEachUnit": body, "layout": ..., "then": body}), or None."""
    if isinstance(item, dict):
        for loop, extra in LOOPS.items():
            if loop in item and set(item) <= {loop} | extra:
                return loop
    return None


def _grid(layout, count):
    """(x, y) of `count` slots in centred rows of `columns`, `step` apart, the first row at `origin`."""
    origin = layout.get("origin", [0, 0])
    step = layout.get("step", [300, 300])
    cols = max(1, min(layout.get("columns", count), count))
    for i in range(count):
        row, col = divmod(i, cols)
        in_row = min(cols, count - row * cols)
        yield origin[0] + (col - (in_row - 1) / 2) * step[0], origin[1] - row * step[1]


def _word_envs(env, layout, words=None):
    words = env["_words"] if words is None else words
    for i, (wid, (x, y)) in enumerate(zip(words, _grid(layout, len(words)))):
        res = M.word_resources(wid)
        yield dict(env, word=wid, index=i, **{k: res[k] for k in ("picture", "speech", "silhouette", "highlight")},
                   enabled=res["placed" if wid == env.get("_placed") else "highlight"], x=x, y=y, _first=i == 0)


def _unit_envs(env, layout, then):
    """Each unit's slot (its number, and its theme when the screen was given them), and with `then` one
    more: the slot after the units, numbered after them."""
    units = env["_units"] + ([len(env["_units"]) + 1] if then else [])
    themes = env.get("_themes", [])
    for i, (unit, (x, y)) in enumerate(zip(units, _grid(layout, len(units)))):
        yield dict(env, unit=unit, index=i, x=x, y=y, _first=i == 0, theme=themes[i] if i < len(themes) else "")


def _expand(item, key, envs, where):
    return [_subst(copy.deepcopy(item[key]), e, where + " " + key) for e in envs]


# ---------------------------------------------------------------- compact scene files

def _inline(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def _object_text(obj, indent):
    parts = []
    for k, v in obj.items():
        if k == "components" and isinstance(v, list) and v:
            parts.append('"components": [\n' + ",\n".join(indent + "  " + _inline(c) for c in v) + "]")
        elif k == "children" and isinstance(v, list) and v and all(isinstance(c, dict) for c in v):
            parts.append('"children": [\n' + ",\n".join(_object_text(c, indent + "  ") for c in v) + "]")
        elif (k in LOOPS or k == "then") and isinstance(v, dict) and ("name" in v or "template" in v):
            parts.append(json.dumps(k) + ":\n" + _object_text(v, indent + "  "))  # a template's loop of objects
        else:
            parts.append(json.dumps(k) + ": " + _inline(v))
    return indent + "{" + ", ".join(parts) + "}"


def scene_text(doc):
    """A scene or template file as JSON with one scene object and one component a line."""
    parts = []
    for k, v in doc.items():
        if k == "objects" and isinstance(v, list) and all(isinstance(o, dict) for o in v):
            parts.append('  "objects": [\n' + ",\n".join(_object_text(o, "    ") for o in v) + "\n  ]")
        elif k == "object" and isinstance(v, dict):
            parts.append('  "object":\n' + _object_text(v, "    "))
        else:
            parts.append("  " + json.dumps(k) + ": " + _inline(v))
    return "{\n" + ",\n".join(parts) + "\n}\n"


KIND_TITLES = {"Pelmanism": "Memory", "DragAndDrop": "Drag and drop", "MultipleTap": "Tap them all",
               "SingleTap": "Find it", "HideAndSeek": "Hide and seek"}


def expand_scene(template, env, src):
    """The scene a template makes with `env`: placeholders filled in, loops unrolled, compact."""
    doc = _subst(template, env, src)
    text = scene_text(doc)
    if "${" in text:
        raise ValueError("%s: placeholders left in %s" % (src, env.get("scene", "the scene")))
    if not isinstance(doc, dict) or not isinstance(doc.get("objects"), list):
        raise ValueError("%s: a scene template needs an 'objects' list" % src)
    return text


def scene_document(name, unit, character, kind, words, kind_file, concealer=""):
    env = {
        "scene": name, "unit": unit["unit"], "theme": unit["theme"], "kind": kind, "character": character,
        "title": "%s %d: %s" % (unit["theme"], unit["unit"], KIND_TITLES[kind]),
        "background": "Backgrounds/Unit%d" % unit["unit"], "characterPicture": "Characters/" + character,
        "count": len(words["pictures"]), "_words": words["pictures"], "_prompts": words["prompts"],
        "concealer": concealer, "_placed": words.get("placedFromEnabled"),
    }
    return expand_scene(_read_json(kind_file), env, kind_file)


def scene_job(out, name, unit, character, kind, words, kind_file, rel, concealer=""):
    _write(out, rel, scene_document(name, unit, character, kind, words, kind_file, concealer))


def screen_job(out, name, src, rel, units, env):
    """A screen of the app: a hand-made scene, or a template that several screens share, with the
    units filled in where it lists them."""
    _write(out, rel, expand_scene(_read_json(src), dict(env, scene=name, _units=units), src))


# ---------------------------------------------------------------- index

def index_job(out, manifest, songs, folders, generated, outputs):
    units = []
    for u in manifest["units"]:
        ws = []
        for j, w in enumerate(u["words"]):
            name = M.card_name(j, w["id"])
            ws.append(dict({"id": w["id"], "say": w["say"]}, **M.word_resources(w["id"]),
                           card="Flashcards/%d/images/%s" % (u["unit"], name),
                           video="Flashcards/%d/videos/%s" % (u["unit"], name)))
        units.append({"unit": u["unit"], "theme": u["theme"], "background": "Backgrounds/Unit%d" % u["unit"],
                      "grid": "Flashcards/grid/Unit%d" % u["unit"], "badge": "Hub/Badge%d" % u["unit"], "words": ws})
    games = {}
    for name, unit, char, kind in M.all_game_scenes(manifest):
        g = M.game_words(manifest, name)
        entry = {"unit": unit, "character": char, "kind": kind, "words": g["pictures"],
                 "scene": "scenes/" + name, "generated": name in generated}
        entry.update({k: g[k] for k in ("boxed", "placedFromEnabled") if k in g})
        if kind == "MultipleTap":
            entry["prompts"] = g["prompts"]
            entry["folder"] = "Games/" + name
            entry["promptClips"] = ["Games/%s/prompts/%s" % (name, p) for p in g["prompts"]]
        games[name] = entry
    song_index = {"action": [], "story": []}
    for s in songs:
        song_index[s["group"]].append({"index": s["index"], "title": s["title"], "video": os.path.splitext(s["video"])[0],
                                       "subtitle": s["subtitle"][:-4], "thumb": s["thumb"][:-4]})
    counts = {}
    for o in outputs:
        d = os.path.dirname(o)
        counts[d] = counts.get(d, 0) + 1
    doc = {
        "units": units,
        "games": games,
        "songs": song_index,
        "pictureFolders": {k: {"folder": "Games/" + k, "pictures": v["pictures"],
                               "prompts": ["Games/%s/prompts/%s" % (k, p) for p in v["prompts"]]}
                           for k, v in folders.items()},
        "characters": {c: {"picture": "Characters/" + c, "still": "PauseCharacters/%sStill" % c,
                           "pauseSize": manifest["characters"][c]["pauseSize"]} for c in M.CHARACTERS},
        "files": outputs,
        "fileCounts": counts,
    }
    _write(out, "content-index.json", json.dumps(doc, indent=1, ensure_ascii=False) + "\n")
