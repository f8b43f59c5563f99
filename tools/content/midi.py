"""A small Standard MIDI File writer (format 1), enough for the tunes of the app."""
import math
import struct

TPB = 480  # ticks per beat


def _vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


class Song:
    def __init__(self, bpm):
        self.bpm = bpm
        self.tracks = {}  # channel -> list of (tick, order, bytes)

    def program(self, ch, prog):
        self.tracks.setdefault(ch, []).append((0, 0, bytes([0xC0 | ch, prog])))

    def volume(self, ch, vol):
        self.tracks.setdefault(ch, []).append((0, 0, bytes([0xB0 | ch, 7, vol])))

    def control(self, ch, beat, controller, value):
        """A controller change (11: expression, a fader under the channel's volume) at a beat."""
        self.tracks.setdefault(ch, []).append((int(round(beat * TPB)), 0, bytes([0xB0 | ch, controller, value])))

    def note(self, ch, beat, length, pitch, vel=90):
        t0 = int(round(beat * TPB))
        t1 = int(round((beat + length) * TPB))
        if t1 <= t0:  # its note-off would come first and the note would sound for ever
            return
        ev = self.tracks.setdefault(ch, [])
        ev.append((t0, 2, bytes([0x90 | ch, pitch, vel])))
        ev.append((t1, 1, bytes([0x80 | ch, pitch, 0])))

    def write(self, path, end_beat):
        end = int(round(end_beat * TPB))
        chunks = []
        tempo = int(60_000_000 / self.bpm)
        t0 = b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big") + b"\x00\xff\x58\x04\x04\x02\x18\x08"
        t0 += _vlq(end) + b"\xff\x2f\x00"
        chunks.append(t0)
        for ch in sorted(self.tracks):
            evs = sorted(self.tracks[ch], key=lambda e: (e[0], e[1]))
            data = b""
            last = 0
            for tick, _, msg in evs:
                data += _vlq(tick - last) + msg
                last = tick
            data += _vlq(max(0, end - last)) + b"\xff\x2f\x00"
            chunks.append(data)
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TPB))
            for c in chunks:
                f.write(b"MTrk" + struct.pack(">I", len(c)) + c)


# Cheerful I-V-vi-IV in major, as scale-degree chords (semitones above the key).
PROGRESSION = [[0, 4, 7], [7, 11, 14], [9, 12, 16], [5, 9, 12]]
DRUM = 9


def accompaniment(song, key, bars, start_beat=0, chords=PROGRESSION, style="bounce", melody=True):
    """Chords, bass, drums and a simple tune over `bars` bars of 4/4."""
    song.program(0, 0)    # piano chords
    song.program(1, 33)   # finger bass
    song.program(2, 12)   # marimba tune
    song.volume(0, 80)
    song.volume(1, 100)
    song.volume(2, 92)
    song.volume(DRUM, 90)
    tune_shapes = [[0, 2, 4, 2], [4, 5, 4, 2], [2, 4, 5, 7], [4, 2, 0, 2]]
    major = [0, 2, 4, 5, 7, 9, 11, 12, 14, 16]
    for bar in range(bars):
        b0 = start_beat + bar * 4
        chord = chords[bar % len(chords)]
        root = key + chord[0] - 12
        song.note(1, b0, 0.9, root - 12, 96)
        song.note(1, b0 + 1.5, 0.45, root - 12, 80)
        song.note(1, b0 + 2, 0.9, root - 5, 90)
        song.note(1, b0 + 3.5, 0.45, root - 12, 80)
        for off in (0.5, 1.5, 2.5, 3.5) if style == "bounce" else (0, 2):
            for n in chord:
                song.note(0, b0 + off, 0.4 if style == "bounce" else 1.8, key + n, 62)
        song.note(DRUM, b0, 0.2, 36, 100)
        song.note(DRUM, b0 + 2, 0.2, 36, 90)
        song.note(DRUM, b0 + 1, 0.2, 38, 80)
        song.note(DRUM, b0 + 3, 0.2, 38, 85)
        for k in range(8):
            song.note(DRUM, b0 + k * 0.5, 0.1, 42, 50 if k % 2 else 64)
        if melody:
            shape = tune_shapes[bar % len(tune_shapes)]
            for k, deg in enumerate(shape):
                pitch = key + 12 + major[deg] + (chord[0] % 12 if False else 0)
                song.note(2, b0 + k, 0.8 if k < 3 else 0.9, pitch, 84)


