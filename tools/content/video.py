"""Videos: frames drawn with Pillow and piped to ffmpeg (H.264 yuv420p + AAC in MP4, 1280x720, 25 fps)."""
import math
import os
import random
import re
import subprocess
import tempfile

import numpy as np
from PIL import Image

import art
import manifest as M
import midi
import sound

W, H, FPS = 1280, 720, 25


def _ffmpeg_encode(frames, audio_wav, dst, seconds):
    """Streams RGB frames into x264. Thread count is fixed so the output is the same on any machine."""
    tmp = dst + ".tmp.mp4"
    cmd = ["ffmpeg", "-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (W, H),
           "-r", str(FPS), "-i", "-", "-i", audio_wav,
           "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast", "-crf", "27",
           "-tune", "animation", "-pix_fmt", "yuv420p", "-threads", "2", "-g", "50",
           "-c:a", "aac", "-b:a", "96k", "-ac", "2", "-ar", "48000", "-t", "%.3f" % seconds,
           "-movflags", "+faststart", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
           "-map_metadata", "-1", tmp]
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        for frame in frames:
            p.stdin.write(frame.convert("RGB").tobytes())
        p.stdin.close()
    except BrokenPipeError:
        pass
    err = p.stderr.read().decode(errors="replace")
    if p.wait() != 0:
        raise RuntimeError("ffmpeg failed on %s: %s" % (dst, err[-600:]))
    os.replace(tmp, dst)


def _load(out, rel):
    return Image.open(os.path.join(out, rel)).convert("RGBA")


def _background(out, rel):
    return _load(out, rel).resize((W, H), Image.LANCZOS)


def _scaled(im, s):
    w, h = max(1, int(im.width * s)), max(1, int(im.height * s))
    return im.resize((w, h), Image.BILINEAR)


def _pop(t, dur=0.45):
    """Scale of a pop-in animation: 0 -> overshoot -> 1."""
    if t <= 0:
        return 0.0
    if t >= dur:
        return 1.0
    x = t / dur
    return math.sin(x * math.pi * 0.5) * (1 + 0.25 * math.sin(x * math.pi))


def _mix_to_wav(path, length, parts):
    """parts: (samples mono or stereo, start seconds, gain). Written as stereo, peak -1 dB."""
    n = int(length * sound.RATE)
    buf = np.zeros((n, 2), dtype=np.float32)
    for samples, at, gain in parts:
        s = samples if samples.ndim == 2 else np.stack([samples, samples], axis=1)
        i = int(at * sound.RATE)
        if i >= n:
            continue
        end = min(n, i + len(s))
        buf[i:end] += s[:end - i] * gain
    peak = np.max(np.abs(buf))
    if peak > 0:
        buf *= 0.89 / peak
    fade = min(n, int(0.3 * sound.RATE))
    buf[n - fade:] *= np.linspace(1, 0, fade)[:, None]
    sound.write_wav(path, buf.reshape(-1), channels=2)


def _decode(path):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "d.wav")
        sound.run(["ffmpeg", "-y", "-v", "error", "-i", path, "-ac", "1", "-ar", str(sound.RATE), wav])
        return sound.read_wav(wav)


# ---------------------------------------------------------------- flash-card clip

