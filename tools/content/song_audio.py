"""A song's sound: the band (fluidsynth + FluidR3 GM) and the singing voice, mixed so the words are
heard, at the loudness of every other clip, with what was measured of each sung word."""
import json
import math
import os
import re
import tempfile

import numpy as np

import manifest as M
import midi
import singing
import sound
import tune

RELEASE = 0.08  # seconds a phrase ends before the rest or line end that follows it
# A word of the unit holds its last syllable at most this many times its spoken length: a vowel held
# much longer is heard as another word (a recogniser hears "brush" held 0.9 s as "birds"), so the
# word ends early and the band carries the note on.
KEYWORD_STRETCH = 1.5
VOICE_PITCHES = (40, 84)  # MIDI notes a sung voice can reach, 82 Hz to 1 kHz
BAND_UNDER_VOICE = 15.0  # LU the band sits under the voice
# While a word sounds the band gives way: from 60 Hz to 10 kHz, where the voice's vowels and
# consonants lie, it drops by CARVE dB (the kick's thump and the cymbals' air stay), and as a
# whole by DUCK dB; between the words it plays at its own level again.
VOICE_BAND = (60.0, 10000.0)
CARVE, DUCK = 30.0, 6.0
LEAD_VOLUME = 70  # the lead plays the first line's tune over the intro, so a child hears the note to start on


def lyric_word(word):
    """What the voice says for a lyric token: punctuation gone, hyphens and apostrophes kept."""
    return re.sub(r"[^A-Za-z'\-]", "", word).strip("-'")


def sung_words(song):
    """Every sung word with its notes [(start, end, MIDI note)] in seconds. A note lasts until the
    next word starts, or ends RELEASE before a rest or the line's end, so the words of a phrase join."""
    lines, _ = M.song_timing(song)
    spb = 60.0 / song["bpm"]
    out = []
    for li, (line, timed) in enumerate(zip(song["lines"], lines)):
        starts, notes, _ = tune.line_layout(line)
        at = timed["beats"][0] - starts[0]  # the line's first beat in the song
        for wi, word_notes in enumerate(notes):
            sung = [((at + b) * spb, (at + b + n) * spb, p) for b, n, p in word_notes]
            released = wi + 1 == len(notes) or abs(starts[wi + 1] - (word_notes[-1][0] + word_notes[-1][1])) > 1e-6
            if released:
                t0, t1, p = sung[-1]
                sung[-1] = (t0, max(t0 + 0.7 * (t1 - t0), t1 - RELEASE), p)
            out.append({"line": li, "index": wi, "text": lyric_word(timed["words"][wi]), "start": timed["times"][wi],
                        "notes": sung})
    return out


def _spoken(text, tmp, cache):
    """The word as flite says it, loudness-normalised, without the air sound.speak leaves around it."""
    key = text.lower()
    if key not in cache:
        path = os.path.join(tmp, "say%d.wav" % len(cache))
        sound.speak(text, path)
        pad = int(0.04 * sound.RATE)
        cache[key] = sound.read_wav(path)[pad:-pad]
    return cache[key]


def voice_track(words, total, tmp, keywords=()):
    """The sung voice over the whole song, one phrase at a time: the words sung without a break.
    keywords: the unit's words (lower case), whose last syllable ends early rather than be held long."""
    cache = {}
    phrases = []
    for w in words:
        audio = _spoken(w["text"], tmp, cache)
        if w["text"].lower() in keywords:
            a, b, _, _ = singing.syllables(audio, len(w["notes"]))[-1]
            t0, t1, p = w["notes"][-1]
            w["notes"][-1] = (t0, min(t1, t0 + max(0.15, (b - a) * KEYWORD_STRETCH)), p)
        if not phrases or abs(phrases[-1][-1][0]["notes"][-1][1] - w["notes"][0][0]) > 1e-6:
            phrases.append([])
        phrases[-1].append((w, audio))
    plans = []
    for ws in phrases:
        t0 = ws[0][0]["notes"][0][0]
        plans.append([{"text": w["text"], "audio": audio, "notes": [(a - t0, b - t0, p) for a, b, p in w["notes"]]}
                      for w, audio in ws])
    clips, speedups = singing.sing_phrases(plans, tmp)
    track = np.zeros(int(math.ceil(total * sound.RATE)) + 1)
    for ws, clip, speeds in zip(phrases, clips, speedups):
        i = int(round(ws[0][0]["notes"][0][0] * sound.RATE))
        end = min(len(track), i + len(clip))
        track[i:end] += clip[:end - i]
        for (w, _), s in zip(ws, speeds):
            w["speedup"] = s
    return track


def accompaniment(song, total, tmp):
    """The band's stereo samples: the intro on the first chord with the lead playing the first
    line's tune, every line on its chords, the outro on the last chord."""
    spb = 60.0 / song["bpm"]
    s = midi.Song(song["bpm"])
    chords = []
    beat = float(song["intro"])
    first = tune.parse_chords(song["lines"][0]["chords"])
    chords.append((0.0, beat, first[0][0]))
    for line in song["lines"]:
        for tones, beats in tune.parse_chords(line["chords"]):
            chords.append((beat, beats, tones))
            beat += beats
    chords.append((beat, total / spb - beat, chords[-1][2]))
    midi.band(s, chords, song.get("style", "bounce"), volumes=(76, 100, LEAD_VOLUME))
    lead_from = song["intro"] - song["lines"][0]["len"]
    for _, _, beat, beats, note in tune.melody({"lines": song["lines"][:1]}):
        if lead_from + beat >= 0:
            s.note(2, lead_from + beat, beats * 0.9, note + 12, 70)
    wav = os.path.join(tmp, "band.wav")
    sound.render_midi(s, total / spb + 1, wav, gain=0.4)
    return sound.read_stereo(wav)


