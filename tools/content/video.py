"""Videos: frames drawn with Pillow and piped to ffmpeg (AV1 yuv420p + Opus in WebM; songs 1920x1080,
the rest 1280x720)."""
import functools
import math
import os
import random
import subprocess
import tempfile

import numpy as np
from PIL import Image, ImageDraw

import art
import figures
import manifest as M
import midi
import picture_jobs
import song_audio
import sound

W, H, FPS = 1280, 720, 25
# Songs fill the whole screen for minutes: drawn at 1080p, sharp on the screens children use. Their
# pictures are laid out in the 1280x720 frame of the other videos and drawn K times larger.
SONG_W, SONG_H = 1920, 1080
K = SONG_W / W
# The song videos' row of beat dots runs along the top, clear of the app's subtitle bar at the bottom:
# its centre height and the largest dot's radius with its ring, in song video pixels from the top.
BEAT_DOTS_Y, BEAT_DOT_REACH = 99, 39
# A song's picture changes on its beats and words: drawn on twos, as cartoons are, each word still
# lights up within half a frame (40 ms) of being sung, and the songs cost half as much to encode.
SONG_FPS = 12.5
# The emoji each kind of video draws: the build lists their vector sources as the job's inputs.
EMOJI = {"song": ("🎵", "🎶"), "intro": ("✨",), "reward": ("🏆",)}


# AV1 in WebM with Opus sound: dav1d decodes it in the app, and a browser's own video element
# plays the same file. Chosen by SSIM against the earlier H.264 clips, size and encode time:
# preset 10 at CRF 38 keeps SSIM at 0.988 (confetti) to 0.998 (flash cards) at about the H.264
# clips' size (a song 15 % smaller, the reward 10 % larger), where preset 8 takes twice the time
# for 0.002 more SSIM. A key frame every 2 s.
VIDEO_CODEC = ["-c:v", "libsvtav1", "-preset", "10", "-crf", "38", "-pix_fmt", "yuv420p", "-svtav1-params", "lp=2"]
AUDIO_CODEC = ["-c:a", "libopus", "-b:a", "64k", "-ac", "2", "-ar", "48000"]
EXT = ".webm"


def _ffmpeg_encode(frames, audio_wav, dst, seconds, fps=FPS, size=(W, H)):
    """Streams frames into the AV1 encoder. Its thread count is fixed so the output is the same on
    any machine. The frames go in as BGR, for which ffmpeg's conversion to 4:2:0 costs half that of
    RGB."""
    tmp = dst + ".tmp" + EXT
    cmd = ["ffmpeg", "-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "%dx%d" % size,
           "-r", str(fps), "-i", "-", "-i", audio_wav, "-map", "0:v", "-map", "1:a"] + VIDEO_CODEC + \
          ["-g", str(int(round(2 * fps)))] + AUDIO_CODEC + \
          ["-t", "%.3f" % seconds, "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
           "-map_metadata", "-1", tmp]
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        for frame in frames:
            p.stdin.write((frame if frame.mode == "RGB" else frame.convert("RGB")).tobytes("raw", "BGR"))
        p.stdin.close()
    except BrokenPipeError:
        pass
    err = p.stderr.read().decode(errors="replace")
    if p.wait() != 0:
        raise RuntimeError("ffmpeg failed on %s: %s" % (dst, err[-600:]))
    os.replace(tmp, dst)


def _load(out, rel):
    return Image.open(os.path.join(out, rel)).convert("RGBA")


def _background(out, rel, size=(W, H)):
    im = _load(out, rel)
    return im if im.size == size else im.resize(size, Image.LANCZOS)


def _scaled(im, s):
    w, h = max(1, int(im.width * s)), max(1, int(im.height * s))
    return im.resize((w, h), Image.BILINEAR)


def _over(dst, src, xy):
    """src drawn over an opaque RGB frame, centred at xy; parts past the edges are cut off. Pasting
    through the alpha mask costs a fraction of compositing the whole frame in RGBA."""
    dst.paste(src, (int(round(xy[0] - src.width / 2)), int(round(xy[1] - src.height / 2))), src)


