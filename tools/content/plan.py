"""The list of build tasks: what is made, from what, into which resource path."""
import glob
import os

import buttons
import guide
import manifest as M
import picture_jobs
import scenery
import svg
import video
import video_stills


class Task:
    def __init__(self, name, outputs, fn, args=None, deps=(), code=(), stage=0, cost=1.0):
        self.name = name
        self.outputs = list(outputs)
        self.fn = fn
        self.args = args or {}
        self.deps = list(deps)
        self.code = sorted(set(code) | {fn.split(".")[0], "art", "svg"})
        self.stage = stage
        self.cost = cost  # rough CPU seconds: the longest tasks start first, so no long one is left to run alone


# The home menu's buttons, by the scene each opens.
MENU = {
    "ActionSongs": {"label": "Action Songs", "emoji": ["💃", "🎵"], "color": "#ff5d8f"},
    "StorySongs": {"label": "Story Songs", "emoji": ["📖", "🎶"], "color": "#8c6cff"},
    "FlashCards": {"label": "Flashcards", "emoji": ["🖼"], "color": "#2fa8ff"},
    "Games": {"label": "Games", "emoji": ["🧩", "🎲"], "color": "#38c172"},
}
# The two song screens (titled as their menu buttons): the manifest's song group, the subtitle and
# thumbnail names.
SONG_SCREENS = {"ActionSongs": ("action", "AS", "Action"), "StorySongs": ("story", "SS", "Story")}
EXTRA_BACKGROUNDS = {
    "Home": ("home", {"sky": ["#7fd0ff", "#e9f8ff"], "hills": ["#a6e27a", "#62bd4a"]}, 11),
    "Hub": ("hub", {"sky": ["#9ad1ff", "#f3fbff"], "hills": ["#9fdc84", "#5aae5a"]}, 12),
    "Songs": ("stage", {"sky": ["#000000", "#000000"], "hills": ["#000000", "#000000"]}, 13),
    "FlashCards": ("playground", {"sky": ["#8ed6ff", "#eefaff"], "hills": ["#b6e68a", "#73c35b"]}, 14),
}
SOUNDS = ["Correct", "Wrong", "Applause", "Intro", "Tap", "Flip", "Pop"]


def word_outputs(wid):
    return {k: rel + ".png" for k, rel in M.word_resources(wid).items() if k != "speech"}


def picture_folders(m):
    """Multiple-tap scenes (and the test folder) -> their pictures and prompts."""
    out = {}
    for name, unit, char, kind in M.all_game_scenes(m):
        if kind == "MultipleTap":
            out[name] = M.game_words(m, name)
    for name in m.get("extraPictureFolders", {}):
        out[name] = M.game_words(m, name)
    return out


def song_list(m):
    out = []
    for folder, (group, prefix, thumbs) in SONG_SCREENS.items():
        for i, s in enumerate(m["songs"][group]):
            out.append({"group": group, "index": i, "song": s, "subtitle": "Subtitle/%s%d.txt" % (prefix, i),
                        "video": "Video/%s/%d.webm" % (folder, i), "thumb": "Songs/%s%d.png" % (thumbs, i)})
    return out


