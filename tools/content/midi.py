"""A small Standard MIDI File writer (format 1), enough for the tunes of the app."""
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