def flashcard_job(out, word, unit, rel):
    bg = _background(out, "Backgrounds/Unit%d.png" % unit["unit"]).convert("RGB")
    pic = _load(out, "Words/%s.png" % word["id"])
    speech = _decode(os.path.join(out, "Speech/%s.ogg" % word["id"]))
    say_at = 0.7
    seconds = max(3.0, round(say_at + len(speech) / sound.RATE + 1.2, 2))
    accent = art.hex_rgb(unit["colors"]["accent"])
    # static card
    card = art.Canvas(620, 640)
    card.rrect((10, 10, 610, 620), 60, accent)
    card.rrect((26, 26, 594, 604), 48, (255, 253, 246, 255))
    card_im = card.done()
    base = bg.convert("RGBA")
    art.with_shadow(base, card_im, (W / 2, H / 2 + 4), radius=10, offset=(0, 10), opacity=0.3)
    base = base.convert("RGB")
    label = art.fit_text(M.written(word), 520, 96, fill=art.INK if hasattr(art, "INK") else (52, 58, 94, 255))
    letters = len(M.written(word))
    glow = art.radial_glow(520, (255, 240, 170, 150))

    def frames():
        for k in range(int(seconds * FPS)):
            t = k / FPS
            f = base.copy().convert("RGBA")
            s = _pop(t, 0.5)
            # gentle bob and a happy wiggle while the word is said
            bob = math.sin(t * 2 * math.pi * 0.8) * 8
            wig = math.sin((t - say_at) * 2 * math.pi * 2.5) * 4 if say_at <= t <= say_at + 0.8 else 0
            if say_at <= t <= say_at + 1.0:
                a = 1 - abs((t - say_at) - 0.5) * 2
                g = glow.copy()
                g.putalpha(g.getchannel("A").point(lambda v: int(v * max(0, a))))
                art.paste(f, g, (W / 2, H / 2 - 70))
            if s > 0:
                p = _scaled(pic, 0.95 * s)
                if wig:
                    p = p.rotate(wig, resample=Image.BICUBIC, expand=True)
                art.paste(f, p, (W / 2, H / 2 - 70 + bob))
            # the word is written letter by letter, then stays
            shown = min(letters, int(max(0, (t - 0.45)) * 14))
            if shown > 0:
                part = label.crop((0, 0, int(label.width * shown / letters) + 1, label.height))
                art.paste(f, part, (W / 2 - label.width / 2, H / 2 + 215 - label.height / 2), center=False)
            yield f

    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "a.wav")
        _mix_to_wav(wav, seconds, [(speech, say_at, 1.0)])
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), seconds)


# ---------------------------------------------------------------- songs

MAJOR = [0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19]