def _turner(limit=64):
    """turned(key, im, degrees): im turned by degrees, to half a degree, less than a swinging
    figure moves from one frame to the next. Swings come back to the same angles, so each turn of
    the picture named key is drawn once; a spin, whose angles never repeat, only fills the cache."""
    cache = {}

    def turned(key, im, degrees):
        q = round(degrees * 2)
        if not q:
            return im
        if (key, q) not in cache:
            if len(cache) >= limit:
                cache.clear()
            cache[(key, q)] = im.rotate(q / 2, resample=Image.BICUBIC, expand=True)
        return cache[(key, q)]
    return turned


def _pop(t, dur=0.45):
    """Scale of a pop-in animation: 0 -> overshoot -> 1."""
    if t <= 0:
        return 0.0
    if t >= dur:
        return 1.0
    x = t / dur
    return math.sin(x * math.pi * 0.5) * (1 + 0.25 * math.sin(x * math.pi))


def _mix_to_wav(path, length, parts):
    """parts: (samples mono or stereo, start seconds, gain). Written as stereo at the loudness of
    the word clips, its peaks limited, so every video plays as loud as the rest of the app."""
    n = int(length * sound.RATE)
    buf = np.zeros((n, 2), dtype=np.float32)
    for samples, at, gain in parts:
        s = samples if samples.ndim == 2 else np.stack([samples, samples], axis=1)
        i = int(at * sound.RATE)
        if i >= n:
            continue
        end = min(n, i + len(s))
        buf[i:end] += s[:end - i] * gain
    fade = min(n, int(0.3 * sound.RATE))
    buf[n - fade:] *= np.linspace(1, 0, fade)[:, None]
    sound.write_wav(path, sound.normalise_loudness(buf, sound.WORD_LUFS).reshape(-1), channels=2)


def _decode(path):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "d.wav")
        sound.run(["ffmpeg", "-y", "-v", "error", "-i", path, "-ac", "1", "-ar", str(sound.RATE), wav])
        return sound.read_wav(wav)


# ---------------------------------------------------------------- flash-card clip

FIRST_SAY = 1.0
SAY_GAP = 1.3       # quiet between the two times the word is said
CARD_SECONDS = (6.0, 8.0)

def motion_of(word, unit):
    """How the picture comes alive: as the manifest says, else people doing something work and the
    unit's own motion (animals walk, places are looked over slowly) or objects bounce in and turn."""
    if "motion" in word:
        return word["motion"]
    if word["id"].endswith("ing"):
        return "work"
    return unit.get("motion", "turn")


def _ease_in(t, dur):
    """0 -> 1 over dur: a drop from above that lands with two small bounces."""
    if t >= dur:
        return 1.0, 0.0
    x = max(0.0, t / dur)
    fall = x * x * (3 - 2 * x)
    bounce = abs(math.sin(x * math.pi * 2.5)) * (1 - x) * 0.25
    return fall, bounce