def make_plan(m, root):
    tasks = []
    units = {u["unit"]: u for u in m["units"]}
    pic_code = ["picture_jobs", "pictures", "characters", "scenery", "buttons", "panels", "figures", "manifest"]
    # Every picture may draw any vendored emoji or UI icon, so each picture task reads them all.
    art_deps = svg.vendored_files() + svg.icon_files()

    # pictures ---------------------------------------------------------------
    for u in m["units"]:
        for j, w in enumerate(u["words"]):
            outs = word_outputs(w["id"])
            outs["card"] = "Flashcards/%d/images/%s.png" % (u["unit"], M.card_name(j, w["id"]))
            tasks.append(Task("picture/" + w["id"], outs.values(), "picture_jobs.word",
                              {"word": w, "accent": u["colors"]["accent"], "outputs": outs}, deps=art_deps, code=pic_code))
            # the same pictures for dense screens: the ones a child looks at closest, in every game and card
            dense = {k: picture_jobs.dense(outs[k]) for k in picture_jobs.DENSE_WORD_OUTPUTS}
            tasks.append(Task("picture/" + picture_jobs.dense(w["id"]), dense.values(), "picture_jobs.dense_word",
                              {"word": w, "accent": u["colors"]["accent"], "outputs": dense},
                              deps=art_deps, code=pic_code, cost=3))
        tasks.append(Task("picture/grid%d" % u["unit"], ["Flashcards/grid/Unit%d.png" % u["unit"]], "picture_jobs.grid",
                          {"unit": u, "rel": "Flashcards/grid/Unit%d.png" % u["unit"]}, deps=art_deps, code=pic_code))
        rel = "Backgrounds/Unit%d.png" % u["unit"]
        tasks.append(Task("picture/bg%d" % u["unit"], [rel], "picture_jobs.background",
                          {"kind": u["scenery"], "colors": u["colors"], "seed": u["unit"], "rel": rel}, deps=art_deps, code=pic_code))
    for name, (kind, colors, seed) in EXTRA_BACKGROUNDS.items():
        rel = "Backgrounds/%s.png" % name
        tasks.append(Task("picture/bg" + name, [rel], "picture_jobs.background",
                          {"kind": kind, "colors": colors, "seed": seed, "rel": rel}, deps=art_deps, code=pic_code))
    chars = m["characters"]
    c_outs = {}
    for name in M.CHARACTERS:
        c_outs[name] = "Characters/%s.png" % name
        c_outs[name + "Still"] = "PauseCharacters/%sStill.png" % name
    tasks.append(Task("picture/characters", c_outs.values(), "picture_jobs.characters",
                      {"chars": chars, "outputs": c_outs}, deps=art_deps, code=pic_code))
    # the pause stills are drawn at twice their size already
    dense_chars = {name: picture_jobs.dense(c_outs[name]) for name in M.CHARACTERS}
    tasks.append(Task("picture/" + picture_jobs.dense("characters"), dense_chars.values(), "picture_jobs.dense_characters",
                      {"chars": chars, "outputs": dense_chars}, deps=art_deps, code=pic_code))
    b_outs = {n: "UI/%s.png" % n for n in buttons.BUTTONS}
    tasks.append(Task("picture/buttons", b_outs.values(), "picture_jobs.buttons", {"outputs": b_outs}, deps=art_deps, code=pic_code))
    ui_names = ["Panel", "PanelSmall", "Banner", "LevelUp", "Star", "StarEmpty", "PageDot", "PageDotOn", "Logo",
                "Letterbox", "CardCover", "CardFront", "SwitchOn", "SwitchOff"]
    ui_outs = {n: "UI/%s.png" % n for n in ui_names}
    for k in scenery.CONCEALERS:
        ui_outs["Concealer" + k] = "Concealers/%s.png" % k
    tasks.append(Task("picture/ui", ui_outs.values(), "picture_jobs.ui", {"outputs": ui_outs}, deps=art_deps, code=pic_code))
    menu = [dict(it, rel="Menu/%s.png" % scene) for scene, it in MENU.items()]
    tasks.append(Task("picture/menu", [it["rel"] for it in menu], "picture_jobs.menu", {"items": menu}, deps=art_deps,
                      code=pic_code))
    h_outs = {}
    for n in [u["unit"] for u in m["units"]] + ["Reward"]:
        button = n if n != "Reward" else len(m["units"]) + 1
        h_outs["Open%s" % n] = "Hub/UnitButton%dOpen.png" % button
        h_outs["Locked%s" % n] = "Hub/UnitButton%dLocked.png" % button
    for u in m["units"]:
        h_outs["Badge%d" % u["unit"]] = "Hub/Badge%d.png" % u["unit"]
    h_outs.update({"Completed": "Hub/Completed.png", "SpotlightOn": "Hub/SpotlightOn.png",
                   "SpotlightOff": "Hub/SpotlightOff.png"})
    tasks.append(Task("picture/hub", h_outs.values(), "picture_jobs.hub", {"units": m["units"], "outputs": h_outs},
                      deps=art_deps, code=pic_code))
    songs = song_list(m)
    for s in songs:
        sung = song_button_words(s["song"], units[s["song"]["unit"]]["words"])
        tasks.append(Task("picture/" + s["thumb"], [s["thumb"]], "picture_jobs.song_thumb",
                          {"title": s["song"]["title"], "unit": units[s["song"]["unit"]],
                           "character": chars[s["song"]["character"]], "rel": s["thumb"], "words": sung},
                          deps=art_deps + ["OUT:Words/%s.png" % w for w in sung], code=pic_code, stage=1))

    # sounds -----------------------------------------------------------------
    snd_code = ["sound", "midi"]
    for w in M.all_words(m):
        rel = "Speech/%s.ogg" % w["id"]
        tasks.append(Task("speech/" + w["id"], [rel], "sound.speech_job", {"text": w["say"], "rel": rel}, code=snd_code))
    for name in SOUNDS:
        rel = "Sounds/%s.ogg" % name
        tasks.append(Task("sound/" + name, [rel], "sound.effect_job", {"name": name, "rel": rel}, code=snd_code))
    tasks.append(Task("music/Background", ["Music/Background.ogg"], "sound.music_job", {"rel": "Music/Background.ogg"},
                      code=snd_code))
    tasks += guide.tasks(Task, len(m["units"]))

    # game picture folders (copies, so a folder load sees only that scene's pictures) ----------
    for name, g in picture_folders(m).items():
        for wid in g["pictures"]:
            tasks.append(Task("folder/%s/%s" % (name, wid), ["Games/%s/%s.png" % (name, wid)], "picture_jobs.copy_picture",
                              {"src": "Words/%s.png" % wid, "dst": "Games/%s/%s.png" % (name, wid)},
                              deps=["OUT:Words/%s.png" % wid], stage=1))
        for wid in g["prompts"]:
            tasks.append(Task("folder/%s/prompts/%s" % (name, wid), ["Games/%s/prompts/%s.ogg" % (name, wid)],
                              "picture_jobs.copy_picture",
                              {"src": "Speech/%s.ogg" % wid, "dst": "Games/%s/prompts/%s.ogg" % (name, wid)},
                              deps=["OUT:Speech/%s.ogg" % wid], stage=1))

    # videos -----------------------------------------------------------------
    vid_code = ["video", "song_audio", "singing", "tune", "sound", "midi", "manifest"]

    def drawn(kind):
        return [os.path.relpath(svg.emoji_file(ch), root) for ch in video.EMOJI[kind]]
    for u in m["units"]:
        for j, w in enumerate(u["words"]):
            name = M.card_name(j, w["id"])
            rel = "Flashcards/%d/videos/%s.webm" % (u["unit"], name)
            # a drawn child is drawn again at each step of its action, from the word's layers and glyphs
            tasks.append(Task("video/" + rel, [rel], "video.flashcard_job",
                              {"word": w, "unit": u, "rel": rel},
                              deps=["OUT:Words/%s.png" % w["id"], "OUT:Speech/%s.ogg" % w["id"]] + art_deps,
                              code=vid_code + ["figures"], stage=1, cost=10))
    for s in songs:
        deps = ["OUT:" + picture_jobs.dense("Characters/%s.png" % s["song"]["character"]),
                "OUT:Backgrounds/Unit%d.png" % s["song"]["unit"]]
        checks = ".checks/%s.json" % os.path.splitext(s["video"])[0]
        tasks.append(Task("video/" + s["video"], [s["video"], checks], "video.song_job",
                          {"song": s["song"], "words": _song_word_pictures(m, s["song"]), "rel": s["video"],
                           "checks": checks, "keywords": [w["say"] for w in units[s["song"]["unit"]]["words"]]},
                          deps=deps + ["OUT:" + picture_jobs.dense("Words/%s.png" % w)
                                       for w in _song_word_pictures(m, s["song"]).values()]
                          + drawn("song"), code=vid_code + ["picture_jobs"], stage=1, cost=M.song_timing(s["song"])[1] * 3))
    tasks.append(Task("video/Intro", ["Video/Intro.webm"], "video.intro_job", {"chars": chars, "rel": "Video/Intro.webm"},
                      deps=["OUT:Backgrounds/Home.png", "OUT:UI/Logo.png"] + ["OUT:Characters/%s.png" % c for c in M.CHARACTERS]
                      + drawn("intro"), code=vid_code, stage=1, cost=8))
    tasks.append(Task("video/Reward", ["Video/Reward.webm"], "video.reward_job", {"chars": chars, "rel": "Video/Reward.webm"},
                      deps=["OUT:Backgrounds/Home.png", "OUT:UI/Star.png"] + ["OUT:Characters/%s.png" % c for c in M.CHARACTERS]
                      + drawn("reward"), code=vid_code, stage=1, cost=16))

    # stills of each video's first picture, shown while the clip opens ---------------
    for t in [t for t in tasks if t.name.startswith("video/")]:
        for clip in (o for o in t.outputs if o.endswith(".webm")):
            rel = video_stills.still_rel(clip)
            tasks.append(Task("still/" + clip, [rel], "video_stills.still_job", {"video": clip, "rel": rel},
                              deps=["OUT:" + clip], stage=2, cost=0.5))

    # text: subtitles, app settings, scenes, index -------------------------------
    txt_code = ["text", "manifest", "tune"]
    for s in songs:
        tasks.append(Task("text/" + s["subtitle"], [s["subtitle"]], "text.subtitle_job",
                          {"song": s["song"], "rel": s["subtitle"]}, code=txt_code, stage=2))
    tasks.append(Task("text/app.json", ["app.json"], "text.app_job", {"host": m["aboutHost"]}, code=txt_code, stage=2))

    for src in sorted(glob.glob(os.path.join(root, "content", "templates", "*.json"))):
        rel = "templates/" + os.path.basename(src)
        tasks.append(Task("copy/" + rel, [rel], "text.copy_json_job", {"src": os.path.relpath(src, root), "rel": rel},
                          deps=[os.path.relpath(src, root)], code=txt_code, stage=2))
    screens = {os.path.basename(src)[:-5]: (os.path.relpath(src, root), {})
               for src in sorted(glob.glob(os.path.join(root, "content", "scenes", "*.json")))}
    for name, (_, _, thumbs) in SONG_SCREENS.items():
        screens.setdefault(name, ("content/scene_kinds/Songs.json", {"title": MENU[name]["label"], "folder": "Video/" + name,
                                                                     "thumbnails": "Songs/" + thumbs}))
    unit_numbers = [u["unit"] for u in m["units"]]
    unit_themes = [u["theme"] for u in m["units"]]
    for name, (src, env) in screens.items():
        rel = "scenes/%s.json" % name
        tasks.append(Task("screen/" + name, [rel], "text.screen_job", {"name": name, "src": src, "rel": rel,
                                                                      "units": unit_numbers,
                                                                      "env": dict(env, _themes=unit_themes)},
                          deps=[src], code=txt_code, stage=2))
    generated = set()
    for name, unit, char, kind in M.all_game_scenes(m):
        kind_file = "content/scene_kinds/%s.json" % kind
        if not os.path.exists(os.path.join(root, kind_file)):
            raise ValueError("missing input: %s (the scene template of the %s games)" % (kind_file, kind))
        rel = "scenes/%s.json" % name
        if os.path.exists(os.path.join(root, "content", rel)):
            continue  # a hand-made scene of that name wins over the generated one
        generated.add(name)
        g = M.game_words(m, name)
        tasks.append(Task("scene/" + name, [rel], "text.scene_job",
                          {"name": name, "unit": units[unit], "character": char, "kind": kind, "words": g,
                           "kind_file": kind_file, "rel": rel,
                           "concealer": "Concealers/%s" % g["concealer"] if kind == "HideAndSeek" else ""},
                          deps=[kind_file], code=txt_code, stage=2))
    index_outputs = [t.outputs for t in tasks]
    tasks.append(Task("text/content-index.json", ["content-index.json"], "text.index_job",
                      {"manifest": m, "songs": [{k: v for k, v in s.items() if k != "song"} | {"title": s["song"]["title"]}
                                                for s in songs],
                       "folders": picture_folders(m), "generated": sorted(generated),
                       "outputs": sorted(o for outs in index_outputs for o in outs if not o.startswith("."))},
                      code=txt_code, stage=2))
    return tasks


