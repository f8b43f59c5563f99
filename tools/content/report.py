#!/usr/bin/python3
"""Content report: the figures a parent or teacher would measure, printed at the end of the build.

Usage: /usr/bin/python3 tools/content/report.py --content DIR [--json FILE]

- recogniser: Debian's pocketsphinx, limited to a grammar of the manifest's spoken words, listens
  to every word clip; the score is how many it hears as the word they are meant to be;
- loudness: integrated loudness (EBU R128) of every word clip and every effect, and loudness and
  true peak of every word clip, song and video against the target (-20 LUFS within 1 LU, -1 dBTP);
- songs: the largest pitch error of any sung word (measured by each song's build, see
  song_audio.py) on the sung voice and in the finished mix, which unit words each song sings fewer
  than twice, how many sung unit words the recogniser hears in the finished mix, and how the tunes
  move (median step, share of leaps, lowest and highest note);
- size of the tree and, from the build, the time it took (wall clock, and CPU of its tasks).
"""
import argparse
import concurrent.futures
import glob
import json
import os
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import manifest as M  # noqa: E402
import sound  # noqa: E402

MODEL = "/usr/share/pocketsphinx/model/en-us"
CHECKS = ".checks"


def _lexicon(tokens):
    """Pronunciations of the grammar's tokens from the model's dictionary; a hyphenated token
    ("yo-yo") is looked up without its hyphen."""
    found = {}
    with open(os.path.join(MODEL, "cmudict-en-us.dict"), encoding="utf-8", errors="replace") as f:
        for line in f:
            key, _, phones = line.strip().partition(" ")
            found.setdefault(key, phones)
    out = {}
    for t in tokens:
        phones = found.get(t) or found.get(t.replace("-", ""))
        if not phones:
            raise RuntimeError("the recogniser's dictionary has no word %r" % t)
        out[t] = phones
    return out


class Recogniser:
    """pocketsphinx limited to a grammar of the manifest's spoken forms: it answers which of them a
    clip is (or nothing)."""

    def __init__(self, words, tmp):
        says = sorted({w["say"].lower() for w in words})
        lex = _lexicon(sorted({t for s in says for t in s.split(" ")}))
        self.dict, self.gram = os.path.join(tmp, "words.dict"), os.path.join(tmp, "words.gram")
        with open(self.dict, "w") as f:
            f.writelines("%s %s\n" % kv for kv in sorted(lex.items()))
        with open(self.gram, "w") as f:
            f.write("#JSGF V1.0;\ngrammar words;\npublic <word> = %s;\n" % " | ".join(says))

    def hear(self, wav):
        """What the recogniser hears in a 16 kHz mono WAV file."""
        r = sound.run(["pocketsphinx_continuous", "-infile", wav, "-hmm", os.path.join(MODEL, "en-us"),
                       "-jsgf", self.gram, "-dict", self.dict, "-logfn", "/dev/null"])
        return " ".join(r.stdout.decode().split())


def recognise(content, words, jobs=4):
    """[(word, heard)] for every word clip, heard by pocketsphinx with a grammar of the words."""
    with tempfile.TemporaryDirectory() as tmp:
        rec = Recogniser(words, tmp)

        def hear(w):
            wav = os.path.join(tmp, w["id"] + ".wav")
            # the recogniser's rate; a quarter second of quiet either side, as in a game between prompts
            sound.run(["sox", "-R", "-D", os.path.join(content, "Speech", w["id"] + ".ogg"),
                       "-r", "16000", "-c", "1", "-b", "16", wav, "pad", "0.25", "0.25"])
            return w["say"].lower(), rec.hear(wav)
        with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
            return list(pool.map(hear, words))


def sung_unit_words(song, unit_words):
    """[(spoken form, start, end)] of every unit word the song sings, from its subtitle times: from
    the word's time to the next word's (or the line's end)."""
    forms = [w["say"].lower().split(" ") for w in unit_words]
    out = []
    for line in M.song_timing(song)[0]:
        tokens = [_token(w) for w in line["words"]]
        ends = line["times"][1:] + [line["end"]]
        for i in range(len(tokens)):
            for f in forms:
                if tokens[i:i + len(f)] == f:
                    out.append((" ".join(f), line["times"][i], ends[i + len(f) - 1]))
    return out


