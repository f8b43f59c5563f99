"""Speech, sound effects and music. Everything is rendered to WAV, then encoded to Ogg Vorbis."""
import os
import subprocess
import tempfile
import wave

import numpy as np

import midi

RATE = 44100
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
VOICE = ["-v", "en-us+f3", "-s", "118", "-p", "58", "-a", "160"]


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s" % (cmd[0], r.stderr.decode(errors="replace")[-600:]))
    return r


def read_wav(path):
    """Mono float samples at RATE, whatever the file's format."""
    tmp = path + ".norm.wav"
    run(["sox", "-R", path, "-r", str(RATE), "-c", "1", "-b", "16", tmp])
    with wave.open(tmp) as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float32) / 32768
    os.remove(tmp)
    return data


def write_wav(path, samples, channels=1):
    s = np.clip(samples, -1, 1)
    pcm = (s * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def encode_ogg(wav, dst, quality=4):
    tmp = dst + ".tmp.ogg"
    # Encoded at the app mixer's rate, so a clip loads without resampling.
    run(["ffmpeg", "-y", "-v", "error", "-i", wav, "-ar", "48000", "-c:a", "libvorbis", "-q:a", str(quality),
         "-fflags", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1", tmp])
    os.replace(tmp, dst)


def speak(text, wav, pitch=None, speed=None):
    """espeak-ng, trimmed of leading and trailing silence, normalised, with 40 ms of air each side."""
    raw = wav + ".raw.wav"
    voice = list(VOICE)
    if pitch is not None:
        voice[voice.index("-p") + 1] = str(pitch)
    if speed is not None:
        voice[voice.index("-s") + 1] = str(speed)
    run(["espeak-ng"] + voice + ["-w", raw, text])
    run(["sox", "-R", raw, "-r", str(RATE), "-c", "1", "-b", "16", wav,
         "silence", "1", "0.01", "0.8%", "reverse", "silence", "1", "0.01", "0.8%", "reverse",
         "gain", "-n", "-1.5", "pad", "0.04", "0.04"])
    os.remove(raw)


def speech_job(out, text, rel):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "w.wav")
        speak(text, wav)
        encode_ogg(wav, os.path.join(out, rel))


# ---------------------------------------------------------------- effects

def _t(seconds):
    return np.arange(int(seconds * RATE)) / RATE


def _tone(freq, seconds, harmonics=(1.0, 0.35, 0.12), decay=6.0, attack=0.005):
    t = _t(seconds)
    sig = sum(a * np.sin(2 * np.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
    env = np.minimum(1, t / attack) * np.exp(-decay * t)
    return sig * env


def _place(buf, sig, at):
    i = int(at * RATE)
    end = min(len(buf), i + len(sig))
    buf[i:end] += sig[:end - i]


def _fade_edges(sig, ms=6):
    n = int(RATE * ms / 1000)
    ramp = np.linspace(0, 1, n)
    sig[:n] *= ramp
    sig[-n:] *= ramp[::-1]
    return sig


def _normalise(sig, peak=0.89):
    m = np.max(np.abs(sig))
    return sig * (peak / m) if m > 0 else sig


def effect(name):
    rng = np.random.RandomState(7)
    if name == "Correct":
        # a bright rising arpeggio: C6 E6 G6 C7
        buf = np.zeros(int(0.9 * RATE))
        for i, f in enumerate((1046.5, 1318.5, 1568.0, 2093.0)):
            _place(buf, _tone(f, 0.6, decay=7), i * 0.08)
        return _fade_edges(_normalise(buf))
    if name == "Wrong":
        # a soft, friendly "uh-oh": two falling low tones, no harsh buzz
        buf = np.zeros(int(0.7 * RATE))
        for i, f in enumerate((392.0, 311.1)):
            t = _t(0.3)
            bend = f * (1 - 0.06 * t / 0.3)
            sig = np.sin(2 * np.pi * np.cumsum(bend) / RATE) + 0.25 * np.sin(4 * np.pi * np.cumsum(bend) / RATE)
            env = np.minimum(1, t / 0.02) * np.exp(-5 * t)
            _place(buf, sig * env, i * 0.22)
        return _fade_edges(_normalise(buf, 0.7))
    if name == "Applause":
        # many short band-limited noise claps with a cheer-like swell, three seconds
        seconds = 3.0
        buf = np.zeros(int(seconds * RATE))
        for _ in range(900):
            at = rng.uniform(0, seconds - 0.05)
            n = int(RATE * rng.uniform(0.008, 0.02))
            clap = rng.randn(n) * np.exp(-np.linspace(0, 6, n))
            clap = np.convolve(clap, np.ones(3) / 3, mode="same")
            amp = np.sin(np.pi * min(1.0, at / seconds + 0.15)) * rng.uniform(0.3, 1.0)
            _place(buf, clap * amp, at)
        buf -= np.convolve(buf, np.ones(40) / 40, mode="same") * 0.7  # remove rumble
        for f in (1046.5, 1318.5, 1568.0):
            _place(buf, _tone(f, 1.0, decay=3) * 0.6, 0.0)
        env = np.ones(len(buf))
        tail = int(0.8 * RATE)
        env[-tail:] = np.linspace(1, 0, tail)
        return _fade_edges(_normalise(buf * env))
    if name == "Intro":
        buf = np.zeros(int(2.2 * RATE))
        for i, f in enumerate((523.3, 659.3, 784.0, 1046.5)):
            _place(buf, _tone(f, 1.2, decay=3.5), i * 0.14)
        for f in (523.3, 659.3, 784.0, 1046.5):
            _place(buf, _tone(f, 1.6, decay=2.2) * 0.6, 0.6)
        return _fade_edges(_normalise(buf))
    if name == "Tap":
        return _fade_edges(_normalise(_tone(880, 0.12, harmonics=(1.0, 0.2), decay=30), 0.6), 2)
    if name == "Flip":
        t = _t(0.18)
        sig = rng.randn(len(t)) * np.exp(-18 * t)
        sig = np.convolve(sig, np.ones(8) / 8, mode="same")
        return _fade_edges(_normalise(sig, 0.5), 2)
    if name == "Pop":
        t = _t(0.15)
        f = 500 + 900 * t / 0.15
        sig = np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-25 * t)
        return _fade_edges(_normalise(sig, 0.7), 2)
    raise ValueError("no sound effect %r" % name)


def effect_job(out, name, rel):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "e.wav")
        write_wav(wav, effect(name))
        encode_ogg(wav, os.path.join(out, rel), quality=5)


# ---------------------------------------------------------------- music

def render_midi(song, end_beat, wav, gain=0.5):
    with tempfile.TemporaryDirectory() as tmp:
        mid = os.path.join(tmp, "m.mid")
        song.write(mid, end_beat)
        run(["fluidsynth", "-ni", "-q", "-g", str(gain), "-r", str(RATE), "-o", "synth.cpu-cores=1",
             "-F", wav, SOUNDFONT, mid])


def read_stereo(path):
    with wave.open(path) as w:
        ch = w.getnchannels()
        width = w.getsampwidth()
        frames = w.readframes(w.getnframes())
    if width == 2:
        data = np.frombuffer(frames, dtype="<i2").astype(np.float32) / 32768
    elif width == 4:
        data = np.frombuffer(frames, dtype="<i4").astype(np.float32) / 2 ** 31
    else:
        raise RuntimeError("unexpected sample width %d in %s" % (width, path))
    return data.reshape(-1, ch)


def background_loop():
    """Eight bars rendered three times; the middle copy is cut out sample-exactly, so its start
    already holds the reverb tail of the bar before it and the loop point has no click."""
    bpm = 112
    bars = 8
    key = 60
    song = midi.Song(bpm)
    midi.accompaniment(song, key, bars * 3)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "bg.wav")
        render_midi(song, bars * 3 * 4 + 4, wav, gain=0.45)
        data = read_stereo(wav)
    loop = int(round(bars * 4 * 60 / bpm * RATE))
    seg = data[loop:2 * loop].copy()
    return seg, bpm


def music_job(out, rel):
    seg, _ = background_loop()
    seg = seg / max(1e-6, np.max(np.abs(seg))) * 0.8
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "m.wav")
        write_wav(wav, seg.reshape(-1), channels=2)
        encode_ogg(wav, os.path.join(out, rel), quality=4)