# How each song's band plays: instruments (General MIDI programs), and per bar of four beats the
# beats the bass plays (root, or fifth where marked 5), the chord's rhythm (beat, length) and the
# drums (beat, key, velocity). The chords sit under middle C, below the voice.
STYLES = {
    "bounce": {"chords": 0, "bass": 33, "lead": 12,
               "bassline": [(0, 1), (1.5, 1), (2, 5), (3.5, 1)],
               "comp": [(0.5, 0.4), (1.5, 0.4), (2.5, 0.4), (3.5, 0.4)],
               "drums": [(0, 36, 90), (1, 38, 70), (2, 36, 84), (3, 38, 74)] + [(k / 2, 42, 46) for k in range(8)]},
    "march": {"chords": 9, "bass": 58, "lead": 72,
              "bassline": [(0, 1), (1, 5), (2, 1), (3, 5)],
              "comp": [(1, 0.5), (3, 0.5)],
              "drums": [(0, 36, 88), (2, 36, 80), (1, 38, 64), (3, 38, 64), (3.5, 38, 50)]},
    "strum": {"chords": 25, "bass": 32, "lead": 24,
              "bassline": [(0, 1), (2, 5)],
              "comp": [(0, 0.9), (1, 0.4), (1.5, 0.4), (2.5, 0.4), (3, 0.9)],
              "drums": [(k / 2, 70, 54 if k % 2 else 64) for k in range(8)] + [(1, 37, 60), (3, 37, 60)]},
    "lullaby": {"chords": 46, "bass": 48, "lead": 10,
                "bassline": [(0, 1)],
                "comp": "arpeggio",
                "drums": []},
    "skip": {"chords": 11, "bass": 45, "lead": 13,
             "bassline": [(0, 1), (1, 5), (2, 1), (3, 5)],
             "comp": [(0.5, 0.3), (1.5, 0.3), (2.5, 0.3), (3.5, 0.3)],
             "drums": [(0, 76, 70), (1, 77, 60), (2, 76, 70), (3, 77, 60), (0, 36, 70), (2, 36, 64)]},
    "oompah": {"chords": 21, "bass": 58, "lead": 22,
               "bassline": [(0, 1), (2, 5)],
               "comp": [(1, 0.6), (3, 0.6)],
               "drums": [(0, 36, 84), (2, 36, 76), (1, 81, 50), (3, 81, 50), (1, 38, 56), (3, 38, 56)]},
}
CHORD_FLOOR = 48  # chord notes are voiced from C3 up to just under middle C


def voicing(tones):
    """The chord's tones placed between C3 and B3, lowest first."""
    return sorted(CHORD_FLOOR + t % 12 for t in tones)


def band(song, chords, style, volumes=(76, 100, 84)):
    """The band under a song: chords as [(beat, beats, tones)], tones in semitones over C4."""
    st = STYLES[style]
    for ch, prog in ((0, st["chords"]), (1, st["bass"]), (2, st["lead"])):
        song.program(ch, prog)
    song.volume(0, volumes[0])
    song.volume(1, volumes[1])
    song.volume(2, volumes[2])
    song.volume(DRUM, 84)
    for beat, beats, tones in chords:
        root = 36 + tones[0] % 12
        fifth = root + 7 if root + 7 <= 47 else root - 5
        end = beat + beats - 1e-6  # a chord that ends on a bar line plays nothing past it
        for bar in range(int(math.ceil(beats / 4 - 1e-6))):
            b0 = beat + bar * 4
            for at, which in st["bassline"]:
                if b0 + at < end:
                    song.note(1, b0 + at, min(0.9, end - b0 - at), fifth if which == 5 else root, 92)
            if st["comp"] == "arpeggio":
                notes = voicing(tones) + [voicing(tones)[1] + 12]
                for k in range(8):
                    if b0 + k / 2 < end:
                        song.note(0, b0 + k / 2, 1.2, notes[[0, 1, 2, 3, 2, 1, 2, 1][k] % len(notes)], 58)
            else:
                for at, length in st["comp"]:
                    if b0 + at < end:
                        for n in voicing(tones):
                            song.note(0, b0 + at, min(length, end - b0 - at), n, 64)
            for at, key, vel in st["drums"]:
                if b0 + at < end:
                    song.note(DRUM, b0 + at, 0.1, key, vel)