def recognise_in_songs(content, m, jobs=4):
    """[(song title, word, heard)] for every unit word sung, heard in the song video's finished mix
    cut at the word's subtitle times, by the recogniser the word clips are heard by."""
    units = {u["unit"]: u["words"] for u in m["units"]}
    cuts = []
    with tempfile.TemporaryDirectory() as tmp:
        rec = Recogniser(M.all_words(m), tmp)
        for group, folder in (("action", "ActionSongs"), ("story", "StorySongs")):
            for i, song in enumerate(m["songs"][group]):
                video = [f for f in os.listdir(os.path.join(content, "Video", folder)) if f.split(".")[0] == str(i)]
                r = sound.run(["ffmpeg", "-v", "error", "-i", os.path.join(content, "Video", folder, video[0]), "-vn",
                               "-ac", "1", "-ar", "16000", "-f", "s16le", "-"])
                audio = np.frombuffer(r.stdout, dtype="<i2")
                for k, (say, t0, t1) in enumerate(sung_unit_words(song, units[song["unit"]])):
                    wav = os.path.join(tmp, "%s%d_%d.wav" % (group, i, k))
                    quiet = np.zeros(4000, dtype="<i2")
                    with wave.open(wav, "wb") as w:
                        w.setnchannels(1)
                        w.setsampwidth(2)
                        w.setframerate(16000)
                        w.writeframes(np.concatenate([quiet, audio[int(t0 * 16000):int(t1 * 16000)], quiet]).tobytes())
                    cuts.append((song["title"], say, wav))
        with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
            return list(pool.map(lambda c: (c[0], c[1], rec.hear(c[2])), cuts))


def _token(word):
    return "".join(ch for ch in word.lower() if ch.isalpha() or ch in "-'").strip("-'")


def song_words(song):
    """Lower-case lyric tokens, punctuation stripped (hyphens and apostrophes kept)."""
    return [_token(word) for line in song["lines"] for word in line["words"].split(" ")]


def coverage(song, unit_words):
    """{spoken form: times sung} of the unit's words; a two-word form counts where its words follow
    each other."""
    tokens = song_words(song)
    counts = {}
    for w in unit_words:
        parts = w["say"].lower().split(" ")
        counts[w["say"]] = sum(1 for i in range(len(tokens)) if tokens[i:i + len(parts)] == parts)
    return counts


def song_checks(content):
    found = []
    root = os.path.join(content, CHECKS, "Video")
    for dirpath, _, files in sorted(os.walk(root)):
        for fn in sorted(files):
            if fn.endswith(".json"):
                with open(os.path.join(dirpath, fn), encoding="utf-8") as f:
                    found.append(json.load(f))
    return found


def tree_size(content):
    total = 0
    for dirpath, dirnames, files in os.walk(content):
        dirnames[:] = [d for d in dirnames if not d.startswith(".")]
        total += sum(os.path.getsize(os.path.join(dirpath, f)) for f in files)
    return total