def song_button_words(song, unit_words, count=4):
    """The first `count` words of the unit a song sings, in the order it first sings them: the
    pictures on its button."""
    forms = [(w["say"].lower().split(" "), w["id"]) for w in unit_words]
    tokens = ["".join(ch for ch in t.lower() if ch.isalpha() or ch in "-'").strip("-'")
              for line in song["lines"] for t in line["words"].split(" ")]
    out = []
    for i in range(len(tokens)):
        for form, wid in forms:
            if tokens[i:i + len(form)] == form and wid not in out:
                out.append(wid)
    return out[:count]


def _song_word_pictures(m, song):
    """Lyric words that name a manifest word (case and punctuation aside), or that a word lists among
    its 'lyrics' -> that word's id."""
    ids = {w["id"].lower(): w["id"] for w in M.all_words(m)}
    for w in M.all_words(m):
        ids.setdefault(w["say"].replace(" ", "").lower(), w["id"])
    for w in M.all_words(m):
        for sung in w.get("lyrics", []):
            ids.setdefault(sung, w["id"])
    out = {}
    for li, line in enumerate(song["lines"]):
        for wi, word in enumerate(line["words"].split(" ")):
            key = "".join(ch for ch in word.lower() if ch.isalpha())
            if key in ids:
                out["%d:%d" % (li, wi)] = ids[key]
    return out