def pose(motion, t):
    """(dx, dy, angle, x scale, y scale) of the picture at clip time t; x scale below 0 mirrors it."""
    k = max(0.0, t - 0.8)  # the motion starts once the picture has landed
    s = math.sin
    if motion == "hop":
        h = abs(s(math.pi * 1.6 * k))
        return 0, -70 * h, 0, 1, 1 - 0.08 * (1 - h) * min(1, k * 4)
    if motion == "kick":
        ph = (k * 0.9) % 1.0
        return 0, 0, 22 * s(math.pi * min(1, ph * 3)) if ph < 0.34 else 0, 1, 1
    if motion == "dance":
        return 18 * s(2 * math.pi * 1.0 * k), -22 * abs(s(2 * math.pi * 1.0 * k)), 12 * s(2 * math.pi * 1.0 * k), 1, 1
    if motion == "run":
        return 90 * s(2 * math.pi * 0.35 * k), -18 * abs(s(2 * math.pi * 2.2 * k)), -6, 1 if math.cos(2 * math.pi * 0.35 * k) >= 0 else -1, 1
    if motion in ("ride", "drive", "glide"):
        bob = 0 if motion == "glide" else -8 * abs(s(2 * math.pi * 2 * k))
        return 90 * s(2 * math.pi * 0.25 * k), bob, 5 * s(2 * math.pi * 0.25 * k) if motion == "glide" else 0, \
            1 if math.cos(2 * math.pi * 0.25 * k) >= 0 else -1, 1
    if motion == "swim":
        return 90 * s(2 * math.pi * 0.3 * k), 20 * s(2 * math.pi * 1.2 * k), 10 * math.cos(2 * math.pi * 1.2 * k), \
            1 if math.cos(2 * math.pi * 0.3 * k) >= 0 else -1, 1
    if motion == "climb":
        ph = (k * 0.5) % 1.0
        step = math.floor(ph * 4) + min(1, (ph * 4 % 1) * 3)
        return 10 * s(2 * math.pi * 2 * k), 70 - 35 * step, 6 * s(2 * math.pi * 2 * k), 1, 1
    if motion == "breathe":
        # a sleeper's slow breath, and a gentle rock of the bed
        b = 0.06 * s(2 * math.pi * 0.5 * k)
        return 0, 0, 3 * s(2 * math.pi * 0.25 * k), 1 + b, 1 + b
    if motion == "nod":
        return 0, 6 * s(2 * math.pi * 1.1 * k), 7 * s(2 * math.pi * 1.1 * k), 1, 1
    if motion == "work":
        return 12 * s(2 * math.pi * 2.5 * k), 0, 6 * s(2 * math.pi * 2.5 * k + 1), 1, 1
    if motion == "fly":
        return 60 * s(2 * math.pi * 0.3 * k), -40 * s(2 * math.pi * 0.6 * k), 10 * s(2 * math.pi * 0.6 * k), 1, 1
    if motion == "bounce":
        h = abs(s(math.pi * 1.4 * k))
        return 0, -60 * h, 200 * k % 360, 1 + 0.08 * (1 - h), 1 - 0.1 * (1 - h)
    if motion == "yoyo":
        return 0, -90 * abs(s(math.pi * 0.8 * k)) + 45, 0, 1, 1
    if motion == "beat":
        p = max(0.0, 1 - ((k * 2.0) % 1.0) * 4)
        return 0, 6 * p, 0, 1 + 0.06 * p, 1 - 0.06 * p
    if motion == "march":
        return 40 * s(2 * math.pi * 0.3 * k), -10 * abs(s(2 * math.pi * 1.5 * k)), 5 * s(2 * math.pi * 1.5 * k), 1, 1
    if motion == "flip":
        ph = (k * 0.4) % 1.0
        return 0, -80 * s(math.pi * min(1, ph * 2.5)) if ph < 0.4 else 0, 360 * min(1, ph * 2.5) if ph < 0.4 else 0, 1, 1
    if motion == "walk":
        return 90 * s(2 * math.pi * 0.2 * k), -10 * abs(s(2 * math.pi * 1.6 * k)), 4 * s(2 * math.pi * 1.6 * k), \
            1 if math.cos(2 * math.pi * 0.2 * k) >= 0 else -1, 1
    if motion == "look":
        # looked over: panned slowly from side to side while coming closer
        z = 1 + 0.12 * min(1, k / 5)
        return 45 * s(2 * math.pi * 0.25 * k), 8 * s(2 * math.pi * 0.5 * k), 0, z, z
    # turn: a whole turn about the upright axis once between the two words, and a rock and a float
    # all the while, so a thing is never still
    ph = (k - 1.2) / 1.2
    turn = math.cos(2 * math.pi * ph) if 0 <= ph <= 1 else 1.0
    return 0, -16 * s(2 * math.pi * 0.8 * k), 8 * s(2 * math.pi * 0.6 * k), turn, 1