def make_report(content, m, seconds=None, jobs=4, cpu=None):
    words = M.all_words(m)
    heard = recognise(content, words, jobs)
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        levels = dict(zip([w["id"] for w in words],
                          pool.map(lambda w: sound.loudness(os.path.join(content, "Speech", w["id"] + ".ogg")), words)))
        effects = dict(zip(sound.EFFECT_LUFS, pool.map(
            lambda n: sound.loudness(os.path.join(content, "Sounds", n + ".ogg")), sound.EFFECT_LUFS)))
    units = {u["unit"]: u["words"] for u in m["units"]}
    songs = []
    for group in ("action", "story"):
        for i, s in enumerate(m["songs"][group]):
            counts = coverage(s, units[s["unit"]])
            songs.append({"group": group, "index": i, "title": s["title"], "unit": s["unit"],
                          "short": sorted(k for k, v in counts.items() if v < 2)})
    sung = song_checks(content)
    pitch = [(abs(w["error"]) if w["error"] is not None else 6.0, c["song"], w["word"]) for c in sung for w in c["words"]]
    speed = [(w["speedup"], c["song"], w["word"]) for c in sung for w in c["words"]]
    # a word the tracker found no pitch for in the mix counts as off its note
    in_mix = [(abs(w["mixError"]) if w.get("mixError") is not None else 6.0, c["song"], w["word"])
              for c in sung for w in c["words"]]
    covered = {w["say"] for s in (m["songs"]["action"] + m["songs"]["story"]) for w in units[s["unit"]]
               if coverage(s, units[s["unit"]])[w["say"]] > 0}
    word_mean = sum(levels.values()) / len(levels)
    in_songs = recognise_in_songs(content, m, jobs)
    tunes = [c["tune"] for c in sung if "tune" in c]
    return {
        "recogniser": {"score": sum(1 for say, got in heard if say == got), "of": len(heard),
                       "misheard": [[say, got] for say, got in heard if say != got]},
        "wordLoudness": {"min": min(levels.values()), "max": max(levels.values()),
                         "range": round(max(levels.values()) - min(levels.values()), 2), "mean": round(word_mean, 2)},
        "effectsBelowWords": {k: round(word_mean - v, 2) for k, v in effects.items()},
        "songs": {"action": len(m["songs"]["action"]), "story": len(m["songs"]["story"]),
                  "measured": len(sung), "largestPitchError": max(pitch) if pitch else None,
                  "largestSpeedup": max(speed) if speed else None,
                  "onNoteInMix": sum(1 for e, _, _ in in_mix if e <= 0.5), "sungWords": len(in_mix),
                  "largestMixError": max(in_mix) if in_mix else None,
                  "wordsSung": len(covered), "words": len(words),
                  "songsWithAWordSungOnce": [s for s in songs if s["short"]]},
        "heardInSongs": {"score": sum(1 for _, say, got in in_songs if say == got), "of": len(in_songs),
                         "misheard": [[t, say, got] for t, say, got in in_songs if say != got]},
        "tunes": {"largestMedianStep": max(t["medianStep"] for t in tunes), "largestLeapShare":
                  round(max(t["leapShare"] for t in tunes), 4), "lowest": min(t["lowest"] for t in tunes),
                  "highest": max(t["highest"] for t in tunes)} if tunes else None,
        "levels": clip_levels(content, jobs),
        "stillest": still_stretches(content, jobs)[:3],
        "bytes": tree_size(content),
        "seconds": seconds,
        "cpuSeconds": cpu,
    }


LOUDNESS = (sound.WORD_LUFS - 1, sound.WORD_LUFS + 1)  # every word, song and video
TRUE_PEAK = -1.0


def clip_levels(content, jobs=4):
    """Loudness and true peak of every word clip, song and video, by kind: lowest and highest
    loudness, highest true peak, and the clips outside the target."""
    kinds = {"words": sorted(glob.glob(os.path.join(content, "Speech", "*"))),
             "songs": sorted(glob.glob(os.path.join(content, "Video", "*Songs", "*"))),
             "flash-card videos": sorted(glob.glob(os.path.join(content, "Flashcards", "*", "videos", "*"))),
             "intro and reward": sorted(glob.glob(os.path.join(content, "Video", "Intro.*"))
                                        + glob.glob(os.path.join(content, "Video", "Reward.*")))}
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        measured = {k: list(zip(files, pool.map(sound.levels, files))) for k, files in kinds.items()}
    out = {}
    for kind, rows in measured.items():
        if not rows:
            continue
        out[kind] = {"clips": len(rows), "min": min(lv for _, (lv, _) in rows), "max": max(lv for _, (lv, _) in rows),
                     "truePeak": max(tp for _, (_, tp) in rows),
                     "off": [[os.path.relpath(f, content), lv, tp] for f, (lv, tp) in rows
                             if not LOUDNESS[0] <= lv <= LOUDNESS[1] or tp > TRUE_PEAK]}
    return out


STILL = 0.5  # seconds a flash-card clip may hold still


def longest_still(video, fps=25, lag=0.2, change=0.3):
    """The longest stretch of a video, in seconds, over which nothing visibly moves: no frame differs
    from the one `lag` seconds before it by a mean of `change` grey levels or more (on a 160x90 copy,
    where a picture that moves a pixel changes its edges)."""
    r = sound.run(["ffmpeg", "-v", "error", "-i", video, "-vf", "fps=%d,scale=160:90" % fps, "-f", "rawvideo",
                   "-pix_fmt", "gray", "-"])
    frames = np.frombuffer(r.stdout, dtype=np.uint8).reshape(-1, 90 * 160).astype(np.int16)
    step = max(1, round(lag * fps))
    moving = np.abs(frames[step:] - frames[:-step]).mean(axis=1) >= change
    longest = run = 0
    for m in moving:
        run = 0 if m else run + 1
        longest = max(longest, run)
    return round((longest + step) / fps, 2) if longest else 0.0


