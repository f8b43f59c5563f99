"""Speech, sound effects and music. Everything is rendered to WAV, then encoded to Ogg Vorbis."""
import math
import os
import subprocess
import tempfile
import wave

import numpy as np

import midi

RATE = 44100
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
# flite's slt: of Debian's offline voices the one a word recogniser hears best (see report.py).
VOICE = ["flite", "-voice", "slt"]
WORD_LUFS = -20.0
# Feedback sits a few LU under the words, so praise never drowns the word it follows.
EFFECT_LUFS = {"Correct": -24.0, "Wrong": -25.0, "Applause": -25.0, "Intro": -24.0,
               "Tap": -27.0, "Flip": -27.0, "Pop": -27.0}
MUSIC_LUFS = -23.0
PEAK = 0.89  # -1 dBFS
# Under -1 dBTP with room for the encoders, whose output can peak a few tenths of a dB over their input.
TRUE_PEAK_CEILING = -2.0


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s" % (cmd[0], r.stderr.decode(errors="replace")[-600:]))
    return r


def read_wav(path):
    """Mono float samples at RATE, whatever the file's format."""
    tmp = path + ".norm.wav"
    # -R and -D: no dither, so the same input gives the same samples on every run.
    run(["sox", "-R", "-D", path, "-r", str(RATE), "-c", "1", "-b", "16", tmp])
    with wave.open(tmp) as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float32) / 32768
    os.remove(tmp)
    return data


def write_wav(path, samples, channels=1):
    s = np.clip(samples, -1, 1)
    pcm = np.round(s * 32767).astype("<i2")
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


def _k_weighting(fs):
    """The two biquads of ITU-R BS.1770 (high shelf, then high pass) for sample rate fs."""
    k = math.tan(math.pi * 1681.974450955533 / fs)
    vh = 10 ** (3.999843853973347 / 20)
    vb = vh ** 0.4996667741545416
    q = 0.7071752369554196
    shelf = [vh + vb * k / q + k * k, 2 * (k * k - vh), vh - vb * k / q + k * k,
             1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k]
    k = math.tan(math.pi * 38.13547087602444 / fs)
    q = 0.5003270373238773
    high = [1, -2, 1, 1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k]
    return shelf, high


def _decoded(path, rate):
    r = run(["ffmpeg", "-v", "error", "-i", path, "-vn", "-ar", str(rate), "-f", "f32le", "-c:a", "pcm_f32le", "-"])
    channels = 2 if "stereo" in run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "stream=channel_layout", "-of", "csv=p=0", path]).stdout.decode() else 1
    return np.frombuffer(r.stdout, dtype="<f4").reshape(-1, channels)


def loudness(path):
    """Integrated loudness (EBU R128, LUFS) of a sound or video file."""
    return loudness_of(_decoded(path, RATE), path)


def levels(path):
    """(integrated loudness in LUFS, true peak in dBTP) of a sound or video file as it plays: decoded
    at the app mixer's rate, the rate every clip is encoded at."""
    x = _decoded(path, 48000)
    return loudness_of(x, path, 48000), true_peak_db(x)