def song_melody(song):
    """One note per sung word: a chord tone of the bar's chord, rising and falling along the line."""
    lines, _ = M.song_timing(song)
    key = song.get("key", 60)
    notes = []
    for li, line in enumerate(lines):
        for wi, beat in enumerate(line["beats"]):
            bar = int(beat // 4)
            chord = midi.PROGRESSION[bar % len(midi.PROGRESSION)]
            contour = [0, 1, 2, 1, 2, 1, 0, 1][wi % 8]
            pitch = key + 12 + chord[contour] - (12 if chord[contour] > 9 else 0)
            notes.append((li, wi, beat, pitch))
    return notes


def song_audio(song, wav_path):
    lines, total = M.song_timing(song)
    spb = 60.0 / song["bpm"]
    total_beats = total / spb
    bars = int(math.ceil(total_beats / 4))
    s = midi.Song(song["bpm"])
    midi.accompaniment(s, song.get("key", 60) - 12 + 12, bars, melody=False)
    s.program(3, 73)  # flute doubles the voice
    s.volume(3, 70)
    notes = song_melody(song)
    for idx, (li, wi, beat, pitch) in enumerate(notes):
        nxt = notes[idx + 1][2] if idx + 1 < len(notes) else beat + 1
        s.note(3, beat, max(0.25, min(1.0, nxt - beat) * 0.9), pitch, 70)
    with tempfile.TemporaryDirectory() as tmp:
        mw = os.path.join(tmp, "music.wav")
        sound.render_midi(s, total_beats + 2, mw, gain=0.4)
        music = sound.read_stereo(mw)
        parts = [(music, 0.0, 0.5)]
        cache = {}
        for idx, (li, wi, beat, pitch) in enumerate(notes):
            word = re.sub(r"[^A-Za-z']", "", lines[li]["words"][wi])
            start = lines[li]["times"][wi]
            end = lines[li]["times"][wi + 1] if wi + 1 < len(lines[li]["times"]) else lines[li]["end"]
            gap = max(0.2, end - start)
            esp_pitch = int(np.clip(40 + (pitch - song.get("key", 60) - 12) * 2.5, 20, 90))
            key = (word.lower(), esp_pitch)
            if key not in cache:
                w = os.path.join(tmp, "w%d.wav" % len(cache))
                sound.speak(word, w, pitch=esp_pitch, speed=150)
                cache[key] = sound.read_wav(w)
            v = cache[key]
            limit = gap * 0.95
            if len(v) / sound.RATE > limit:
                # squeeze a long word into its beat so the next word starts on time
                src = os.path.join(tmp, "fit_in.wav")
                dst = os.path.join(tmp, "fit_out.wav")
                sound.write_wav(src, v)
                factor = min(2.5, (len(v) / sound.RATE) / limit)
                sound.run(["sox", "-R", src, dst, "tempo", "-s", "%.3f" % factor])
                v = sound.read_wav(dst)[: int(limit * sound.RATE)]
            parts.append((v, max(0.0, start - 0.03), 1.0))
        _mix_to_wav(wav_path, total, parts)
    return total


def song_job(out, song, words, rel):
    lines, total = M.song_timing(song)
    spb = 60.0 / song["bpm"]
    unit_bg = _background(out, "Backgrounds/Unit%d.png" % song["unit"])
    char = _load(out, "Characters/%s.png" % song["character"])
    pics = {}
    for k, v in words.items():
        # the shadow is drawn once; frames only scale the finished picture while it pops in
        p = _scaled(_load(out, "Words/%s.png" % v), 1.05)
        sh, pad = art.shadow_of(p, 8, 0.25)
        full = Image.new("RGBA", sh.size, (0, 0, 0, 0))
        full.alpha_composite(sh, (0, 10))
        full.alpha_composite(p, (pad, pad))
        pics[k] = full
    rot_cache = {}

    def char_at(lean):
        key = round(lean * 2) / 2
        if key not in rot_cache:
            rot_cache[key] = _scaled(char, 0.78).rotate(key, resample=Image.BICUBIC, expand=True)
        return rot_cache[key]

    def dot(r, col):
        d = art.Canvas(2 * r + 8, 2 * r + 8)
        d.ellipse((4, 4, 2 * r + 4, 2 * r + 4), col, (52, 58, 94, 120), 3)
        return d.done()
    dot_now, dot_past, dot_next = dot(22, (20, 142, 206, 255)), dot(14, (255, 255, 255, 255)), dot(14, (255, 255, 255, 150))
    title = art.fit_text(song["title"], 900, 110, fill=(255, 255, 255, 255), outline=(52, 58, 94, 255), stroke=8)
    rng = random.Random(song["bpm"] * 7 + song["unit"])
    notes_em = [art.emoji(ch, 70) for ch in ("🎵", "🎶")]
    floaters = [(rng.uniform(100, W - 100), rng.uniform(0, 1), rng.choice(notes_em)) for _ in range(6)]
    keyword_events = []  # (time, picture key)
    for key in sorted(pics, key=lambda k: tuple(int(x) for x in k.split(":"))):
        li, wi = (int(x) for x in key.split(":"))
        keyword_events.append((lines[li]["times"][wi], key))

    def current_line(t):
        cur = None
        for i, line in enumerate(lines):
            if line["times"][0] - 0.1 <= t:
                cur = i
        return cur

    def frames():
        for k in range(int(total * FPS)):
            t = k / FPS
            beat = t / spb
            f = unit_bg.copy()
            # floating music notes
            for x, phase, em in floaters:
                y = H - ((t * 40 + phase * H) % (H + 100))
                art.paste_clipped(f, em, (x + math.sin(t + phase * 6) * 20, y))
            # the character dances on the beat: hop on each beat, lean left and right every two
            hop = abs(math.sin(math.pi * beat)) * 28
            lean = math.sin(math.pi * beat / 2) * 6
            art.paste(f, char_at(lean), (300, 470 - hop))
            # the picture of the last sung keyword, popping in when it is sung
            shown = None
            for at, key in keyword_events:
                if at <= t:
                    shown = (at, key)
            li = current_line(t)
            if shown and li is not None and int(shown[1].split(":")[0]) == li:
                s = _pop(t - shown[0], 0.4)
                p = pics[shown[1]] if s == 1.0 else _scaled(pics[shown[1]], s)
                art.paste(f, p, (860, 330 + math.sin(t * 3) * 10))
            # a row of beat dots: one per word of the line, the sung one big and bright
            if li is not None and t <= lines[li]["end"] + 0.4:
                line = lines[li]
                n = len(line["words"])
                cur = max(i for i, tt in enumerate(line["times"]) if tt <= t) if line["times"][0] <= t else -1
                for i in range(n):
                    x = W / 2 + (i - (n - 1) / 2) * 70
                    art.paste(f, dot_now if i == cur else (dot_past if i < cur else dot_next), (x, 655))
            # title over the intro
            intro_end = lines[0]["times"][0]
            if t < intro_end:
                s = _pop(t, 0.5)
                a = min(1.0, (intro_end - t) / 0.4)
                ti = _scaled(title, s)
                if a < 1:
                    ti.putalpha(ti.getchannel("A").point(lambda v: int(v * a)))
                art.paste(f, ti, (W / 2, 160))
            yield f

    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "song.wav")
        song_audio(song, wav)
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), total)


