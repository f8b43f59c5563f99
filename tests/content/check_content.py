#!/usr/bin/python3
"""Checks the built content tree (TOVIK_CONTENT) against the manifest it was built from."""
import copy
import itertools
import json
import os
import re
import subprocess
import sys
import unittest

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import manifest as M  # noqa: E402
import singing  # noqa: E402

CONTENT = os.environ.get("TOVIK_CONTENT", "")
MAN = M.load(os.path.join(ROOT, "content", "manifest.json"))


def path(rel, ext=""):
    return os.path.join(CONTENT, rel + ext)


def read_subtitle(text):
    """The app's reader, step by step: cut at LF, drop 4 head and 3 tail pieces, unescape, trim,
    strip the 8- and 9-character markers, then alternate text and time entries."""
    pieces = text.split("\n")
    body = pieces[4:][:-3] if len(pieces) >= 7 else []
    entries = [p.replace("&apos;", "'").strip()[8:-9] for p in body]
    return entries[0::2], entries[1::2]


def probe(file):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                        "format=duration,format_name:stream=codec_type,codec_name,width,height,pix_fmt",
                        "-of", "json", file], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return json.loads(r.stdout)


def decode_mono(file):
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-ar", "22050", "-"],
                       stdout=subprocess.PIPE, check=True)
    return np.frombuffer(r.stdout, dtype="<i2").astype(np.float32) / 32768


class ContentTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not CONTENT or not os.path.isdir(CONTENT):
            raise RuntimeError("TOVIK_CONTENT must name a built content tree (tools/content/build.py --out DIR)")
        with open(path("content-index.json"), encoding="utf-8") as f:
            cls.index = json.load(f)

    def test_every_game_word_has_picture_and_clip(self):
        self.assertEqual(len(M.all_game_scenes(MAN)), M.UNITS * len(M.CHARACTERS))
        for name, unit, char, kind in M.all_game_scenes(MAN):
            g = M.game_words(MAN, name)
            for w in g["pictures"] + g["prompts"]:
                with self.subTest(scene=name, word=w):
                    self.assertTrue(os.path.isfile(path("Words/" + w, ".png")))
                    self.assertTrue(os.path.isfile(path("Speech/" + w, ".ogg")))
        for u in MAN["units"]:
            for w in u["words"]:
                self.assertTrue(os.path.isfile(path("Targets/%sSilhouette" % w["id"], ".png")), w["id"])

    def test_named_objects_of_the_games_exist(self):
        if "pauseSize" not in self.index["characters"]["Zebra"]:
            self.skipTest("the content tree is older than its build: remake it with tools/content/build.py")
        self.assertIn("Birds", self.index["games"]["Unit6Game4ElephantDragAndDrop"]["words"])
        self.assertIn("Applepie", self.index["games"]["Unit7Game2FlamingoDragAndDrop"]["words"])
        self.assertIn("Crayon", self.index["games"]["Unit1Game2FlamingoHideAndSeek"]["words"])
        self.assertEqual(self.index["games"]["Unit1Game2FlamingoHideAndSeek"]["boxed"], "Crayon")
        self.assertEqual(self.index["games"]["Unit7Game2FlamingoDragAndDrop"]["placedFromEnabled"], "Applepie")
        for name, unit, char, kind in M.all_game_scenes(MAN):
            if kind == "Pelmanism":
                self.assertEqual(self.index["games"][name]["words"], M.game_words(MAN, name)["pictures"])

    def test_multiple_tap_folders_pair_prompts_with_pictures(self):
        folders = {n for n, u, c, k in M.all_game_scenes(MAN) if k == "MultipleTap"} | {"Unit5Game1ZebraMultipleTap"}
        for name in folders:
            with self.subTest(scene=name):
                d = path("Games/" + name)
                pics = sorted(f[:-4] for f in os.listdir(d) if f.endswith(".png"))
                prompts = sorted(f[:-4] for f in os.listdir(os.path.join(d, "prompts")))
                self.assertGreaterEqual(len(pics), 2)
                self.assertTrue(prompts)
                self.assertTrue(set(prompts) <= set(pics), "a prompt clip is not named like a picture")

    def test_flash_card_folders_pair_pictures_with_videos(self):
        grid = sorted(os.listdir(path("Flashcards/grid")))
        self.assertEqual(grid, ["Unit%d.png" % u for u in range(1, M.UNITS + 1)])
        for u in MAN["units"]:
            with self.subTest(unit=u["unit"]):
                images = sorted(os.listdir(path("Flashcards/%d/images" % u["unit"])))
                videos = sorted(os.listdir(path("Flashcards/%d/videos" % u["unit"])))
                self.assertGreaterEqual(len(images), 6)
                self.assertEqual([f[:-4] for f in images], [os.path.splitext(f)[0] for f in videos])
                self.assertTrue(all(f.endswith(".webm") for f in videos), videos)
                self.assertEqual([f[:-4].split("_", 1)[1] for f in images], [w["id"] for w in u["words"]])

    def test_subtitles_parse_and_follow_the_song_timing(self):
        for group, prefix, folder in (("action", "AS", "ActionSongs"), ("story", "SS", "StorySongs")):
            self.assertGreaterEqual(len(MAN["songs"][group]), 4)
            for i, song in enumerate(MAN["songs"][group]):
                with self.subTest(song=song["title"]):
                    with open(path("Subtitle/%s%d" % (prefix, i), ".txt"), encoding="utf-8") as f:
                        texts, times = read_subtitle(f.read())
                    timing, total = M.song_timing(song)
                    self.assertEqual(len(texts), len(song["lines"]))
                    self.assertEqual(len(texts), len(times))
                    last_end = 0.0
                    for text, tl, line in zip(texts, times, timing):
                        words, tokens = text.split(" "), [float(x) for x in tl.split(" ")]
                        self.assertEqual(words, line["words"])
                        self.assertEqual(len(tokens), len(words) + 1)
                        self.assertEqual(tokens[:-1], line["times"])
                        self.assertEqual(tokens, sorted(tokens))
                        self.assertGreater(tokens[-1], tokens[0])
                        self.assertGreaterEqual(tokens[0], last_end)
                        last_end = tokens[-1]
                    info = probe(path("Video/%s/%d" % (folder, i), ".webm"))
                    self.assertGreater(float(info["format"]["duration"]), last_end)

    def test_reader_envelope_edge_cases(self):
        import text as T
        song = copy.deepcopy(MAN["songs"]["action"][0])
        song["lines"] = [{"words": "We're here", "beats": [0, 1], "len": 4}]
        texts, times = read_subtitle(T.subtitle_text(song))
        self.assertEqual(texts, ["We're here"])
        self.assertEqual(len(times[0].split(" ")), 3)
        song["lines"] = []
        self.assertEqual(read_subtitle(T.subtitle_text(song)), ([], []))

    def test_videos_are_av1_webm_with_opus_sound_songs_at_1080p(self):
        files = [(path("Video/Intro", ".webm"), 720), (path("Video/Reward", ".webm"), 720),
                 (path("Video/ActionSongs/0", ".webm"), 1080),
                 (path("Video/StorySongs/%d" % (len(MAN["songs"]["story"]) - 1), ".webm"), 1080)]
        for u in MAN["units"]:
            d = path("Flashcards/%d/videos" % u["unit"])
            files.append((os.path.join(d, sorted(os.listdir(d))[0]), 720))
        for f, height in files:
            with self.subTest(video=os.path.relpath(f, CONTENT)):
                info = probe(f)
                v = [s for s in info["streams"] if s["codec_type"] == "video"][0]
                a = [s for s in info["streams"] if s["codec_type"] == "audio"]
                self.assertEqual((v["codec_name"], v["width"], v["height"], v["pix_fmt"]),
                                 ("av1", height * 16 // 9, height, "yuv420p"))
                self.assertEqual(a[0]["codec_name"], "opus")
                self.assertEqual(info["format"]["format_name"], "matroska,webm")
                self.assertGreater(float(info["format"]["duration"]), 2.0)

    def test_every_video_has_a_still_of_its_first_picture_and_every_still_a_video(self):
        import video_stills
        videos, stills = set(), set()
        for dirpath, dirnames, files in os.walk(CONTENT):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            for fn in files:
                rel = os.path.relpath(os.path.join(dirpath, fn), CONTENT)
                if fn.endswith(".webm"):
                    videos.add(rel)
                elif fn.endswith(".still"):
                    stills.add(rel)
        self.assertGreater(len(videos), 20)
        self.assertEqual(sorted(stills), sorted(video_stills.still_rel(v) for v in videos))
        for rel in sorted(videos)[::7] + ["Video/Intro.webm"]:
            with self.subTest(video=rel):
                with open(path(video_stills.still_rel(rel)), "rb") as f:
                    magic, w, h, size, print_ = video_stills.HEADER.unpack(f.read(video_stills.HEADER.size))
                v = [s for s in probe(path(rel))["streams"] if s["codec_type"] == "video"][0]
                self.assertEqual((magic, w, h, size, print_), (video_stills.MAGIC, v["width"], v["height"],
                                                               os.path.getsize(path(rel)),
                                                               video_stills.fingerprint(path(rel))))

    def test_song_videos_light_each_word_as_it_is_sung(self):
        # the row of beat dots: the word being sung has the big blue dot
        import video as V

        def blue(px):
            return px[0] < 90 and px[2] > 160

        for folder, group, i in (("ActionSongs", "action", 0), ("StorySongs", "story", len(MAN["songs"]["story"]) - 1)):
            song = MAN["songs"][group][i]
            with self.subTest(song=song["title"]):
                f = path("Video/%s/%d" % (folder, i), ".webm")
                r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "stream=r_frame_rate", "-of", "csv=p=0", f], stdout=subprocess.PIPE, check=True)
                num, den = r.stdout.decode().strip().split("/")
                fps = float(num) / float(den)
                r = subprocess.run(["ffmpeg", "-v", "error", "-i", f, "-vf", "crop=%d:2:0:%d" % (V.SONG_W, V.BEAT_DOTS_Y - 1),
                                    "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE, check=True)
                rows = np.frombuffer(r.stdout, dtype=np.uint8).reshape(-1, 2, V.SONG_W, 3)[:, 1]

                def shown(t):  # the frame on screen at time t
                    return rows[int(t * fps)]
                checked = 0
                for line in M.song_timing(song)[0]:
                    n, times = len(line["words"]), line["times"]
                    for k, at in enumerate(times):
                        x = int((640 + (k - (n - 1) / 2) * 70) * V.K)
                        if k + 1 == n or times[k + 1] - at > 2 / fps:
                            self.assertTrue(blue(shown(at + 0.55 / fps)[x]), (line["words"][k], at))
                        if k > 0 and at - 1.55 / fps > times[0]:
                            self.assertFalse(blue(shown(at - 1.55 / fps)[x]), (line["words"][k], at))
                        checked += 1
                self.assertGreater(checked, 20)

    def test_speech_is_trimmed_and_audible(self):
        for w in M.all_words(MAN)[::5]:
            with self.subTest(word=w["id"]):
                s = decode_mono(path("Speech/" + w["id"], ".ogg"))
                self.assertLess(len(s) / 22050, 2.5)
                loud = np.nonzero(np.abs(s) > 0.05)[0]
                self.assertLess(loud[0] / 22050, 0.12, "leading silence")
                self.assertLess((len(s) - loud[-1]) / 22050, 0.2, "trailing silence")

    def test_words_share_one_loudness_and_effects_sit_below_them(self):
        import sound
        import concurrent.futures
        ids = [w["id"] for w in M.all_words(MAN)]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            words = dict(zip(ids, pool.map(lambda wid: sound.loudness(path("Speech/" + wid, ".ogg")), ids)))
        for wid, lufs in words.items():
            self.assertAlmostEqual(lufs, sound.WORD_LUFS, delta=0.75, msg=wid)
        for name in ("Correct", "Wrong", "Applause"):
            self.assertLess(sound.loudness(path("Sounds/" + name, ".ogg")), min(words.values()) - 2, name)

    def test_spoken_lines_are_trimmed_and_no_louder_than_the_words(self):
        import guide
        import sound
        for rel in guide.lines(len(MAN["units"])):
            with self.subTest(line=rel):
                lufs = sound.loudness(path(rel, ".ogg"))
                self.assertLess(lufs, sound.WORD_LUFS - 0.25)
                self.assertGreater(lufs, sound.WORD_LUFS - 3)
                s = decode_mono(path(rel, ".ogg"))
                loud = np.nonzero(np.abs(s) > 0.05)[0]
                self.assertLess(loud[0] / 22050, 0.12, "leading silence")
                self.assertLess((len(s) - loud[-1]) / 22050, 0.2, "trailing silence")
                self.assertLess(len(s) / 22050, 4, "short")

    def test_words_are_heard_by_a_recogniser(self):
        import report
        heard = report.recognise(CONTENT, M.all_words(MAN))
        right = sum(1 for say, got in heard if say == got)
        print("recogniser: %d/%d words heard right" % (right, len(heard)))
        self.assertGreaterEqual(right, 60, [h for h in heard if h[0] != h[1]])

    def test_songs_are_sung_on_their_notes_with_every_unit_word_twice(self):
        import report
        checks = {c["song"]: c for c in report.song_checks(CONTENT)}
        units = {u["unit"]: u["words"] for u in MAN["units"]}
        for group in ("action", "story"):
            self.assertEqual(sorted(s["unit"] for s in MAN["songs"][group]), list(range(1, M.UNITS + 1)), group)
            for song in MAN["songs"][group]:
                with self.subTest(song=song["title"]):
                    self.assertTrue(all(n >= 2 for n in report.coverage(song, units[song["unit"]]).values()))
                    sung = checks[song["title"]]["words"]
                    self.assertEqual(len(sung), sum(len(line["words"].split(" ")) for line in song["lines"]))
                    # every note of a word within half a semitone, on the voice and in the finished mix
                    for key in ("error", "mixError"):
                        off = [w for w in sung if w[key] is None or abs(w[key]) > 0.5]
                        self.assertLessEqual(len(off), 0.05 * len(sung), (key, off))
                    self.assertLessEqual(max(w["speedup"] for w in sung), singing.MAX_SPEEDUP)

    def test_sung_unit_words_are_heard_in_the_finished_mix(self):
        import report
        heard = report.recognise_in_songs(CONTENT, MAN)
        right = sum(1 for _, say, got in heard if say == got)
        print("recogniser in the songs: %d/%d sung unit words heard right" % (right, len(heard)))
        self.assertGreater(len(heard), 16 * 16)
        self.assertGreaterEqual(right, 0.75 * len(heard), [h for h in heard if h[1] != h[2]])

    def test_flash_card_videos_never_hold_still_for_half_a_second(self):
        import report
        stills = report.still_stretches(CONTENT)
        self.assertEqual(len(stills), sum(len(u["words"]) for u in MAN["units"]))
        self.assertLess(stills[0][1], report.STILL, stills[:5])

    def test_every_word_song_and_video_plays_at_one_loudness_under_the_peak_limit(self):
        import report
        levels = report.clip_levels(CONTENT)
        self.assertEqual(sorted(levels), ["flash-card videos", "intro and reward", "songs", "words"])
        self.assertEqual(levels["songs"]["clips"], len(MAN["songs"]["action"]) + len(MAN["songs"]["story"]))
        for kind, lv in levels.items():
            self.assertEqual(lv["off"], [], kind)

    def test_flash_card_videos_say_their_word_twice(self):
        for u in MAN["units"][::3]:
            d = path("Flashcards/%d/videos" % u["unit"])
            for name in sorted(os.listdir(d))[::3]:
                with self.subTest(video=name):
                    seconds = float(probe(os.path.join(d, name))["format"]["duration"])
                    self.assertGreaterEqual(seconds, 6.0)
                    self.assertLessEqual(seconds, 8.05)
                    s = decode_mono(os.path.join(d, name))
                    frames = np.abs(s[: len(s) // 441 * 441]).reshape(-1, 441).max(axis=1) > 0.02
                    starts = np.flatnonzero(frames[1:] & ~frames[:-1]) + 1
                    # runs of sound separated by at least half a second of quiet: the two sayings
                    runs = [st for i, st in enumerate(starts) if i == 0 or not frames[st - 25:st].any()]
                    self.assertEqual(len(runs), 2, runs)
                    self.assertGreaterEqual((runs[1] - runs[0]) / 50, 1.5)

    def test_song_coverage_counts_spoken_forms(self):
        import report
        unit = [{"say": "hot dog"}, {"say": "yo-yo"}, {"say": "soup"}]
        song = {"lines": [{"words": "Hot dog, hot"}, {"words": "dog! Yo-yo soup's"}]}
        self.assertEqual(report.coverage(song, unit), {"hot dog": 2, "yo-yo": 1, "soup": 0})

    def test_music_loops_without_a_click(self):
        s = decode_mono(path("Music/Background", ".ogg"))
        steps = np.abs(np.diff(s))
        self.assertGreater(len(s) / 22050, 8)
        self.assertLess(abs(s[-1] - s[0]), np.percentile(steps, 99.9) + 1e-3)
        import sound
        for name in ("Correct", "Wrong", "Applause", "Intro"):
            self.assertGreater(sound.loudness(path("Sounds/" + name, ".ogg")), -32, name)

    def test_music_waits_for_the_home_menu(self):
        # The intro's sound is its clip and its jingle; the service that starts the music lives
        # in the home scene, so the music cannot start under the intro.
        def services(scene):
            with open(path("scenes/" + scene, ".json"), encoding="utf-8") as f:
                return [o.get("template") for o in json.load(f)["objects"]]
        self.assertNotIn("AudioManager", services("Splash"))
        self.assertIn("AudioManager", services("GameScene"))

    def test_sprites_are_transparent_rgba(self):
        samples = ["Words/Cutting", "Characters/Zebra", "UI/HomeButton", "Hub/UnitButton1Locked",
                   "PauseCharacters/ZebraStill", "Targets/BirdsSilhouette", "Concealers/Bush"]
        for rel in samples:
            with self.subTest(sprite=rel):
                with Image.open(path(rel, ".png")) as f:
                    im = f.convert("RGBA") if f.mode == "RGBA" else f.copy()
                self.assertEqual(im.mode, "RGBA")
                self.assertEqual(im.getpixel((0, 0))[3], 0)
                self.assertGreater(im.getchannel("A").getextrema()[1], 200)
        for c, (w, h) in {"Zebra": (226, 473), "Flamingo": (255, 399), "Lion": (259, 450), "Elephant": (294, 417)}.items():
            with Image.open(path("PauseCharacters/%sStill" % c, ".png")) as im:
                self.assertAlmostEqual(im.width / im.height, w / h, places=2)

    def test_scenes_reference_existing_resources(self):
        scenes = sorted(f for f in os.listdir(path("scenes")) if f.endswith(".json"))
        for name, *_ in M.all_game_scenes(MAN):
            self.assertIn(name + ".json", scenes)
        exts = (".png", ".ogg", ".wav", ".opus", ".webm", ".txt", ".json")

        def resources(value):
            # resource paths hold a folder ("Words/Kite"); object references start with "@"
            if isinstance(value, str):
                return [value] if "/" in value and not value.startswith("@") else []
            if isinstance(value, list):
                return [r for v in value for r in resources(v)]
            return []

        def walk(obj, found, game):
            if "template" in obj:
                self.assertTrue(os.path.isfile(path("templates/" + obj["template"], ".json")), obj["template"])
            for comp in obj.get("components", []):
                for key, value in comp.items():
                    # a game scene's fields name whole resources (its cards' pictures, its words)
                    if key in ("sprite", "clip") or (game and key not in ("type", "text")):
                        found.extend(resources(value))
            for key, value in obj.get("set", {}).items():
                if key.endswith((".sprite", ".clip")):
                    found.extend(resources(value))
            for child in obj.get("children", []):
                walk(child, found, game)
        for f in scenes:
            with self.subTest(scene=f):
                with open(path("scenes/" + f[:-5], ".json"), encoding="utf-8") as fh:
                    doc = json.load(fh)
                found = []
                names = []
                for obj in doc["objects"]:
                    walk(obj, found, f[:-5] in self.index["games"])
                    names.append(obj["name"])
                for res in found:
                    self.assertTrue(any(os.path.isfile(path(res, e)) for e in exts), res)
                if f[:-5] in self.index["games"]:
                    # a game's buttons come with the shared frame, or (a game still to be built) its own canvas
                    frame = [o for o in doc["objects"] if o.get("template") == "GameFrameUi"]
                    if not frame:
                        canvas = [o for o in doc["objects"] if o["name"] == "Canvas"][0]
                        self.assertIn({"type": "Canvas"}, canvas["components"])
                        self.assertIn("HomeButton", [c["name"] for c in canvas["children"]])
                    words = [w for w in self.index["games"][f[:-5]]["words"]]
                    for w in words:
                        self.assertIn("Words/" + w, found)

    def test_app_settings_and_index(self):
        with open(path("app.json")) as f:
            self.assertEqual(json.load(f), {"aboutHost": MAN["aboutHost"]})
        for rel in self.index["files"]:
            self.assertTrue(os.path.isfile(path(rel)), rel)
        self.assertEqual(len(self.index["units"]), M.UNITS)


def on_white(rel):
    with Image.open(path(rel, ".png")) as f:
        im = f.convert("RGBA")
    bg = Image.new("RGBA", im.size, (255, 255, 255, 255))
    bg.alpha_composite(im)
    return bg.convert("L"), im.getchannel("A")


def phash(gray):
    """A 63-bit perceptual hash: signs of the low DCT frequencies against their median."""
    a = np.asarray(gray.resize((32, 32), Image.LANCZOS), dtype=np.float64)
    k = np.arange(32)
    c = np.cos(np.pi * (2 * k[None, :] + 1) * k[:, None] / 64)
    low = (c @ a @ c.T)[:8, :8].flatten()[1:]
    return low > np.median(low)


def glyphs(word):
    """The emoji a word's picture is drawn from, each with its share of the picture's size."""
    a = word["art"]
    if "layers" in a:
        return {layer["emoji"]: layer.get("size", 40) / 100 for layer in a["layers"] if "emoji" in layer}
    if a.get("layout", "single") == "single" and a.get("emoji") and not a.get("draw"):
        return {a["emoji"][0]: 0.8}
    return {ch: 0.6 for ch in a.get("emoji", [])}


# What a glyph's own drawing shows besides itself: the island is a palm tree on sand.
GLYPH_SHOWS = {"🏝": {"🌴"}, "🏖": {"⛱"}, "🛀": {"🫧"}}
# Drawn marks that show how something moves or where it stands, not a thing of their own.
MARKS = {"shadow", "motion", "hoparc", "ground"}


def things(word):
    """Every glyph and drawn prop a word's picture shows, the glyphs' own parts included."""
    a = word["art"]
    found = set()
    if "layers" in a:
        for layer in a["layers"]:
            if "emoji" in layer:
                found |= {layer["emoji"]} | GLYPH_SHOWS.get(layer["emoji"], set())
            if "shape" in layer and layer["shape"] not in MARKS:
                found.add("shape " + layer["shape"])
    else:
        for ch in a.get("emoji", []):
            found |= {ch} | GLYPH_SHOWS.get(ch, set())
        if a.get("draw"):
            found.add("drawn " + a["draw"])
    return found


class PictureChecks(unittest.TestCase):
    """A game is only fair when its pictures can be told apart and nothing behind them gives the
    answer away."""
    MIN_HASH_DISTANCE = 10  # of 63 bits; copies and near copies of one picture stay under 6
    MAX_OUTLINE_OVERLAP = 0.9  # drop targets are outlines: two squares overlap 1.0

    def game_pictures(self):
        words = {w["id"]: w for w in M.all_words(MAN)}
        for name, unit, char, kind in M.all_game_scenes(MAN):
            yield name, [words[w] for w in M.game_words(MAN, name)["pictures"]]

    def test_pictures_of_one_game_differ(self):
        if not CONTENT:
            self.skipTest("needs TOVIK_CONTENT")
        cache = {}
        for name, words in self.game_pictures():
            for a, b in itertools.combinations(words, 2):
                for w in (a, b):
                    if w["id"] not in cache:
                        gray, alpha = on_white("Words/" + w["id"])
                        cache[w["id"]] = (phash(gray), np.asarray(alpha.resize((64, 64))) > 128)
                (ha, ma), (hb, mb) = cache[a["id"]], cache[b["id"]]
                with self.subTest(scene=name, pair=(a["id"], b["id"])):
                    self.assertGreaterEqual(int((ha != hb).sum()), self.MIN_HASH_DISTANCE)
                    self.assertLess((ma & mb).sum() / max(1, (ma | mb).sum()), self.MAX_OUTLINE_OVERLAP)

    def test_a_glyph_is_the_subject_of_at_most_one_picture_per_game(self):
        # Cutting drawn as the Scissors glyph over paper reads as "scissors": a glyph shared by two
        # pictures of one game may be large in one of them only.
        for name, words in self.game_pictures():
            for a, b in itertools.combinations(words, 2):
                ga, gb = glyphs(a), glyphs(b)
                for ch in set(ga) & set(gb):
                    with self.subTest(scene=name, pair=(a["id"], b["id"]), glyph=ch):
                        self.assertLess(min(ga[ch], gb[ch]), 0.35)

    def test_no_picture_of_a_game_shows_another_word_of_it(self):
        # Painting with the Brush glyph in the child's hand answers "brush" in a game that asks for
        # it: no glyph or drawn prop of one picture of a game appears in another.
        for name, words in self.game_pictures():
            for a, b in itertools.combinations(words, 2):
                with self.subTest(scene=name, pair=(a["id"], b["id"])):
                    self.assertEqual(things(a) & things(b), set())

    def test_a_hide_and_seek_cover_looks_like_no_word_of_its_unit(self):
        if not CONTENT:
            self.skipTest("needs TOVIK_CONTENT")
        for name, unit, char, kind in M.all_game_scenes(MAN):
            if kind != "HideAndSeek":
                continue
            cover = MAN["games"][name]["concealer"]
            hc = phash(on_white("Concealers/" + cover)[0])
            for w in next(u for u in MAN["units"] if u["unit"] == unit)["words"]:
                with self.subTest(scene=name, cover=cover, word=w["id"]):
                    self.assertGreaterEqual(int((hc != phash(on_white("Words/" + w["id"])[0])).sum()),
                                            self.MIN_HASH_DISTANCE)

    def test_a_drawn_child_is_someone_else_in_each_picture_of_a_game(self):
        # The same boy cutting and painting reads as one picture twice: each drawn child of a game
        # has a look (skin, hair, girl or boy) and a pose of its own.
        import figures

        def children(word):
            return [layer for layer in word["art"].get("layers", []) if "child" in layer and layer.get("part") != "head"]
        for name, words in self.game_pictures():
            for a, b in itertools.combinations(words, 2):
                for ca, cb in itertools.product(children(a), children(b)):
                    looks = [(c.get("skin", "yellow"), c.get("hair", figures.HAIR), bool(c.get("girl"))) for c in (ca, cb)]
                    with self.subTest(scene=name, pair=(a["id"], b["id"])):
                        self.assertNotEqual(looks[0], looks[1], "the same child")
                        self.assertNotEqual(ca["child"], cb["child"], "the same pose")

    def test_hidden_pictures_are_solid_where_a_finger_lands(self):
        # A found picture takes taps on its outline: a picture open at its middle (the island's sky
        # between palm and sand) lets a tap at its centre miss.
        if not CONTENT:
            self.skipTest("needs TOVIK_CONTENT")
        for name, words in self.game_pictures():
            if not name.endswith("HideAndSeek"):
                continue
            for w in words:
                with Image.open(path("Words/" + w["id"], ".png")) as f:
                    a = np.asarray(f.convert("RGBA").getchannel("A"))
                h, wd = a.shape
                middle = a[h * 7 // 16:h * 9 // 16, wd * 7 // 16:wd * 9 // 16]
                with self.subTest(scene=name, word=w["id"]):
                    self.assertGreaterEqual((middle >= 128).mean(), 0.5)

    def test_backgrounds_show_no_word_of_their_unit(self):
        import scenery as S
        for u in MAN["units"]:
            scenery = S.SCENERY[u["scenery"]]
            shown = {p[0] for p in scenery["near"] + scenery["far"]}
            for w in u["words"]:
                subjects = {ch for ch, share in glyphs(w).items() if share >= 0.35}
                with self.subTest(unit=u["unit"], word=w["id"]):
                    self.assertFalse(shown & subjects, "the background shows the picture of %s" % w["id"])

    def test_a_unit_badge_shows_no_word_of_another_unit(self):
        # The cartwheel on the actions unit's button is the acrobat of the circus unit.
        for u in MAN["units"]:
            for other in MAN["units"]:
                if other is u:
                    continue
                for w in other["words"]:
                    with self.subTest(unit=u["unit"], word=w["id"]):
                        self.assertLess(glyphs(w).get(u["badge"], 0), 0.35)

    def test_backgrounds_keep_out_of_the_game_rows(self):
        # A window behind the ball or a kite over a shelf of books: a prop where the games put
        # their pictures reads as part of the picture in front of it.
        import scenery as S

        def meet(a, b):
            return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
        units = {u["scenery"] for u in MAN["units"]}
        for kind in sorted(S.SCENERY):
            for name, box in S.scenery_boxes(kind):
                with self.subTest(scenery=kind, thing=name):
                    if kind in units:
                        self.assertFalse(meet(box, S.GAME_AREA), "in the game area")
                    self.assertFalse(any(meet(box, b) for b in [S.TITLE_BOX] + S.TOP_BUTTONS), "on the title or a button")

    def built_objects(self, sub):
        """(file, object) of every top-level object of the built scenes or templates."""
        if not CONTENT:
            self.skipTest("needs TOVIK_CONTENT")
        for f in sorted(os.listdir(path(sub))):
            with open(os.path.join(path(sub), f), encoding="utf-8") as fh:
                d = json.load(fh)
            for obj in d.get("objects", [d.get("object")]):
                yield f, obj

    def test_flash_card_words_and_page_numbers_reach_aa_contrast(self):
        def lum(rgb):
            c = [v / 255 for v in rgb[:3]]
            c = [v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
            return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]

        def ratio(a, b):
            hi, lo = sorted((lum(a), lum(b)), reverse=True)
            return (hi + 0.05) / (lo + 0.05)
        for u in MAN["units"]:
            with self.subTest(unit=u["unit"]):
                with Image.open(path("Flashcards/grid/Unit%d" % u["unit"], ".png")) as im:
                    a = np.asarray(im.convert("RGBA")).astype(float)
                h = a.shape[0]
                band = a[h - 130:h - 70, 60:-60]
                opaque = band[band[:, :, 3] > 250][:, :3]
                dark = opaque[np.argsort(opaque.sum(1))[:len(opaque) // 10]].mean(0)  # the words
                card = np.median(a[h - 100, 36:50, :3], axis=0)  # the card's fill beside them
                self.assertGreaterEqual(ratio(dark, card), 4.5)
        with open(path("templates/PageNumber", ".json"), encoding="utf-8") as fh:
            plate = json.load(fh)["object"]["components"][0]
        with Image.open(path(plate["sprite"], ".png")) as im:
            px = np.asarray(im.convert("RGBA")).astype(float)
        middle = px[px.shape[0] // 2, px.shape[1] // 2, :3] * np.array(plate["color"][:3])
        for number in ((0x89, 0xC3, 0xE9), (255, 255, 255)):  # out of view, in view
            self.assertGreaterEqual(ratio(number, middle), 4.5, number)

    def test_settings_switches_have_their_own_pictures(self):
        # Off drawn as the close cross reads as "close": no other button may look like a switch.
        panel = dict(self.built_objects("templates"))["SettingsPanel.json"]
        script = [c for c in panel["components"] if c["type"] == "SettingsScript"][0]
        others = set()
        stack = [o for sub in ("scenes", "templates") for _, o in self.built_objects(sub)]
        while stack:
            obj = stack.pop()
            stack.extend(obj.get("children", []))
            comps = obj.get("components", [])
            if any(c["type"] == "Button" for c in comps) and not obj.get("name", "").endswith("Toggle"):
                others.update(c.get("sprite") for c in comps if c["type"] == "Image")
        self.assertNotEqual(script["On"], script["Off"])
        self.assertFalse({script["On"], script["Off"]} & others, "a switch looks like another button")

    def test_stretched_backgrounds_cover_a_16_9_screen(self):
        # At 16:9 the stretch is 1.7778 / 1.78: a 1920-wide background leaves black columns.
        for f, top in self.built_objects("scenes"):
            stack = [top]
            while stack:
                obj = stack.pop()
                stack.extend(obj.get("children", []))
                for c in obj.get("components", []):
                    if c["type"] == "AspectRatioCalculator" and obj.get("rect", {}).get("size"):
                        w, h = obj["rect"]["size"]
                        with self.subTest(scene=f, obj=obj["name"]):
                            self.assertGreaterEqual(w * (1920 / 1080) / c.get("Scale", 1.78), 1920)
                            self.assertGreaterEqual(h, 1080)

    def test_shadows_fade_inside_the_picture(self):
        # A shadow cut by the picture's edge shows as a grey square corner around a round button.
        if not CONTENT:
            self.skipTest("needs TOVIK_CONTENT")
        rels = ["Menu/" + f[:-4] for f in sorted(os.listdir(path("Menu")))]
        rels += ["UI/Panel", "UI/PanelSmall", "UI/SwitchOn", "UI/SwitchOff", "UI/HomeButton", "UI/CloseButton",
                 "Flashcards/1/images/01_Cutting", "Hub/UnitButton1Open"]
        for rel in rels:
            with self.subTest(picture=rel):
                a = np.asarray(on_white(rel)[1])
                edge = np.concatenate([a[0], a[-1], a[:, 0], a[:, -1]])
                self.assertLess(int(edge.max()), 16)

    def test_written_forms_follow_speech(self):
        words = {w["id"]: w for w in M.all_words(MAN)}
        for wid, text in (("Hotdog", "hot dog"), ("Applepie", "apple pie"), ("Yoyo", "yo-yo"), ("Cutting", "cutting")):
            self.assertEqual(M.written(words[wid]), text)

    def test_icons_paint_as_librsvg_shows_them(self):
        # The buttons paint their icons from the SVG files themselves: what a reader or an SVG
        # editor sees in a file is what the button shows.
        import art
        import svg
        for rel in svg.icon_files():
            name = os.path.basename(rel)[:-4]
            with self.subTest(icon=name):
                c = art.Canvas(200, 200)
                svg.paint_icon(c, name, 200, (255, 255, 255, 255))
                painted = np.asarray(c.done().getchannel("A"), dtype=float)
                with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
                    doc = f.read().replace("<svg ", '<svg width="200" height="200" ', 1)
                shown = np.asarray(svg.render(doc).getchannel("A"), dtype=float)
                self.assertLess(np.abs(painted - shown).mean(), 3)
                self.assertLess((np.abs(painted - shown) > 128).mean(), 0.001)

    def test_every_emoji_named_has_a_vendored_svg(self):
        import svg
        missing = sorted(ch for ch in svg.emoji_in_sources() if not os.path.exists(svg.emoji_file(ch)))
        self.assertEqual(missing, [], "run tools/content/fetch_emoji.py")


class BuildPlanChecks(unittest.TestCase):
    def test_the_build_modules_import_each_other_in_one_direction(self):
        import ast
        here = os.path.join(ROOT, "tools", "content")
        mods = {f[:-3] for f in os.listdir(here) if f.endswith(".py")}
        uses = {}
        for mod in mods:
            with open(os.path.join(here, mod + ".py"), encoding="utf-8") as f:
                tree = ast.parse(f.read())
            names = {a.name for n in ast.walk(tree) if isinstance(n, ast.Import) for a in n.names}
            names |= {n.module for n in ast.walk(tree) if isinstance(n, ast.ImportFrom)}
            uses[mod] = names & mods

        def loop_from(mod, path):
            for used in sorted(uses[mod]):
                if used in path:
                    return path[path.index(used):] + [used]
                found = loop_from(used, path + [used])
                if found:
                    return found
            return None
        for mod in sorted(mods):
            self.assertIsNone(loop_from(mod, [mod]), "an import loop")

    def test_videos_list_the_emoji_they_draw_as_inputs(self):
        import plan
        import svg
        import video
        with open(video.__file__, encoding="utf-8") as f:
            named = set(svg._EMOJI_RE.findall(f.read()))
        # an emoji drawn from outside the table would not be an input of its video
        self.assertEqual(named, {ch for chars in video.EMOJI.values() for ch in chars})
        kinds = {"video.song_job": "song", "video.intro_job": "intro", "video.reward_job": "reward"}
        tasks = [t for t in plan.make_plan(MAN, ROOT) if t.fn in kinds]
        self.assertEqual(len(tasks), len(MAN["songs"]["action"]) + len(MAN["songs"]["story"]) + 2)
        for t in tasks:
            for ch in video.EMOJI[kinds[t.fn]]:
                self.assertIn(os.path.relpath(svg.emoji_file(ch), ROOT), t.deps, t.name)


class SceneTemplateChecks(unittest.TestCase):
    def test_unit_loops_lay_out_each_unit_then_the_slot_after(self):
        import text as T
        template = {"objects": [
            {"name": "Cam", "components": [{"type": "Hub", "buttons": [{"forEachUnit": "B${unit}", "then": "R${unit}"}]}]},
            {"name": "Row", "children": [{"layout": {"columns": 2, "step": [10, 20], "origin": [0, 5]},
                                          "forEachUnit": {"name": "U${unit}", "pos": ["${x}", "${y}"], "components": [
                                              {"firstOnly": {"type": "Focus"}}, {"type": "Button", "arg": "${index}"}]},
                                          "then": {"name": "Reward${unit}"}}]}]}
        doc = json.loads(T.expand_scene(template, {"_units": [1, 2]}, "t.json"))
        self.assertEqual(doc["objects"][0]["components"][0]["buttons"], ["B1", "B2", "R3"])
        row = doc["objects"][1]["children"]
        self.assertEqual([(o["name"], o.get("pos")) for o in row], [("U1", [-5, 5]), ("U2", [5, 5]), ("Reward3", None)])
        self.assertEqual([[c["type"] for c in o["components"]] for o in row[:2]], [["Focus", "Button"], ["Button"]])
        self.assertEqual(row[1]["components"][0]["arg"], 1)
        for bad, message in (({"objects": [{"name": "A", "components": [{"firstOnly": {}}]}]}, "firstOnly"),
                             ({"objects": [{"name": "${unit}"}]}, "unknown placeholder ${unit}")):
            with self.subTest(message=message), self.assertRaises(ValueError) as cm:
                T.expand_scene(bad, {"_units": [1]}, "t.json")
            self.assertIn(message, str(cm.exception))

    def test_the_subtitle_bar_leaves_the_song_videos_beat_dots_in_sight(self):
        import video as V
        with open(os.path.join(ROOT, "content", "templates", "VideoLetterBox.json"), encoding="utf-8") as fh:
            box = json.load(fh)["object"]
        video = [c for c in box["children"] if c["name"] == "Video"][0]
        bar = [c for c in video["children"] if c["name"] == "Subtitles"][0]["rect"]
        # the bar sits in the video's box, which a song video fills pixel for pixel, so the screen's shape changes nothing
        self.assertEqual(video["rect"]["size"], [V.SONG_W, V.SONG_H])
        self.assertEqual((bar["anchorMin"], bar["pivot"]), ([0.5, 0], [0.5, 0]), "measured from the bottom")
        bar_top_from_top = V.SONG_H - (bar["pos"][1] + bar["size"][1])
        self.assertLess(V.BEAT_DOTS_Y + V.BEAT_DOT_REACH, bar_top_from_top)

    def test_dense_pictures_are_their_ordinary_pictures_at_twice_the_pixels(self):
        import picture_jobs
        with open(os.path.join(ROOT, "src", "platform", "resources", "resources.h"), encoding="utf-8") as fh:
            self.assertIn('kDenseFolder = "%s"' % picture_jobs.DENSE, fh.read(), "the app looks where the build writes")
        dense_root = path(picture_jobs.DENSE)
        found = set()
        for dirpath, _, files in os.walk(dense_root):
            for fn in files:
                rel = os.path.relpath(os.path.join(dirpath, fn), dense_root)
                found.add(rel)
                with self.subTest(picture=rel):
                    self.assertTrue(fn.endswith(".png"), "only pictures have a dense set")
                    ordinary = path(rel)
                    self.assertTrue(os.path.isfile(ordinary), "a dense picture with no ordinary one")
                    with Image.open(ordinary) as a, Image.open(os.path.join(dirpath, fn)) as b:
                        self.assertEqual(b.size, (a.width * picture_jobs.DENSE_SCALE, a.height * picture_jobs.DENSE_SCALE))
        for w in M.all_words(MAN):
            self.assertIn("Words/%s.png" % w["id"], found)
            self.assertIn("Targets/%sPlaced.png" % w["id"], found)
        self.assertTrue({"Characters/%s.png" % c for c in M.CHARACTERS} <= found)

    def test_scene_sources_keep_numbers_with_their_fields(self):
        # A scene written out one number a line (1,968 lines for the hub) hides its objects.
        for sub in ("scenes", "templates", "scene_kinds"):
            for f in sorted(os.listdir(os.path.join(ROOT, "content", sub))):
                with open(os.path.join(ROOT, "content", sub, f), encoding="utf-8") as fh:
                    lone = [n for n, line in enumerate(fh, 1) if re.fullmatch(r"\s*-?[0-9.]+,?\s*", line)]
                with self.subTest(file="%s/%s" % (sub, f)):
                    self.assertEqual(lone, [], "lines holding only a number (tools/content/text.py scene_text lays "
                                               "a scene out one object or component a line)")

    def test_scene_files_hold_one_object_or_component_a_line(self):
        import text as T
        doc = {"objects": [{"name": "A", "position": [0, 1.5, -10], "components": [{"type": "C", "size": [1, 2]}, {"type": "D"}],
                            "children": [{"name": "B", "components": [{"type": "E", "list": [[1], {"k": "v"}]}]}]}]}
        text = T.scene_text(doc)
        self.assertEqual(json.loads(text), doc)
        self.assertEqual(text.splitlines(), [
            '{', '  "objects": [',
            '    {"name": "A", "position": [0, 1.5, -10], "components": [',
            '      {"type": "C", "size": [1, 2]},', '      {"type": "D"}], "children": [',
            '      {"name": "B", "components": [', '        {"type": "E", "list": [[1], {"k": "v"}]}]}]}',
            '  ]', '}'])


class MotionChecks(unittest.TestCase):
    def test_every_motion_the_manifest_may_name_is_drawn(self):
        # pose() turns a picture it has no motion for: a name listed but not drawn would turn.
        import video
        times = [0.8 + k * 0.37 for k in range(20)]
        turn = [video.pose("turn", t) for t in times]
        for motion in M.MOTIONS:
            if motion != "turn":
                with self.subTest(motion=motion):
                    self.assertNotEqual([video.pose(motion, t) for t in times], turn)

    def test_every_drawn_child_acts_its_word_out(self):
        # a child drawn in a pose no swing is written for would stand still in its clip
        import figures
        for w in M.all_words(MAN):
            layers = w["art"].get("layers", [])
            if any("child" in layer and layer.get("part") != "head" for layer in layers):
                with self.subTest(word=w["id"]):
                    self.assertNotEqual(figures.acting_layers(layers, 0.5), layers)


def leaping(song):
    """Every other note of the song a fifth up, rhythm kept."""
    import re
    flip = itertools.cycle(["C4", "G4"])
    for line in song["lines"]:
        line["notes"] = re.sub(r"[A-G][#b]?[0-9]", lambda _: next(flip), line["notes"])


class ManifestChecks(unittest.TestCase):
    def broken(self, change):
        m = copy.deepcopy(MAN)
        change(m)
        with self.assertRaises(M.ManifestError) as cm:
            M.check(m, "manifest.json")
        return str(cm.exception)

    def test_bad_edits_fail_with_a_message_naming_the_place(self):
        cases = [
            (lambda m: m["games"].pop("Unit3Game3LionHideAndSeek"), "unit 3 has no game 3"),
            (lambda m: m["games"]["Unit2Game3LionMultipleTap"]["prompts"].append("Climb"), "prompts Climb"),
            (lambda m: m["games"]["Unit7Game2FlamingoDragAndDrop"]["pictures"].remove("Applepie"), "object Applepie"),
            (lambda m: m["games"]["Unit3Game3LionHideAndSeek"].pop("concealer"), "needs a 'concealer'"),
            (lambda m: m["games"]["Unit2Game1ZebraPelmanism"].append("Swim"), "exactly 4 words"),
            (lambda m: m["games"].__setitem__("Unit2Game1LionSingleTap", m["games"]["Unit2Game4ElephantSingleTap"]),
             "game 1 of a unit"),
            (lambda m: m["games"].__setitem__("Unit2Game1ZebraSingleTap", m["games"]["Unit2Game4ElephantSingleTap"]),
             "both game 1 of unit 2"),
            (lambda m: m["games"].pop("Unit5Game4ElephantSingleTap"), "unit 5 has no game 4"),
            (lambda m: m["characters"]["Lion"].pop("pauseSize"), "Lion needs a 'pauseSize'"),
            (lambda m: m["units"][2]["words"][1].__setitem__("motion", "fyl"), "Kite: no motion 'fyl'"),
            (lambda m: m["units"][5].__setitem__("motion", "crawl"), "unit 6: no motion 'crawl'"),
            (lambda m: m["units"][1]["words"][1]["lyrics"].append("Bunnies"), "lyric word 'Bunnies'"),
            (lambda m: m["songs"]["story"][0]["lines"][0]["beats"].pop(), "beats"),
            (lambda m: m["units"][2]["words"].__delitem__(slice(0, 4)), "at least 6"),
            (lambda m: m.__setitem__("aboutHost", "https://tovik.app/x"), "aboutHost"),
            (lambda m: m["games"]["Unit1Game1ZebraPelmanism"].__setitem__(0, "Swim"), "memory word Swim"),
            (lambda m: m["units"][1]["words"][7]["art"]["layers"][1].__setitem__("child", "fly"), "no pose 'fly'"),
            (lambda m: m["units"][1]["words"][7]["art"]["layers"][1].__setitem__("skin", "green"), "no skin 'green'"),
            (lambda m: m["units"][1]["words"][7]["art"]["layers"][0].__setitem__("emoji", "⚽"), "exactly one of"),
            (lambda m: m["units"][4]["words"][0]["art"]["layers"].append({"shape": "moon"}), "no shape 'moon'"),
            (lambda m: m["songs"]["action"][0]["lines"][0].__setitem__("notes", "C6 C6 C6 C6 C6"), "outside a child's range"),
            (lambda m: leaping(m["songs"]["story"][2]), "leap a fifth or more"),
            (lambda m: m["songs"]["action"][1]["lines"][0].__setitem__("notes", "F#4 G4 A4:6"), "6 words but notes for 3"),
        ]
        for change, expected in cases:
            with self.subTest(expected=expected):
                self.assertIn(expected, self.broken(change))


if __name__ == "__main__":
    unittest.main(verbosity=1)
