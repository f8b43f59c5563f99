"""The singing voice: spoken words turned into sung phrases.

Each word is spoken by flite, cut into as many syllables as the tune gives it notes, and laid end
to end with the other words of its phrase (the words between two rests). One PSOLA pass (Praat's
overlap-add resynthesis) then sings the whole phrase: consonants keep their spoken length, each
syllable's voiced part is held until the next note, the pitch glides briefly from note to note
and a light vibrato sets in on long notes. Singing a phrase in one pass, not word by word, is what
joins the words: the pitch moves on across their boundaries instead of starting afresh.
"""
import os

import numpy as np

import sound

HOP = 0.01
GLIDE_BEFORE, GLIDE_AFTER = 0.02, 0.06  # seconds of pitch glide either side of a note's start
VIBRATO_AFTER = 0.3  # a note held longer than this gets vibrato, after this long
VIBRATO_DEPTH = 0.25  # semitones either side
VIBRATO_RATE = 5.5
MAX_SPEEDUP = 2.0  # the most a syllable may be sped up to fit its note
CONSONANT_SHARE = 0.45
EDGE = 0.05  # consonants keep their length while they take at most this share of a note

SING_PRAAT = """form Sing
  sentence jobs
endform
table = Read Table from tab-separated file: jobs$
n = Get number of rows
for i to n
  selectObject: table
  in$ = Get value: i, "in"
  out$ = Get value: i, "out"
  pitch$ = Get value: i, "pitch"
  duration$ = Get value: i, "duration"
  snd = Read from file: in$
  manip = To Manipulation: 0.01, 75, 600
  pt = Read from file: pitch$
  selectObject: manip
  plusObject: pt
  Replace pitch tier
  dt = Read from file: duration$
  selectObject: manip
  plusObject: dt
  Replace duration tier
  selectObject: manip
  # overlap-add places the pulses of unvoiced stretches at random: seeded, every build sings alike
  random_initializeWithSeedUnsafelyButPredictably (i)
  res = Get resynthesis (overlap-add)
  Save as WAV file: out$
  removeObject: snd, manip, pt, dt, res
endfor
"""