def loudness_of(samples, name="clip", rate=RATE):
    """Integrated loudness after ITU-R BS.1770: K-weighted, 400 ms blocks with 75 % overlap, absolute
    gate -70 LUFS, relative gate -10 LU. A clip shorter than one block is measured as one block of
    its own length, so a short word or click still gets a level (ffmpeg's meters give none)."""
    x = samples.reshape(len(samples), -1).astype("<f4")
    channels = x.shape[1]
    shelf, high = _k_weighting(rate)
    raw = ["-t", "raw", "-r", str(rate), "-e", "floating-point", "-b", "32", "-c", str(channels)]
    r = subprocess.run(["sox", "-R", "-D"] + raw + ["-"] + raw + ["-", "biquad"] + ["%.12g" % c for c in shelf]
                       + ["biquad"] + ["%.12g" % c for c in high], input=x.tobytes(), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError("sox failed: " + r.stderr.decode(errors="replace")[-600:])
    x = np.frombuffer(r.stdout, dtype="<f4").astype(np.float64).reshape(-1, channels)
    power = x * x
    block, hop = int(0.4 * rate), int(0.1 * rate)
    if len(x) <= block:
        blocks = power.mean(axis=0, keepdims=True)
    else:
        csum = np.concatenate([np.zeros((1, channels)), np.cumsum(power, axis=0)])
        starts = np.arange(0, len(x) - block + 1, hop)
        blocks = (csum[starts + block] - csum[starts]) / block
    z = blocks.sum(axis=1)  # channel weights are 1 for mono and stereo

    def lufs(v):
        return -0.691 + 10 * np.log10(np.maximum(v, 1e-12))
    kept = z[lufs(z) > -70]
    if not len(kept):
        raise RuntimeError("no loudness measured for %s: silent" % name)
    kept = kept[lufs(kept) > lufs(kept.mean()) - 10]
    return round(float(lufs(kept.mean())), 2)


def _interpolator(phase, taps=16):
    """Windowed-sinc FIR that reads a signal `phase` of a sample later (0 < phase < 1)."""
    k = np.arange(-taps + 1, taps + 1) - phase
    return np.sinc(k) * np.kaiser(2 * taps, 8.0)


def _oversampled_abs(samples):
    """|x| at 4x the sample rate, each sample the largest of its four sub-samples: the true peak of
    ITU-R BS.1770, sample by sample."""
    x = samples.reshape(len(samples), -1).astype(np.float64)
    top = np.abs(x)
    for phase in (0.25, 0.5, 0.75):
        h = _interpolator(phase)
        for c in range(x.shape[1]):
            y = np.convolve(x[:, c], h[::-1], mode="same")
            top[:, c] = np.maximum(top[:, c], np.abs(np.roll(y, -1)))
    return top.max(axis=1)


def true_peak_db(samples):
    return round(float(20 * np.log10(max(_oversampled_abs(samples).max(), 1e-9))), 2)


def _window_min(x, size):
    """Minimum of x over the `size` samples centred on each one (size a power of two)."""
    out = x.copy()
    span = 1
    while span < size:
        out[:-span] = np.minimum(out[:-span], out[span:])
        span *= 2
    return np.concatenate([np.full(size // 2, out[0]), out[:len(out) - size // 2]])


def limit(samples, ceiling_db=TRUE_PEAK_CEILING):
    """Holds the true peak under the ceiling. The gain a peak needs is held over 23 ms around it and
    smoothed over 12 ms, so it falls before the peak and rises after it without a click, and the
    rest of the clip keeps its level."""
    ceiling = 10 ** (ceiling_db / 20)
    need = np.minimum(1.0, ceiling / np.maximum(_oversampled_abs(samples), 1e-9))
    if need.min() >= 1.0:
        return samples
    held = _window_min(need, 1024)
    c = np.concatenate([[0.0], np.cumsum(held)])
    half = 256
    idx = np.arange(len(held))
    lo, hi = np.maximum(0, idx - half), np.minimum(len(held), idx + half)
    gain = np.minimum((c[hi] - c[lo]) / (hi - lo), need)
    shape = (len(samples),) + (1,) * (samples.ndim - 1)
    return samples * gain.reshape(shape).astype(samples.dtype)


def normalise_loudness(samples, target, ceiling_db=TRUE_PEAK_CEILING):
    """Gain to the target loudness; peaks over the true-peak ceiling are limited, not the whole clip
    turned down, so every clip reaches its loudness."""
    for _ in range(3):
        samples = limit(samples * 10 ** ((target - loudness_of(samples)) / 20), ceiling_db)
        if abs(loudness_of(samples) - target) < 0.05:
            break
    return samples


def speak(text, wav, stretch=1.0, target=WORD_LUFS):
    """flite, trimmed of leading and trailing silence, loudness-normalised, with 40 ms of air each side."""
    raw = wav + ".raw.wav"
    trimmed = wav + ".trim.wav"
    run(VOICE + ["--setf", "duration_stretch=%.3f" % stretch, "-t", text, "-o", raw])
    # A low threshold keeps the soft starts and ends of words ("h" of hop, "s" of birds).
    run(["sox", "-R", "-D", raw, "-r", str(RATE), "-c", "1", "-b", "16", trimmed, "highpass", "60",
         "silence", "1", "0.01", "0.3%", "reverse", "silence", "1", "0.01", "0.3%", "reverse",
         "pad", "0.04", "0.04"])
    samples = read_wav(trimmed)
    write_wav(wav, normalise_loudness(samples, target))
    os.remove(raw)
    os.remove(trimmed)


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
        write_wav(wav, normalise_loudness(effect(name), EFFECT_LUFS[name]))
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
    with tempfile.TemporaryDirectory() as tmp:
        seg = normalise_loudness(seg, MUSIC_LUFS)
        wav = os.path.join(tmp, "m.wav")
        write_wav(wav, seg.reshape(-1), channels=2)
        encode_ogg(wav, os.path.join(out, rel), quality=4)
