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


def copy_json_job(out, src, rel):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = os.path.join(root, src)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        json.loads(text)
    except json.JSONDecodeError as e:
        raise ValueError("%s is not valid JSON: %s" % (src, e))
    _write(out, rel, text)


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
            if isinstance(item, dict) and "forEachWord" in item and set(item) <= {"forEachWord", "layout"}:
                out.extend(_expand_words(item, env, where))
            elif isinstance(item, dict) and "forEachPrompt" in item and set(item) <= {"forEachPrompt", "layout"}:
                out.extend(_expand_words(item, env, where, "forEachPrompt", env["_prompts"]))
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


def _word_envs(env, layout, words=None):
    origin = layout.get("origin", [0, 0])
    step = layout.get("step", [300, 300])
    words = env["_words"] if words is None else words
    cols = max(1, min(layout.get("columns", len(words)), len(words)))
    for i, wid in enumerate(words):
        row, col = divmod(i, cols)
        in_row = min(cols, len(words) - row * cols)
        yield dict(env, word=wid, index=i, picture="Words/" + wid, speech="Speech/" + wid,
                   silhouette="Targets/%sSilhouette" % wid, highlight="Targets/%sHighlight" % wid,
                   enabled=("Targets/%sPlaced" if (env["scene"], wid) in M.PLACED_FROM_ENABLED else "Targets/%sHighlight") % wid,
                   x=origin[0] + (col - (in_row - 1) / 2) * step[0], y=origin[1] - row * step[1])


def _expand_words(item, env, where, key="forEachWord", words=None):
    return [_subst(copy.deepcopy(item[key]), wenv, where + " " + key)
            for wenv in _word_envs(env, item.get("layout", {}), words)]


KIND_TITLES = {"Pelmanism": "Memory", "DragAndDrop": "Drag and drop", "MultipleTap": "Tap them all",
               "SingleTap": "Find it", "HideAndSeek": "Hide and seek"}


def scene_document(name, unit, character, kind, words, kind_file, root, concealer=""):
    with open(os.path.join(root, kind_file), encoding="utf-8") as f:
        template = json.load(f)
    env = {
        "scene": name, "unit": unit["unit"], "theme": unit["theme"], "kind": kind, "character": character,
        "title": "%s %d: %s" % (unit["theme"], unit["unit"], KIND_TITLES[kind]),
        "background": "Backgrounds/Unit%d" % unit["unit"], "characterPicture": "Characters/" + character,
        "count": len(words["pictures"]), "_words": words["pictures"], "_prompts": words["prompts"],
        "concealer": concealer,
    }
    doc = _subst(template, env, kind_file)
    text = json.dumps(doc, indent=2, ensure_ascii=False)
    if "${" in text:
        raise ValueError("%s: placeholders left in %s" % (kind_file, name))
    if not isinstance(doc, dict) or not isinstance(doc.get("objects"), list):
        raise ValueError("%s: a scene template needs an 'objects' list" % kind_file)
    return text + "\n"


def scene_job(out, name, unit, character, kind, words, kind_file, rel, concealer=""):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    _write(out, rel, scene_document(name, unit, character, kind, words, kind_file, root, concealer))


# ---------------------------------------------------------------- index

def index_job(out, manifest, songs, folders, generated, outputs):
    units = []
    for u in manifest["units"]:
        ws = []
        for j, w in enumerate(u["words"]):
            name = "%02d_%s" % (j + 1, w["id"])
            ws.append({"id": w["id"], "say": w["say"], "picture": "Words/" + w["id"], "speech": "Speech/" + w["id"],
                       "card": "Flashcards/%d/images/%s" % (u["unit"], name),
                       "video": "Flashcards/%d/videos/%s" % (u["unit"], name),
                       "silhouette": "Targets/%sSilhouette" % w["id"], "highlight": "Targets/%sHighlight" % w["id"],
                       "placed": "Targets/%sPlaced" % w["id"]})
        units.append({"unit": u["unit"], "theme": u["theme"], "background": "Backgrounds/Unit%d" % u["unit"],
                      "grid": "Flashcards/grid/Unit%d" % u["unit"], "badge": "Hub/Badge%d" % u["unit"], "words": ws})
    games = {}
    for name, unit, char, kind in M.all_game_scenes():
        g = M.game_words(manifest, name)
        entry = {"unit": unit, "character": char, "kind": kind, "words": g["pictures"],
                 "scene": "scenes/" + name, "generated": name in generated}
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
        "characters": {c: {"picture": "Characters/" + c, "still": "PauseCharacters/%sStill" % c} for c in M.CHARACTERS},
        "files": outputs,
        "fileCounts": counts,
    }
    _write(out, "content-index.json", json.dumps(doc, indent=1, ensure_ascii=False) + "\n")