def flashcard_timing(speech_seconds):
    """The two times the word is said and the clip's length."""
    second = FIRST_SAY + speech_seconds + SAY_GAP
    seconds = min(CARD_SECONDS[1], max(CARD_SECONDS[0], round(second + speech_seconds + 1.6, 2)))
    return [FIRST_SAY, second], seconds


ACT_STEPS = 12  # drawings of one swing of a drawn child; at 25 fps a 1 s swing changes every other frame


def _actor(word):
    return next((layer["child"] for layer in word["art"].get("layers", [])
                 if layer.get("child") in figures.ACTIONS and layer.get("part") != "head"), None)


def _acting_frames(word, size):
    """The word's picture at each step of its drawn child's swing, all framed alike (the box of the
    whole swing), or None for a picture without a drawn child."""
    if not _actor(word):
        return None
    layers = word["art"]["layers"]
    steps = figures.ACTIONS[_actor(word)].get("steps", ACT_STEPS)
    scenes = [figures.compose(figures.acting_layers(layers, k / steps)) for k in range(steps)]
    boxes = [sc.ink_box() for sc in scenes[::3]]
    box = (min(b[0] for b in boxes) - 2, min(b[1] for b in boxes) - 2, max(b[2] for b in boxes) + 2,
           max(b[3] for b in boxes) + 2)
    out = []
    for sc in scenes:
        body = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        art.paste(body, sc.fit_image(round(size * 0.92), box), (size / 2, size / 2))
        im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        art.with_shadow(im, body, (0, 0), radius=6, offset=(0, 6), opacity=0.25, center=False)
        out.append(im)
    return out


def flashcard_job(out, word, unit, rel):
    bg = _background(out, "Backgrounds/Unit%d.png" % unit["unit"]).convert("RGB")
    pic = _scaled(_load(out, "Words/%s.png" % word["id"]), 0.95)
    acting = _acting_frames(word, pic.width)
    if acting:
        pic = acting[0]
    speech = _decode(os.path.join(out, "Speech/%s.ogg" % word["id"]))
    says, seconds = flashcard_timing(len(speech) / sound.RATE)
    speech_len = len(speech) / sound.RATE
    motion = motion_of(word, unit)
    accent = art.hex_rgb(unit["colors"]["accent"])
    card = art.Canvas(620, 640)
    card.rrect((10, 10, 610, 620), 60, accent)
    card.rrect((26, 26, 594, 604), 48, (255, 253, 246, 255))
    base = bg.convert("RGBA")
    art.with_shadow(base, card.done(), (W / 2, H / 2 + 4), radius=10, offset=(0, 10), opacity=0.3)
    base = base.convert("RGB")
    # the word as it is said ("hot dog", "yo-yo"), not its resource id
    label = art.fit_text(M.written(word), 520, 104, fill=(52, 58, 94, 255))
    lit = art.fit_text(M.written(word), 520, 104, fill=(20, 142, 206, 255))
    lit_big = _scaled(lit, 1.08)
    centre = (W / 2, H / 2 - 70)
    edge = 62  # the picture drops in from behind the top of the card's face
    inner = (W / 2 - 284, H / 2 - 290, W / 2 + 284, H / 2 + 160)  # the card's face above its word

    turned = _turner()

    @functools.lru_cache(maxsize=16)
    def sized(flip, w, h, phase=0):
        p = acting[phase] if acting else pic
        p = p.transpose(Image.FLIP_LEFT_RIGHT) if flip else p
        return p if (w, h) == p.size else p.resize((w, h), Image.BILINEAR)
    period = figures.ACTIONS[_actor(word)]["period"] if acting else 1.0
    steps = len(acting) if acting else 1

    def frames():
        for k in range(int(round(seconds * FPS))):
            t = k / FPS
            f = base.copy()
            fall, bounce = _ease_in(t, 0.8)
            dx, dy, angle, sx, sy = pose(motion, t)
            if acting:  # the child's own limbs carry the action; the picture as a whole only sways
                dx, dy, angle = dx * 0.3, dy * 0.3, angle * 0.3
            phase = int(max(0.0, t - 0.8) / period * steps) % steps if acting else 0
            key = (sx < 0, max(1, int(pic.width * abs(sx))), max(1, int(pic.height * sy)), phase)
            p = turned(key, sized(*key), angle)
            x = centre[0] + dx
            y = centre[1] + dy - (1 - fall) * 520 - bounce * 160
            if fall >= 1.0:
                # the picture's ink stays on the card's face, however far its motion takes it
                ink = p.getbbox() or (0, 0, p.width, p.height)
                x0, y0 = x - p.width / 2, y - p.height / 2
                x += max(0.0, inner[0] - (x0 + ink[0])) - max(0.0, x0 + ink[2] - inner[2])
                y += max(0.0, inner[1] - (y0 + ink[1])) - max(0.0, y0 + ink[3] - inner[3])
            if y + p.height / 2 > edge:
                top = max(0, int(round(edge - (y - p.height / 2))))
                _over(f, p.crop((0, top, p.width, p.height)), (x, y + top / 2))
            # the word is written once the picture has landed, and lights up while it is said
            if t >= 0.6:
                said = any(at <= t <= at + speech_len + 0.15 for at in says)
                lab = lit_big if said else label
                a = min(1.0, (t - 0.6) / 0.3)
                if a < 1:
                    lab = lab.copy()
                    lab.putalpha(lab.getchannel("A").point(lambda v: int(v * a)))
                f.paste(lab, (int(W / 2 - lab.width / 2), int(H / 2 + 215 - lab.height / 2)), lab)
            yield f

    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "a.wav")
        # the word as loud as its clip in the games
        _mix_to_wav(wav, seconds, [(speech, at - 0.04, 1.0) for at in says])
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), seconds)