# ---------------------------------------------------------------- intro and reward

def _fanfare(bpm, bars, key=60):
    s = midi.Song(bpm)
    midi.accompaniment(s, key, bars)
    return s


def intro_job(out, chars, rel):
    seconds = 5.0
    bg = _background(out, "Backgrounds/Home.png")
    logo = _load(out, "UI/Logo.png")
    cims = [_scaled(_load(out, "Characters/%s.png" % c), 0.52) for c in M.CHARACTERS]
    star_em = art.emoji("✨", 90)
    rng = random.Random(5)
    sparkles = [(rng.uniform(150, W - 150), rng.uniform(60, 360), rng.uniform(0.6, 2.5)) for _ in range(10)]

    def frames():
        for k in range(int(seconds * FPS)):
            t = k / FPS
            f = bg.copy()
            for x, y, at in sparkles:
                if t > at:
                    s = 0.6 + 0.4 * math.sin((t - at) * 6)
                    art.paste(f, _scaled(star_em, s), (x, y))
            drop = min(1.0, t / 0.8)
            y = -200 + (250 + 200) * (1 - (1 - drop) ** 3)
            bounce = math.sin(max(0, t - 0.8) * 5) * 12 * math.exp(-max(0, t - 0.8) * 2) if t > 0.8 else 0
            art.with_shadow(f, logo, (W / 2, y + bounce), radius=8, offset=(0, 10), opacity=0.25)
            for i, cim in enumerate(cims):
                at = 1.2 + i * 0.35
                s = _pop(t - at, 0.4)
                if s > 0:
                    hop = abs(math.sin((t - at) * 4)) * 14 if t > at + 0.4 else 0
                    art.paste(f, _scaled(cim, s), (W * (0.2 + 0.2 * i), 560 - hop))
            if t > seconds - 0.5:
                a = (t - (seconds - 0.5)) / 0.5
                f = Image.blend(f, Image.new("RGBA", f.size, (255, 255, 255, 255)), a * 0.6)
            yield f

    with tempfile.TemporaryDirectory() as tmp:
        jingle = sound.effect("Intro")
        voice = os.path.join(tmp, "v.wav")
        sound.speak("Hello! Let's play and learn!", voice, speed=140)
        pops = [(sound.effect("Pop"), 1.2 + i * 0.35, 0.5) for i in range(4)]
        wav = os.path.join(tmp, "a.wav")
        _mix_to_wav(wav, seconds, [(jingle, 0.0, 0.8), (sound.read_wav(voice), 2.8, 1.0)] + pops)
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), seconds)