def _frames(x):
    """Per 10 ms frame: energy in dB and whether the frame is voiced (a clear period between
    70 and 600 Hz in its autocorrelation)."""
    hop, size = int(HOP * sound.RATE), int(0.03 * sound.RATE)
    n = max(1, (len(x) - size) // hop + 1)
    padded = np.concatenate([x, np.zeros(size)])
    idx = np.arange(n)[:, None] * hop + np.arange(size)[None, :]
    fr = padded[idx] * np.hanning(size)[None, :]
    energy = 10 * np.log10(np.maximum((fr * fr).mean(axis=1), 1e-10))
    spectrum = np.fft.rfft(fr, 2 * size, axis=1)
    ac = np.fft.irfft(np.abs(spectrum) ** 2, axis=1)[:, :size]
    lo, hi = int(sound.RATE / 600), int(sound.RATE / 70)
    peak = ac[:, lo:hi].max(axis=1) / np.maximum(ac[:, 0], 1e-12)
    voiced = (peak > 0.45) & (energy > energy.max() - 30)
    return energy, voiced


def syllables(x, count):
    """The word x cut into `count` syllables: [(start, end, voiced start, voiced end)] in seconds.
    Cuts fall at the deepest dip of voiced energy between the loudest voiced peaks; a word with
    fewer peaks than notes has its longest syllable halved."""
    energy, voiced = _frames(x)
    n = len(energy)
    length = len(x) / sound.RATE
    level = np.where(voiced, energy, energy.min() - 20)
    smooth = np.convolve(level, np.ones(5) / 5, mode="same")
    peaks = [j for j in range(1, n - 1) if voiced[j] and smooth[j] >= smooth[j - 1] and smooth[j] > smooth[j + 1]]
    # keep peaks with a real dip between them: 3 dB or a stretch without voice
    kept = []
    for j in sorted(peaks, key=lambda j: -smooth[j]):
        if all(smooth[min(j, k):max(j, k) + 1].min() < min(smooth[j], smooth[k]) - 3 for k in kept):
            kept.append(j)
    kept = sorted(sorted(kept, key=lambda j: -smooth[j])[:count])
    cuts = [min(range(a, b + 1), key=lambda j: smooth[j]) * HOP for a, b in zip(kept, kept[1:])]
    bounds = [0.0] + cuts + [length]
    while len(bounds) - 1 < count:
        k = max(range(len(bounds) - 1), key=lambda i: bounds[i + 1] - bounds[i])
        bounds.insert(k + 1, (bounds[k] + bounds[k + 1]) / 2)
    out = []
    for a, b in zip(bounds, bounds[1:]):
        js = [j for j in range(int(a / HOP), min(n, int(b / HOP) + 1)) if voiced[j]]
        va, vb = (js[0] * HOP, min(b, js[-1] * HOP + 0.03)) if js else (a, b)
        out.append((a, b, max(a, va), max(va, vb)))
    return out


class TimeMap:
    """A piecewise-linear map from the spoken phrase's time to the sung phrase's time."""

    def __init__(self):
        self.src, self.dst = [0.0], [0.0]

    def add(self, src_len, dst_len):
        self.src.append(self.src[-1] + src_len)
        self.dst.append(self.dst[-1] + dst_len)

    def to_source(self, t):
        return float(np.interp(t, self.dst, self.src))

    def factors(self):
        """(source time, duration factor) points for Praat's DurationTier."""
        pts = []
        for (s0, s1), (d0, d1) in zip(zip(self.src, self.src[1:]), zip(self.dst, self.dst[1:])):
            if s1 - s0 > 1e-6:
                f = (d1 - d0) / (s1 - s0)
                pts += [(s0 + 1e-4, f), (s1 - 1e-4, f)]
        return pts


def _syllable_times(tmap, syl, target):
    """Adds one syllable to the map and returns its speed-up (1 when it is only slowed). The
    consonants and the first and last centiseconds of the vowel keep their spoken speed: the glides
    into and out of the consonants are what tells one word from another. The vowel's middle is
    held for the rest of the note."""
    a, b, va, vb = syl
    onset, nucleus, coda = va - a, vb - va, b - vb
    spoken = onset + nucleus + coda
    if spoken > target * MAX_SPEEDUP + 1e-6:
        raise ValueError("needs %.2fx to fit its note of %.2f s" % (spoken / target, target))
    edge = min(EDGE, nucleus / 4)
    middle = nucleus - 2 * edge
    fixed = onset + coda + 2 * edge
    if spoken >= target or middle < 0.01:
        tmap.add(spoken, target)
        return max(1.0, spoken / target)
    k = min(1.0, target * CONSONANT_SHARE / fixed)
    for part in (onset, edge):
        tmap.add(part, part * k)
    tmap.add(middle, target - fixed * k)
    for part in (edge, coda):
        tmap.add(part, part * k)
    return 1 / k


def hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def plan_phrase(words):
    """words: [{"audio": samples, "notes": [(start, end, MIDI note)] in phrase time}]. Returns the
    spoken phrase, the pitch points and duration points (source time), its sung length and each
    word's largest speed-up."""
    tmap = TimeMap()
    parts = []
    sung_notes = []
    speedups = []
    for w in words:
        syls = syllables(w["audio"], len(w["notes"]))
        parts.append(w["audio"])
        speedups.append(1.0)
        for syl, (t0, t1, note) in zip(syls, w["notes"]):
            try:
                speedups[-1] = max(speedups[-1], _syllable_times(tmap, syl, t1 - t0))
            except ValueError as e:
                raise ValueError("sung word %r %s; give it a longer note" % (w["text"], e))
            sung_notes.append((t0, t1, note))
    pitch = []
    for k, (t0, t1, note) in enumerate(sung_notes):
        f = hz(note)
        if k:
            pitch.append((t0 - GLIDE_BEFORE, hz(sung_notes[k - 1][2])))
        pitch.append((t0 + min(GLIDE_AFTER, (t1 - t0) / 3), f))
        if t1 - t0 > VIBRATO_AFTER + 0.2:
            t = t0 + VIBRATO_AFTER
            while t < t1 - 0.03:
                depth = VIBRATO_DEPTH * min(1.0, (t - t0 - VIBRATO_AFTER) / 0.2)
                pitch.append((t, f * 2 ** (depth * np.sin(2 * np.pi * VIBRATO_RATE * (t - t0 - VIBRATO_AFTER)) / 12)))
                t += 0.02
        pitch.append((t1 - 0.02, f))
    src_pitch = []
    for t, f in sorted(pitch):
        s = tmap.to_source(max(0.0, t))
        if not src_pitch or s > src_pitch[-1][0] + 1e-5:
            src_pitch.append((s, f))
    return np.concatenate(parts), src_pitch, tmap.factors(), tmap.dst[-1], speedups


def _tier(path, kind, xmax, points):
    with open(path, "w") as f:
        f.write('File type = "ooTextFile short"\n"%s"\n\n0\n%.6f\n%d\n' % (kind, xmax, len(points)))
        for t, v in points:
            f.write("%.6f\n%.6f\n" % (t, v))


def sing_phrases(phrases, tmp):
    """phrases: lists of words as plan_phrase takes them. Sings them all in one Praat run and returns
    each phrase's sung samples, cut or padded to its planned length, and its words' speed-ups."""
    rows = ["in\tout\tpitch\tduration"]
    lengths = []
    speeds = []
    for k, words in enumerate(phrases):
        spoken, pitch, durations, length, speedups = plan_phrase(words)
        speeds.append(speedups)
        base = os.path.join(tmp, "phrase%d" % k)
        sound.write_wav(base + ".in.wav", spoken)
        xmax = len(spoken) / sound.RATE
        _tier(base + ".pitch", "PitchTier", xmax, pitch)
        _tier(base + ".dur", "DurationTier", xmax, durations)
        rows.append("%s.in.wav\t%s.out.wav\t%s.pitch\t%s.dur" % (base, base, base, base))
        lengths.append(length)
    jobs, script = os.path.join(tmp, "sing.tsv"), os.path.join(tmp, "sing.praat")
    with open(jobs, "w") as f:
        f.write("\n".join(rows) + "\n")
    with open(script, "w") as f:
        f.write(SING_PRAAT)
    sound.run(["praat", "--run", script, jobs])
    out = []
    for k, length in enumerate(lengths):
        x = sound.read_wav(os.path.join(tmp, "phrase%d.out.wav" % k))
        n = int(round(length * sound.RATE))
        x = np.concatenate([x, np.zeros(max(0, n - len(x)))])[:n]
        fade = min(n, int(0.03 * sound.RATE))
        x[n - fade:] *= np.linspace(1, 0, fade)
        out.append(x)
    return out, speeds