# ---------------------------------------------------------------- songs

def lit_word(times, now):
    """Index of the line's word being sung at `now` (the last one started), -1 before the first."""
    return max((i for i, at in enumerate(times) if at <= now), default=-1)


def song_job(out, song, words, rel, checks, keywords):
    lines, total = M.song_timing(song)
    spb = 60.0 / song["bpm"]
    unit_bg = _background(out, "Backgrounds/Unit%d.png" % song["unit"], (SONG_W, SONG_H)).convert("RGB")
    # drawn from the pictures for dense screens, which 1080p shows larger than the ordinary ones are
    dense = picture_jobs.DENSE_SCALE
    char = _load(out, picture_jobs.dense("Characters/%s.png" % song["character"]))
    pics = {}
    for k, v in words.items():
        # the shadow is drawn once; frames only scale the finished picture while it pops in
        p = _scaled(_load(out, picture_jobs.dense("Words/%s.png" % v)), 1.05 * K / dense)
        sh, pad = art.shadow_of(p, round(8 * K), 0.25)
        full = Image.new("RGBA", sh.size, (0, 0, 0, 0))
        full.alpha_composite(sh, (0, round(10 * K)))
        full.alpha_composite(p, (pad, pad))
        pics[k] = full
    rot_cache = {}

    def char_at(lean):
        key = round(lean * 2) / 2
        if key not in rot_cache:
            rot_cache[key] = _scaled(char, 0.78 * K / dense).rotate(key, resample=Image.BICUBIC, expand=True)
        return rot_cache[key]

    def dot(r, col):
        ring = round(4 * K)
        d = art.Canvas(2 * r + 2 * ring, 2 * r + 2 * ring)
        d.ellipse((ring, ring, 2 * r + ring, 2 * r + ring), col, (52, 58, 94, 120), round(3 * K))
        return d.done()
    small = round(14 * K)
    dot_now, dot_past, dot_next = (dot(BEAT_DOT_REACH - round(4 * K), (20, 142, 206, 255)), dot(small, (255, 255, 255, 255)),
                                   dot(small, (255, 255, 255, 150)))
    title = art.fit_text(song["title"], round(900 * K), round(110 * K), fill=(255, 255, 255, 255), outline=(52, 58, 94, 255),
                         stroke=round(8 * K))
    rng = random.Random(song["bpm"] * 7 + song["unit"])
    notes_em = [art.emoji(ch, 70 * K) for ch in EMOJI["song"]]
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
        for k in range(int(total * SONG_FPS)):
            t = k / SONG_FPS
            # a word or picture shows on the frame nearest its time, never a whole frame late
            now = t + 0.5 / SONG_FPS
            beat = t / spb
            f = unit_bg.copy()
            # floating music notes
            for x, phase, em in floaters:
                y = (H - ((t * 40 + phase * H) % (H + 100))) * K
                _over(f, em, ((x + math.sin(t + phase * 6) * 20) * K, y))
            # the character dances on the beat: hop on each beat, lean left and right every two
            hop = abs(math.sin(math.pi * beat)) * 28
            lean = math.sin(math.pi * beat / 2) * 6
            _over(f, char_at(lean), (300 * K, (470 - hop) * K))
            # the picture of the last sung keyword, popping in when it is sung
            shown = None
            for at, key in keyword_events:
                if at <= now:
                    shown = (at, key)
            li = current_line(now)
            if shown and li is not None and int(shown[1].split(":")[0]) == li:
                s = _pop(now - shown[0], 0.4)
                p = pics[shown[1]] if s == 1.0 else _scaled(pics[shown[1]], s)
                _over(f, p, (860 * K, (330 + math.sin(t * 3) * 10) * K))
            # a row of beat dots: one per word of the line, the sung one big and bright
            if li is not None and now <= lines[li]["end"] + 0.4:
                line = lines[li]
                n = len(line["words"])
                cur = lit_word(line["times"], now)
                for i in range(n):
                    x = (W / 2 + (i - (n - 1) / 2) * 70) * K
                    _over(f, dot_now if i == cur else (dot_past if i < cur else dot_next), (x, BEAT_DOTS_Y))
            # title over the intro
            intro_end = lines[0]["times"][0]
            if t < intro_end:
                s = _pop(t, 0.5)
                a = min(1.0, (intro_end - t) / 0.4)
                ti = _scaled(title, s)
                if a < 1:
                    ti.putalpha(ti.getchannel("A").point(lambda v: int(v * a)))
                _over(f, ti, (W / 2 * K, 160 * K))
            yield f

    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "song.wav")
        song_audio.song_audio(song, wav, os.path.join(out, checks), keywords)
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), total, SONG_FPS, (SONG_W, SONG_H))