def voice_envelope(voice, n):
    """0 to 1 per sample: 1 while the voice sounds, rising in 20 ms and falling in 150 ms."""
    hop = int(0.01 * sound.RATE)
    frames = len(voice) // hop
    level = np.sqrt((voice[:frames * hop].reshape(frames, hop) ** 2).mean(axis=1))
    on = (level > level.max() * 0.03).astype(float)
    env = np.zeros(frames)
    v = 0.0
    for k in range(frames):
        v = min(1.0, v + 0.5) if on[k] else max(0.0, v - 1 / 15)
        env[k] = v
    # the band is already down when the word starts
    env = np.maximum(env, np.concatenate([env[2:], [0, 0]]))
    return np.interp(np.arange(n), np.arange(frames) * hop, env)


def band_pass(x, lo, hi):
    """x filtered to lo..hi Hz with soft edges (an octave wide), by its spectrum; zero phase."""
    spectrum = np.fft.rfft(x, axis=0)
    f = np.fft.rfftfreq(len(x), 1 / sound.RATE)
    octs = np.log2(np.maximum(f, 1) / lo), np.log2(np.maximum(f, 1) / hi)
    gain = np.clip(octs[0] + 0.5, 0, 1) * np.clip(0.5 - octs[1], 0, 1)
    gain = np.sin(gain * np.pi / 2) ** 2
    return np.fft.irfft(spectrum * gain[:, None], len(x), axis=0)


def make_room(band, voice):
    """The band with its voice band and level lowered wherever the voice sounds."""
    env = voice_envelope(voice, len(band))[:, None]
    carved = band - (1 - 10 ** (-CARVE / 20)) * env * band_pass(band, *VOICE_BAND)
    return carved * (1 - (1 - 10 ** (-DUCK / 20)) * env)


def _track(wav):
    """aubio's YIN-FFT pitch track of a file: [(seconds, MIDI note)], quiet frames left out."""
    r = sound.run(["aubiopitch", "-i", wav, "-u", "midi", "-p", "yinfft", "-s", "-40"])
    return np.array([[float(v) for v in row.split()] for row in r.stdout.decode().split("\n") if row.strip()])


def note_errors(frames, words):
    """Per word, each note's error in semitones (octaves aside): the median pitch of the voiced
    frames of the note, its glide in left out; None where no pitch was found."""
    out = []
    for w in words:
        errs = []
        for t0, t1, note in w["notes"]:
            t = frames[:, 0]
            sel = frames[(t >= t0 + singing.GLIDE_AFTER) & (t < t1 - 0.02)][:, 1]
            sel = sel[(sel >= VOICE_PITCHES[0]) & (sel <= VOICE_PITCHES[1])]
            errs.append(semitone_error(float(np.median(sel)), note) if len(sel) else None)
        out.append(errs)
    return out


def semitone_error(measured, note):
    """Distance to the note in semitones, octaves aside: in [-6, 6)."""
    return (measured - note + 6) % 12 - 6


def worst(errs):
    if any(e is None for e in errs):
        return None
    return max(errs, key=abs)


def song_audio(song, wav_path, checks_path=None, keywords=()):
    """Writes the song's finished mix and returns its length; leaves per-word measurements in
    checks_path for the content report. keywords: the spoken forms of the unit's words."""
    _, total = M.song_timing(song)
    words = sung_words(song)
    with tempfile.TemporaryDirectory() as tmp:
        voice = voice_track(words, total, tmp, {t for k in keywords for t in k.lower().split(" ")})
        n = len(voice)
        band = accompaniment(song, total, tmp)
        band = np.concatenate([band, np.zeros((max(0, n - len(band)), 2))])[:n]
        voice_lufs = sound.loudness_of(voice)
        band = band * 10 ** ((voice_lufs - BAND_UNDER_VOICE - sound.loudness_of(band)) / 20)
        mix = make_room(band, voice) + voice[:, None]
        fade = int(0.3 * sound.RATE)
        mix[-fade:] *= np.linspace(1, 0, fade)[:, None]
        mix = sound.normalise_loudness(mix, sound.WORD_LUFS)
        sound.write_wav(wav_path, mix.reshape(-1), channels=2)
        voice_wav = os.path.join(tmp, "voice.wav")
        sound.write_wav(voice_wav, voice * 0.5)
        alone = note_errors(_track(voice_wav), words)
        in_mix = note_errors(_track(wav_path), words)
    if checks_path:
        with open(checks_path, "w", encoding="utf-8") as f:
            json.dump({"song": song["title"], "tune": tune.stats([p for _, _, _, _, p in tune.melody(song)]),
                       "words": [
                {"line": w["line"], "index": w["index"], "word": w["text"], "start": w["start"],
                 "notes": [p for _, _, p in w["notes"]], "error": _round(worst(a)), "mixError": _round(worst(b)),
                 "speedup": round(w["speedup"], 3)} for w, a, b in zip(words, alone, in_mix)]}, f, indent=1)
    return total


def _round(v):
    return None if v is None else round(v, 3)