def still_stretches(content, jobs=4):
    """[(clip, seconds)] of the flash-card videos, longest still stretch first."""
    files = sorted(glob.glob(os.path.join(content, "Flashcards", "*", "videos", "*")))
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        found = list(zip(files, pool.map(longest_still, files)))
    return sorted(((os.path.relpath(f, content), s) for f, s in found), key=lambda fs: -fs[1])


def _note_name(n):
    return ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"][n % 12] + str(n // 12 - 1)


def print_report(r, out=sys.stdout):
    rec, ld, so = r["recogniser"], r["wordLoudness"], r["songs"]
    print("content report:", file=out)
    print("  recogniser (pocketsphinx, grammar of %d words): %d/%d heard right%s" % (
        rec["of"], rec["score"], rec["of"],
        "; misheard " + ", ".join("%s as %s" % (a, b or "nothing") for a, b in rec["misheard"]) if rec["misheard"] else ""),
        file=out)
    print("  word loudness: %.2f to %.2f LUFS (range %.2f LU); effects below the words: %s" % (
        ld["min"], ld["max"], ld["range"], ", ".join("%s %.1f LU" % kv for kv in r["effectsBelowWords"].items())),
        file=out)
    if so["largestPitchError"]:
        e, song, word = so["largestPitchError"]
        f, fsong, fword = so["largestSpeedup"]
        print("  songs: %d action, %d story; largest pitch error of a sung word %.3f semitones (%s in %s); "
              "largest speed-up %.2fx (%s in %s)" % (so["action"], so["story"], e, word, song, f, fword, fsong), file=out)
    if so.get("largestMixError"):
        e, song, word = so["largestMixError"]
        print("  sung words in the finished mix: %d of %d within half a semitone of their note; largest error %.2f "
              "semitones (%s in %s)" % (so["onNoteInMix"], so["sungWords"], e, word, song), file=out)
    if r.get("heardInSongs"):
        h = r["heardInSongs"]
        print("  sung unit words the recogniser hears in the finished mix (cut at their subtitle times): %d of %d "
              "(%.0f %%)" % (h["score"], h["of"], 100.0 * h["score"] / max(1, h["of"])), file=out)
    if r.get("tunes"):
        t = r["tunes"]
        print("  tunes: median step at most %g semitones, leaps of a fifth or more at most %.1f %% of steps, notes "
              "from %s to %s" % (t["largestMedianStep"], 100 * t["largestLeapShare"], _note_name(t["lowest"]),
                                  _note_name(t["highest"])), file=out)
    for kind, lv in r.get("levels", {}).items():
        print("  %s: %d at %.2f to %.2f LUFS, true peak at most %.2f dBTP%s" % (
            kind, lv["clips"], lv["min"], lv["max"], lv["truePeak"],
            "; off target (%g to %g LUFS, %g dBTP): %s" % (LOUDNESS[0], LOUDNESS[1], TRUE_PEAK, ", ".join(
                "%s %.2f/%.2f" % tuple(o) for o in lv["off"])) if lv["off"] else ""), file=out)
    if r.get("stillest"):
        print("  flash-card videos: longest still stretch %s" % ", ".join("%.2f s (%s)" % (sec, clip)
                                                                         for clip, sec in r["stillest"]), file=out)
    print("  song words: %d of %d unit words sung; songs singing a unit word fewer than twice: %s" % (
        so["wordsSung"], so["words"],
        ", ".join("%s (%s)" % (s["title"], ", ".join(s["short"])) for s in so["songsWithAWordSungOnce"]) or "none"),
        file=out)
    took = ""
    if r["seconds"]:
        took = "; build time %.1f s" % r["seconds"]
        if r.get("cpuSeconds"):
            took += " (%.1f s CPU in its tasks)" % r["cpuSeconds"]
    print("  size: %.1f MB%s" % (r["bytes"] / 1e6, took), file=out, flush=True)


def main():
    ap = argparse.ArgumentParser(description="Measure a built content tree.")
    ap.add_argument("--content", required=True)
    ap.add_argument("--json", help="also write the figures to this file")
    ap.add_argument("--jobs", type=int, default=4)
    opts = ap.parse_args()
    m = M.load(os.path.join(os.path.dirname(os.path.dirname(HERE)), "content", "manifest.json"))
    r = make_report(opts.content, m, jobs=opts.jobs)
    print_report(r)
    if opts.json:
        with open(opts.json, "w") as f:
            json.dump(r, f, indent=1)


if __name__ == "__main__":
    main()