# ---------------------------------------------------------------- intro and reward

def _fanfare(bpm, bars, key=60):
    s = midi.Song(bpm)
    midi.accompaniment(s, key, bars)
    return s


def intro_job(out, chars, rel):
    seconds = 5.0
    bg = _background(out, "Backgrounds/Home.png")
    logo = _load(out, "UI/Logo.png")
    logo_shadow = art.shadow_of(logo, 8, 0.25)[0]
    cims = [_scaled(_load(out, "Characters/%s.png" % c), 0.52) for c in M.CHARACTERS]
    star_em = art.emoji(EMOJI["intro"][0], 90)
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
            art.paste_clipped(f, logo_shadow, (W / 2, y + bounce + 10))
            art.paste_clipped(f, logo, (W / 2, y + bounce))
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
        # The splash scene plays the jingle (Sounds/Intro) itself, 0.25 s in, and the music waits
        # for the home menu; so the clip carries only what goes with its pictures: a pop as each
        # character appears, then the greeting, each at the level of its own clip.
        voice = os.path.join(tmp, "v.wav")
        sound.speak("Hello! Let's play and learn!", voice)
        pop = sound.normalise_loudness(sound.effect("Pop"), sound.EFFECT_LUFS["Pop"])
        pops = [(pop, 1.2 + i * 0.35, 1.0) for i in range(4)]
        wav = os.path.join(tmp, "a.wav")
        _mix_to_wav(wav, seconds, [(sound.read_wav(voice), 2.8, 1.0)] + pops)
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), seconds)


