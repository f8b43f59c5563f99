"""Song tunes as the manifest writes them, and the rules a tune for young children keeps.

A song line's `notes` gives each lyric word its notes, word by word (spaces between words, `-`
between the syllables of one word: "Cut-ting" over two notes is "C4-D4"), and `r` a rest between
words. A note is a name with its octave and, after a colon, its length in beats (one by default):
"E4", "G4:2", "F#4:0.5", "C5:1/3" (a triplet), "r:2". Its `chords` fill the line: one chord per bar of four beats unless a
length is given ("C F:2 G7:2"). A song's `parts` names lines sung more than once (the chorus);
`{"part": "chorus"}` in `lines` stands for them.
"""
import re

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
LOWEST, HIGHEST = 59, 74  # B3 to D5: a young child's voice, with a tone to spare at the top
MAX_MEDIAN_STEP = 2
LEAP = 7  # a fifth or more
MAX_LEAP_SHARE = 0.05
BAR = 4
CHORDS = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11), "m7": (0, 3, 7, 10),
          "6": (0, 4, 7, 9), "sus4": (0, 5, 7), "dim": (0, 3, 6)}


class TuneError(ValueError):
    pass


def note_number(name):
    m = re.fullmatch(r"([A-G])([#b]?)(\d)", name)
    if not m:
        raise TuneError("%r is not a note (a name, # or b, and an octave: C4, F#4, Bb3)" % name)
    return 12 * (int(m.group(3)) + 1) + NAMES[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]


def _length(text, default):
    name, _, beats = text.partition(":")
    try:
        top, _, bottom = beats.partition("/")
        length = (float(top) / float(bottom or 1)) if beats else default
    except (ValueError, ZeroDivisionError):
        raise TuneError("%r: the length after ':' must be a number of beats (2, 0.5, 1/3)" % text)
    if length <= 0:
        raise TuneError("%r: a length must be more than 0 beats" % text)
    return name, length


def parse_notes(text):
    """[(notes of a word: [(MIDI note, beats)], rest beats before it)] and the rest after the last."""
    words, rest = [], 0.0
    for token in text.split():
        if token.split(":")[0] == "r":
            rest += _length(token, 1.0)[1]
            continue
        notes = []
        for part in token.split("-"):
            name, beats = _length(part, 1.0)
            notes.append((note_number(name), beats))
        words.append((notes, rest))
        rest = 0.0
    return words, rest


def chord_tones(name):
    m = re.fullmatch(r"([A-G][#b]?)(m7|maj7|m|7|6|sus4|dim)?", name)
    if not m:
        raise TuneError("%r is not a chord (C, Am, G7, Fmaj7, Dm7, C6, Gsus4, Bdim)" % name)
    root = note_number(m.group(1) + "4") - 60
    return [root + k for k in CHORDS[m.group(2) or ""]]


def parse_chords(text):
    out = []
    for token in text.split():
        name, beats = _length(token, BAR)
        out.append((chord_tones(name), beats))
    return out


def line_layout(line):
    """The beats of a line: each word's start and notes, and the line's length."""
    words, tail = parse_notes(line["notes"])
    beat, starts, notes = 0.0, [], []
    for word_notes, rest in words:
        beat += rest
        starts.append(beat)
        notes.append([])
        for n, length in word_notes:
            notes[-1].append((beat, length, n))
            beat += length
    return starts, notes, beat + tail


def expand(song):
    """The song's lines with each part written out and every line's beats and length filled in."""
    parts = song.get("parts", {})
    lines = []
    for line in song["lines"]:
        if "part" in line:
            if line["part"] not in parts:
                raise TuneError("no part %r in 'parts'" % line["part"])
            lines += [dict(p, part=line["part"]) for p in parts[line["part"]]]
        else:
            lines.append(line)
    out = []
    for k, line in enumerate(lines):
        if "notes" not in line:
            out.append(line)
            continue
        try:
            starts, _, length = line_layout(line)
        except TuneError as e:
            raise TuneError("line %d: %s" % (k + 1, e))
        out.append(dict(line, beats=starts, len=length))
    return out


def melody(song):
    """Every note of the song in order: (line, word, beat in the line, beats, MIDI note)."""
    out = []
    for li, line in enumerate(song["lines"]):
        _, notes, _ = line_layout(line)
        for wi, word in enumerate(notes):
            out += [(li, wi, beat, length, n) for beat, length, n in word]
    return out


def problems(song):
    """What keeps a song's tune from being one a young child sings, or [] if nothing."""
    out = []
    for k, line in enumerate(song["lines"]):
        if "notes" not in line:
            return ["line %d has no notes" % (k + 1)]
        words = line["words"].split(" ")
        parsed, _ = parse_notes(line["notes"])
        if len(parsed) != len(words):
            out.append("line %d: %d words but notes for %d" % (k + 1, len(words), len(parsed)))
        chords = parse_chords(line.get("chords", ""))
        if abs(sum(b for _, b in chords) - line["len"]) > 1e-6:
            out.append("line %d: the chords last %g beats, the line %g" % (k + 1, sum(b for _, b in chords), line["len"]))
    pitches = [n for _, _, _, _, n in melody(song)]
    if min(pitches) < LOWEST or max(pitches) > HIGHEST:
        out.append("notes from %d to %d, outside a child's range %d to %d" % (min(pitches), max(pitches), LOWEST, HIGHEST))
    s = stats(pitches)
    if s["medianStep"] > MAX_MEDIAN_STEP:
        out.append("the median step is %g semitones; at most %d keeps it singable" % (s["medianStep"], MAX_MEDIAN_STEP))
    if s["leapShare"] > MAX_LEAP_SHARE:
        out.append("%.0f %% of the steps leap a fifth or more; at most %.0f %%" % (100 * s["leapShare"], 100 * MAX_LEAP_SHARE))
    return out


def stats(pitches):
    steps = sorted(abs(b - a) for a, b in zip(pitches, pitches[1:]))
    return {"medianStep": steps[len(steps) // 2] if steps else 0,
            "leapShare": sum(1 for s in steps if s >= LEAP) / max(1, len(steps)),
            "lowest": min(pitches), "highest": max(pitches)}