def reward_job(out, chars, rel):
    seconds = 10.0
    bpm = 120
    bg = _background(out, "Backgrounds/Home.png")
    cims = [_scaled(_load(out, "Characters/%s.png" % c), 0.55) for c in M.CHARACTERS]
    trophy = art.emoji("🏆", 260)
    star_im = _scaled(_load(out, "UI/Star.png"), 0.7)
    rng = random.Random(9)
    colors = [(255, 93, 143), (255, 159, 28), (56, 193, 114), (47, 168, 255), (140, 108, 255), (255, 214, 64)]
    confetti = [(rng.uniform(0, W), rng.uniform(-H, 0), rng.uniform(80, 200), rng.choice(colors), rng.uniform(0, 6))
                for _ in range(120)]
    banner = art.fit_text("You did it!", 900, 120, fill=(255, 255, 255, 255), outline=(255, 93, 143, 255), stroke=10)

    def frames():
        for k in range(int(seconds * FPS)):
            t = k / FPS
            beat = t * bpm / 60
            f = bg.copy()
            s = _pop(t - 0.3, 0.6)
            if s > 0:
                g = art.radial_glow(int(560 * s) + 1, (255, 240, 170, 200))
                art.paste(f, g, (W / 2, 280))
                tr = _scaled(trophy, s).rotate(math.sin(t * 3) * 4, resample=Image.BICUBIC, expand=True)
                art.paste(f, tr, (W / 2, 280))
            for i, dx in enumerate((-360, 360)):
                ss = _pop(t - 0.8 - i * 0.2, 0.4)
                if ss > 0:
                    art.paste(f, _scaled(star_im, ss * (1 + 0.08 * math.sin(t * 6 + i))), (W / 2 + dx, 250))
            for i, cim in enumerate(cims):
                hop = abs(math.sin(math.pi * (beat + i * 0.5))) * 40
                lean = math.sin(math.pi * (beat + i) / 2) * 8
                c = cim.rotate(lean, resample=Image.BICUBIC, expand=True)
                art.paste(f, c, (W * (0.14 + 0.24 * i), 590 - hop))
            if t > 1.2:
                bs = _pop(t - 1.2, 0.5)
                art.paste(f, _scaled(banner, bs), (W / 2, 520))
            cf = art.Canvas(W // 2, H // 2)
            for x, y0, speed, col, ph in confetti:
                y = y0 + t * speed * 1.6
                if 0 <= y <= H:
                    xx = x + math.sin(t * 2 + ph) * 30
                    wdt = 6 * abs(math.cos(t * 4 + ph)) + 2
                    cf.rect((xx / 2 - wdt / 2, y / 2 - 4, xx / 2 + wdt / 2, y / 2 + 4), col + (255,))
            f.alpha_composite(cf.done().resize((W, H), Image.BILINEAR))
            if t > seconds - 0.6:
                a = (t - (seconds - 0.6)) / 0.6
                f = Image.blend(f, Image.new("RGBA", f.size, (0, 0, 0, 255)), a)
            yield f

    with tempfile.TemporaryDirectory() as tmp:
        mw = os.path.join(tmp, "m.wav")
        sound.render_midi(_fanfare(bpm, 5, 60), 22, mw, gain=0.45)
        music = sound.read_stereo(mw)
        voice = os.path.join(tmp, "v.wav")
        sound.speak("You did it! Well done!", voice, speed=140)
        wav = os.path.join(tmp, "a.wav")
        _mix_to_wav(wav, seconds, [(music, 0.0, 0.55), (sound.effect("Applause"), 0.2, 0.6),
                                   (sound.effect("Correct"), 0.3, 0.5), (sound.read_wav(voice), 1.3, 1.0)])
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), seconds)