def reward_job(out, chars, rel):
    seconds = 10.0
    bpm = 120
    bg = _background(out, "Backgrounds/Home.png")
    cims = [_scaled(_load(out, "Characters/%s.png" % c), 0.55) for c in M.CHARACTERS]
    trophy = art.emoji(EMOJI["reward"][0], 260)
    star_im = _scaled(_load(out, "UI/Star.png"), 0.7)
    rng = random.Random(9)
    colors = [(255, 93, 143), (255, 159, 28), (56, 193, 114), (47, 168, 255), (140, 108, 255), (255, 214, 64)]
    confetti = [(rng.uniform(0, W), rng.uniform(-H, 0), rng.uniform(80, 200), rng.choice(colors), rng.uniform(0, 6))
                for _ in range(120)]
    banner = art.fit_text("You did it!", 900, 120, fill=(255, 255, 255, 255), outline=(255, 93, 143, 255), stroke=10)
    glow = functools.lru_cache(maxsize=4)(lambda size: art.radial_glow(size, (255, 240, 170, 200)))
    turned = _turner()

    def frames():
        for k in range(int(seconds * FPS)):
            t = k / FPS
            beat = t * bpm / 60
            f = bg.copy()
            s = _pop(t - 0.3, 0.6)
            if s > 0:
                art.paste(f, glow(int(560 * s) + 1), (W / 2, 280))
                tr = turned("trophy", trophy, math.sin(t * 3) * 4) if s == 1.0 else \
                    _scaled(trophy, s).rotate(math.sin(t * 3) * 4, resample=Image.BICUBIC, expand=True)
                art.paste(f, tr, (W / 2, 280))
            for i, dx in enumerate((-360, 360)):
                ss = _pop(t - 0.8 - i * 0.2, 0.4)
                if ss > 0:
                    art.paste(f, _scaled(star_im, ss * (1 + 0.08 * math.sin(t * 6 + i))), (W / 2 + dx, 250))
            for i, cim in enumerate(cims):
                hop = abs(math.sin(math.pi * (beat + i * 0.5))) * 40
                lean = math.sin(math.pi * (beat + i) / 2) * 8
                art.paste(f, turned(i, cim, lean), (W * (0.14 + 0.24 * i), 590 - hop))
            if t > 1.2:
                bs = _pop(t - 1.2, 0.5)
                art.paste(f, banner if bs == 1.0 else _scaled(banner, bs), (W / 2, 520))
            # confetti pieces are opaque and small: drawn straight onto the frame
            d = ImageDraw.Draw(f)
            for x, y0, speed, col, ph in confetti:
                y = y0 + t * speed * 1.6
                if 0 <= y <= H:
                    xx = x + math.sin(t * 2 + ph) * 30
                    wdt = 6 * abs(math.cos(t * 4 + ph)) + 2
                    d.rectangle((xx - wdt, y - 8, xx + wdt, y + 8), col + (255,))
            if t > seconds - 0.6:
                a = (t - (seconds - 0.6)) / 0.6
                f = Image.blend(f, Image.new("RGBA", f.size, (0, 0, 0, 255)), a)
            yield f

    with tempfile.TemporaryDirectory() as tmp:
        mw = os.path.join(tmp, "m.wav")
        sound.render_midi(_fanfare(bpm, 5, 60), 22, mw, gain=0.45)
        music = sound.read_stereo(mw)
        voice = os.path.join(tmp, "v.wav")
        sound.speak("You did it! Well done!", voice)
        wav = os.path.join(tmp, "a.wav")
        _mix_to_wav(wav, seconds, [(music, 0.0, 0.55), (sound.effect("Applause"), 0.2, 0.6),
                                   (sound.effect("Correct"), 0.3, 0.5), (sound.read_wav(voice), 1.3, 1.0)])
        _ffmpeg_encode(frames(), wav, os.path.join(out, rel), seconds)
