#!/usr/bin/python3
"""Measures the app's figures against their budgets and prints one table.

Called by bench/run.sh after a release build; every figure comes from a benchmark run here:
Google Benchmark binaries for the in-process figures, whole-process runs (headless, or windowed
on a private Xvfb display) for start-up, CPU and memory.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

MIB = 1024 * 1024
UNIT_MS = {"s": 1e3, "ms": 1, "us": 1e-3, "ns": 1e-6}
TRACE = re.compile(rb"tovik-trace first-frame (\S+) (\d+)")
GAME_KINDS = ("Pelmanism", "DragAndDrop", "MultipleTap", "SingleTap", "HideAndSeek")
MENUS = ("GameScene", "Games", "ActionSongs", "StorySongs", "FlashCards")


class Figure:
    """One row of the table. A figure without a budget is a reference (the floor), not counted."""

    def __init__(self, name, unit, budget, values, note=""):
        self.name, self.unit, self.budget, self.values, self.note = name, unit, budget, values, note

    def median(self):
        return statistics.median(self.values) if self.values else None

    def ok(self):
        m = self.median()
        return m is not None and m <= self.budget


def fmt(v, unit):
    if v is None:
        return "-"
    if unit in ("ms", "%", "us", "ratio") and v < 10:
        return "%.2f" % v
    if v < 100:
        return "%.1f" % v
    return "%.0f" % v


def progress(text):
    print("  " + text, file=sys.stderr, flush=True)


class SoundServer:
    """A PulseAudio daemon of the benchmark's own, started as the user with a runtime folder of its
    own and a null sink (a sink that plays in real time to nowhere), as a desktop's sound server
    stands between an app and its sound card."""

    def __init__(self, work):
        self.dir = os.path.join(work, "pulse")
        os.makedirs(self.dir, mode=0o700)
        self.socket = os.path.join(self.dir, "native")
        self.process = None
        if not shutil.which("pulseaudio"):
            return
        env = dict(os.environ, XDG_RUNTIME_DIR=self.dir, HOME=self.dir, PULSE_RUNTIME_PATH=self.dir,
                   PULSE_STATE_PATH=os.path.join(self.dir, "state"))
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "-L", "module-null-sink sink_name=bench",
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket) and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.05)

    def ready(self):
        return self.process is not None and self.process.poll() is None and os.path.exists(self.socket)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


class Bench:
    def __init__(self, build, content, runs, seconds):
        self.build, self.content = os.path.abspath(build), os.path.abspath(content)
        self.runs, self.seconds = runs, seconds
        self.tovik = os.path.join(build, "tovik")
        self.work = tempfile.mkdtemp(prefix="tovik-bench-")
        self.display = None
        self.xvfb = None
        self.pulse = None
        self.growth_rows = []
        # With no server to talk to, the client library must not start one of its own.
        self.no_server_config = os.path.join(self.work, "no-autospawn.conf")
        with open(self.no_server_config, "w") as f:
            f.write("autospawn = no\n")

    # --- processes -------------------------------------------------------------------------
    # How each start-up figure reaches sound. Every other figure uses SDL's dummy driver, which
    # opens nothing: what it costs is the app's own.
    SOUND = {
        "dummy": "SDL dummy sound driver",
        "no-card": "default sound driver, no card and no server",
        "pulse": "default sound driver, PulseAudio null sink",
    }

    def env(self, window, sound="dummy"):
        env = dict(os.environ, TOVIK_TRACE_START="1")
        for name in ("SDL_AUDIODRIVER", "PULSE_SERVER", "PULSE_CLIENTCONFIG"):
            env.pop(name, None)
        if sound == "dummy":
            env["SDL_AUDIODRIVER"] = "dummy"
        elif sound == "no-card":
            env["PULSE_SERVER"] = "unix:" + os.path.join(self.work, "no-such-server")
            env["PULSE_CLIENTCONFIG"] = self.no_server_config
        elif sound == "pulse":
            env["PULSE_SERVER"] = "unix:" + self.pulse.socket
            env["PULSE_CLIENTCONFIG"] = self.no_server_config
        if window:
            env["DISPLAY"] = self.display
        else:
            env.pop("DISPLAY", None)
        return env

    def prefs(self):
        return tempfile.mktemp(dir=self.work, suffix=".db")

    def start_xvfb(self):
        self.xvfb, self.display = self.new_xvfb("1920x1080")

    @staticmethod
    def new_xvfb(size):
        """A private X server with one screen of this size: its process and display name."""
        if not shutil.which("Xvfb"):
            sys.exit("Xvfb is missing: apt-get install xvfb")
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size + "x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            return xvfb, ":" + f.readline().strip()

    def stop(self):
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        if self.pulse:
            self.pulse.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def app_args(self, scene=None, headless=False, content=None):
        args = [self.tovik, "--content", content or self.content, "--prefs", self.prefs(), "--size", "1280x720"]
        if headless:
            args.append("--headless")
        if scene:
            args += ["--scene", scene]
        return args

    def first_frame_ms(self, args, window):
        """Milliseconds from just before the process is started to its first frame. In a window, as
        seen on the screen: the first capture of the window from the X server with more than 1 % of
        its pixels changed (bench/first_frame_capture), so a frame presented black, or handed over
        but not yet drawn by the server, does not count. Headless, the app's trace of its first
        presented frame."""
        capture = os.path.join(self.build, "bench", "first_frame_capture")
        if window and os.path.exists(capture):
            out = subprocess.run([capture, "--timeout", "20", "--"] + args, env=self.env(True), stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True).stdout.strip()
            try:
                return float(out)
            except ValueError:
                return None
        t0 = time.monotonic_ns()
        p = subprocess.Popen(args, env=self.env(window), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        found = None
        deadline = time.monotonic() + 20
        for line in p.stderr:
            m = TRACE.search(line)
            if m:
                found = (int(m.group(2)) - t0) / 1e6
                break
            if time.monotonic() > deadline:
                break
        p.kill()
        p.communicate()
        return found

    def watch_window(self, args, sound, still_ms, moving_s=2.0, timeout=30, env=None):
        """A windowed run as seen on the screen (bench/first_frame_capture --until-still): the first
        frame, the last change before the window rested for `still_ms`, and the longest stretch
        the picture stood still in the first `moving_s` seconds after the first frame, all in ms;
        None for what was not seen."""
        capture = os.path.join(self.build, "bench", "first_frame_capture")
        cmd = [capture, "--timeout", str(timeout), "--until-still", str(still_ms), "--moving", str(moving_s), "--"]
        out = subprocess.run(cmd + args, env=env or self.env(True, sound), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout.split()
        values = [None if v == "none" else float(v) for v in out[:3]]
        return values + [None] * (3 - len(values))

    @staticmethod
    def ticks(pid):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    @staticmethod
    def status_kib(pid, key):
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def window_cpu_percent(self, args, settle=2.0):
        p = subprocess.Popen(args, env=self.env(True), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(settle)
            if p.poll() is not None:
                return None
            c0, t0 = self.ticks(p.pid), time.monotonic()
            time.sleep(self.seconds)
            c1, t1 = self.ticks(p.pid), time.monotonic()
            return 100.0 * (c1 - c0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)
        finally:
            p.kill()
            p.wait()

    def window_memory_mib(self, args, seconds, key="VmHWM"):
        """A /proc status figure (peak or current resident memory) of a windowed run after `seconds`."""
        p = subprocess.Popen(args, env=self.env(True), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(seconds)
            return self.status_kib(p.pid, key) * 1024 / MIB if p.poll() is None else None
        finally:
            p.kill()
            p.wait()

    def headless_peak_mb(self, scene, content=None, size="1920x1080"):
        args = self.app_args(scene, headless=True, content=content)[:]
        args[args.index("--size") + 1] = size
        p = subprocess.Popen(args + ["--frames", "180"], env=self.env(False),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(p.pid, 0)
        p.returncode = 0
        return usage.ru_maxrss * 1024 / 1e6

    # --- scenes ----------------------------------------------------------------------------
    def scenes(self):
        return sorted(f[:-5] for f in os.listdir(os.path.join(self.content, "scenes")) if f.endswith(".json"))

    @staticmethod
    def kind_of(scene):
        for kind in GAME_KINDS:
            if scene.endswith(kind):
                return kind
        return {"ActionSongs": "Songs", "StorySongs": "Songs"}.get(scene, scene)

    def overlay(self, root):
        """A content tree at `root` that is the content (linked), with room for scenes of its own."""
        os.makedirs(os.path.join(root, "scenes"))
        for entry in os.listdir(self.content):
            if entry != "scenes":
                os.symlink(os.path.join(self.content, entry), os.path.join(root, entry))
        for scene in os.listdir(os.path.join(self.content, "scenes")):
            os.symlink(os.path.join(self.content, "scenes", scene), os.path.join(root, "scenes", scene))

    def song_content(self):
        """The content with one more scene: the first action song's video playing on a surface."""
        root = os.path.join(self.work, "song-content")
        if os.path.isdir(root):
            return root
        self.overlay(root)
        scene = {"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Video", "rect": {"size": [1920, 1080]}, "components": [
                    {"type": "VideoPlayer", "clip": "Video/ActionSongs/0", "playOnAwake": True},
                    {"type": "VideoSurface"}]}]}]}
        with open(os.path.join(root, "scenes", "BenchSong.json"), "w") as f:
            json.dump(scene, f)
        return root

    # --- Google Benchmark ------------------------------------------------------------------
    def gbench(self, binary, filt, env=None, prefix=()):
        out = os.path.join(self.work, os.path.basename(binary) + ".json")
        cmd = list(prefix) + [os.path.join(self.build, "bench", binary), "--benchmark_filter=" + filt,
                              "--benchmark_out=" + out, "--benchmark_out_format=json"]
        subprocess.run(cmd, env=dict(os.environ, **(env or {})), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        if not os.path.exists(out):
            return []
        with open(out) as f:
            return json.load(f)["benchmarks"]

    # --- the figures -----------------------------------------------------------------------
    def clip_seconds(self, clip):
        r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", clip],
                           capture_output=True, text=True)
        try:
            return float(r.stdout.strip())
        except ValueError:
            return None

    def startup(self):
        """Start-up in the window with each way of reaching sound, against the floor (an empty SDL
        window on the same path), interleaved so that a slow moment of the machine hits them all."""
        progress("start-up, with each sound setup, beside the floor (about %d s)" % (self.runs * 45))
        self.pulse = SoundServer(self.work)
        sounds = ["dummy", "no-card"] + (["pulse"] if self.pulse.ready() else [])
        floor_args = [os.path.join(self.build, "bench", "empty_window"), "1280x720"]
        video = os.path.join(self.content, "Video")
        intro_clip = next((os.path.join(video, f) for f in sorted(os.listdir(video)) if f.startswith("Intro.")), None)
        intro_s = self.clip_seconds(intro_clip) if intro_clip else None
        floor, headless, load = [], [], []
        seen = {s: {"intro": [], "still": [], "after": [], "home": [], "complete": []} for s in sounds}
        for _ in range(self.runs):
            load.append(os.getloadavg()[0])
            floor.append(self.watch_window(floor_args, "dummy", 500, env=self.env(True, "no-card"))[0])
            for sound in sounds:
                first, last, still = self.watch_window(self.app_args(), sound, 2000)
                seen[sound]["intro"].append(first)
                seen[sound]["still"].append(still)
                if first is not None and intro_s:
                    # At rest before the clip could have ended: the intro stood still for 2 s.
                    early = last is None or last < first + intro_s * 1e3
                    seen[sound]["after"].append(float("inf") if early else last - first - intro_s * 1e3)
                first, last, _ = self.watch_window(self.app_args("GameScene"), sound, 1000)
                seen[sound]["home"].append(first)
                seen[sound]["complete"].append(last)
            headless.append(self.first_frame_ms(self.app_args(headless=True) + ["--frames", "1"], False))
        clean = lambda vs: [v for v in vs if v is not None]
        floor = clean(floor)
        base = statistics.median(floor) if floor else None
        # The machine's other work stretches a start more than the floor's: each figure says how
        # busy the machine was (the 1-minute load average at the start of each round).
        busy = "load %.1f-%.1f on %d cores" % (min(load), max(load), os.cpu_count() or 1) if load else ""
        figs = [Figure("floor: empty SDL window, process start to its first frame (reference)", "ms", None, floor,
                       "bench/empty_window, software renderer, no sound opened; " + busy)]
        budget = 1.3 * base if base else 0

        def against_floor(name, values):
            values = clean(values)
            note = "%.2fx the floor; budget 1.3x" % (statistics.median(values) / base) if values and base else ""
            return Figure(name, "ms", budget, values, note + "; " + busy)

        # A clip at 25 frames a second changes every 40 ms: three missed frames is a stall one sees.
        moving = 120
        for sound in sounds:
            label = self.SOUND[sound]
            v = seen[sound]
            figs.append(against_floor("first intro frame, window, %s" % label, v["intro"]))
            figs.append(Figure("intro: longest still picture in its first 2 s, window, %s" % label, "ms", moving,
                               clean(v["still"]), "one frame of the clip is 40 ms"))
            figs.append(Figure("home menu complete after the intro's end, window, %s" % label, "ms", 100,
                               clean(v["after"]), "the last change before the screen rests, less first frame + %.2f s" % (
                                   intro_s or 0)))
            figs.append(against_floor("home menu first frame, window (opened on it), %s" % label, v["home"]))
            figs.append(against_floor("home menu complete, window (opened on it), %s" % label, v["complete"]))
        if "pulse" not in sounds:
            figs.append(Figure("start-up with a PulseAudio server", "ms", 0, [], "pulseaudio could not be started"))
        figs.append(Figure("process start to the first intro frame, headless", "ms", 40, clean(headless)))
        return figs

    def scene_figures(self):
        progress("scene changes, frames and logic (scene_bench)")
        results = self.gbench("scene_bench", ".", env={"TOVIK_CONTENT": self.content})
        by = {}
        for r in results:
            if r.get("error_occurred"):
                continue
            part, scene = r["name"].split("/")[:2]
            by.setdefault(part, {})[scene] = r["real_time"] * UNIT_MS[r["time_unit"]]
        figs = []
        changes = by.get("SceneChange", {})
        if changes:
            worst = max(changes, key=changes.get)
            figs.append(Figure("scene change, median of %d scenes" % len(changes), "ms", 16,
                               [statistics.median(changes.values())], "range %s to %s ms over the scenes" % (
                                   fmt(min(changes.values()), "ms"), fmt(max(changes.values()), "ms"))))
            figs.append(Figure("scene change, worst scene (%s)" % worst, "ms", 33, [changes[worst]]))
        drawn_share = {}
        for r in results:
            if r["name"].startswith("PlayedFrame/") and not r.get("error_occurred"):
                drawn_share[r["name"].split("/")[1]] = r.get("drawn", 0)
        for part, title in (("DrawnFrame", "CPU per drawn frame, whole screen redrawn, headless 1280x720, all threads"),
                            ("PlayedFrame", "CPU per frame as played (drawn only when changed), headless 1280x720, "
                                            "all threads")):
            kinds = {}
            for scene, ms in by.get(part, {}).items():
                kinds.setdefault(self.kind_of(scene), []).append((ms, drawn_share.get(scene, 0)))
            for kind in sorted(kinds):
                vs = [ms for ms, _ in kinds[kind]]
                note = "%d scene%s" % (len(vs), "s" if len(vs) > 1 else "")
                if part == "PlayedFrame":
                    note += "; %.0f %% of its frames drew" % (100 * statistics.median(d for _, d in kinds[kind]))
                figs.append(Figure("%s: %s" % (title, kind), "ms", 4, vs, note))
        logic = by.get("Logic", {})
        if logic:
            worst = max(logic, key=logic.get)
            figs.append(Figure("app logic per frame, worst scene (%s)" % worst, "ms", 0.2, [logic[worst]],
                               "median of the scenes %s ms" % fmt(statistics.median(logic.values()), "ms")))
        for r in results:
            if r["name"].startswith("SetGameData") and not r.get("error_occurred"):
                figs.append(Figure("durable store write (SetGameData, a first win: two keys changed and synced)", "ms",
                                   1, [r["real_time"] * UNIT_MS[r["time_unit"]]]))
        return figs

    def window_cpu(self):
        progress("window CPU")
        still = [self.window_cpu_percent(self.app_args("GameScene")) for _ in range(self.runs // 2 or 1)]
        song = [self.window_cpu_percent(self.app_args("BenchSong", content=self.song_content()))
                for _ in range(self.runs // 2 or 1)]
        clean = lambda vs: [v for v in vs if v is not None]
        return [
            Figure("CPU, still home menu in the window (of one core)", "%", 0.3, clean(still)),
            Figure("CPU, 1080p song video in the window (of one core)", "%", 35, clean(song)),
        ]

    def full_screen_cpu(self, cmd, display, server, env=None, settle=2.0):
        """Percent of one core that a full-screen player and the X server showing it spend together."""
        p = subprocess.Popen(cmd, env=dict(env or self.env(True), DISPLAY=display), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        try:
            time.sleep(settle)
            if p.poll() is not None:
                return None
            c0, x0, t0 = self.ticks(p.pid), self.ticks(server.pid), time.monotonic()
            time.sleep(self.seconds)
            c1, x1, t1 = self.ticks(p.pid), self.ticks(server.pid), time.monotonic()
            return 100.0 * (c1 - c0 + x1 - x0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)
        finally:
            p.kill()
            p.wait()

    def video_full_screen(self):
        """A song's clip full screen, in the app and in mpv (x11 output, the same clip, no sound
        device either), one after the other in each round, at 1920x1080 and 3840x2160."""
        progress("full-screen video against mpv (about %d s)" % (4 * (self.runs // 2 or 1) * (self.seconds + 2)))
        content = self.song_content()
        folder = os.path.join(self.content, "Video", "ActionSongs")
        clip = os.path.join(folder, next(f for f in sorted(os.listdir(folder)) if f.startswith("0.")))
        app = self.app_args("BenchSong", content=content)
        at = app.index("--size")
        app = app[:at] + ["--fullscreen"] + app[at + 2:]
        mpv = ["mpv", "--no-config", "--vo=x11", "--ao=null", "--fs", "--loop-file=inf", "--really-quiet", clip]
        r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height",
                            "-of", "csv=p=0", clip], capture_output=True, text=True)
        shape = r.stdout.strip().replace(",", "x") or "?"
        figs = []
        for size in ("1920x1080", "3840x2160"):
            server, display = (self.xvfb, self.display) if size == "1920x1080" else self.new_xvfb(size)
            ours, theirs = [], []
            try:
                for _ in range(self.runs // 2 or 1):
                    ours.append(self.full_screen_cpu(app, display, server))
                    if shutil.which("mpv"):
                        theirs.append(self.full_screen_cpu(mpv, display, server))
            finally:
                if server is not self.xvfb:
                    server.terminate()
                    server.wait()
            ours, theirs = [v for v in ours if v is not None], [v for v in theirs if v is not None]
            what = "%s song clip full screen at %s" % (shape, size)
            figs.append(Figure("CPU, %s, app + X server (of one core)" % what, "%", None, ours))
            figs.append(Figure("CPU, %s, mpv --vo=x11 + X server (of one core)" % what, "%", None, theirs,
                               "" if theirs else "mpv is missing: apt-get install mpv"))
            pairs = [a / b for a, b in zip(ours, theirs) if b]
            figs.append(Figure("CPU, %s, app's share of mpv's, same rounds" % what, "ratio",
                               0.5 if size == "1920x1080" else None, pairs))
        return figs

    def dense(self):
        """A dense screen, headless at 3840x2160: every frame drawn whole, the intro as it plays,
        and peak memory against the same scenes at 1920x1080."""
        progress("a dense screen: frames and memory at 3840x2160")
        size = "3840x2160"
        results = self.gbench("scene_bench", "^(DrawnFrame/|PlayedFrame/Splash/)",
                              env={"TOVIK_CONTENT": self.content, "TOVIK_BENCH_SIZE": size})
        drawn, intro = {}, None
        for r in results:
            if r.get("error_occurred"):
                continue
            part, scene = r["name"].split("/")[:2]
            if part == "DrawnFrame":
                drawn[scene] = r["real_time"] * UNIT_MS[r["time_unit"]]
            elif part == "PlayedFrame":
                intro = r
        figs = []
        if drawn:
            worst = max(drawn, key=drawn.get)
            figs.append(Figure("CPU per drawn frame, whole screen redrawn, headless %s, all threads, worst scene (%s)" % (
                size, worst), "ms", 4, [drawn[worst]], "median of %d scenes %s ms" % (
                len(drawn), fmt(statistics.median(drawn.values()), "ms"))))
        figs.append(Figure("CPU per drawn frame, the intro video as it plays, headless %s, all threads" % size, "ms", 4,
                           [intro["per_drawn_ms"]] if intro else [],
                           "%.0f %% of the frames drew" % (100 * intro["drawn"]) if intro else ""))
        scenes = [s for s in self.scenes() if s != "Splash"] + ["Splash"]
        with ThreadPoolExecutor(max_workers=4) as pool:
            hd = dict(pool.map(lambda s: (s, self.headless_peak_mb(s)), scenes))
            uhd = dict(pool.map(lambda s: (s, self.headless_peak_mb(s, size=size)), scenes))
        worst = max(scenes, key=lambda s: uhd[s])
        ratio = max(scenes, key=lambda s: uhd[s] / hd[s])
        figs.append(Figure("peak resident memory, headless %s, worst scene (%s)" % (size, worst), "MB", None,
                           [uhd[worst]], "%s MB at 1920x1080" % fmt(hd[worst], "MB")))
        figs.append(Figure("peak resident memory, headless %s against 1920x1080, worst scene (%s)" % (size, ratio),
                           "ratio", 1.5, [uhd[ratio] / hd[ratio]], "%s MB against %s MB" % (
                               fmt(uhd[ratio], "MB"), fmt(hd[ratio], "MB"))))
        return figs

    def decode(self):
        progress("video decode")
        # The video folders hold only videos, of whatever container the content uses.
        video = os.path.join(self.content, "Video")
        clips = sorted(os.path.join(video, f) for f in os.listdir(video) if f.startswith(("Intro.", "Reward.")))
        for folder in ("ActionSongs", "StorySongs"):
            songs = sorted(os.listdir(os.path.join(video, folder)), key=lambda f: int(f.split(".")[0]))
            clips += [os.path.join(video, folder, f) for f in songs[:1] + songs[-1:]]
        cards = os.path.join(self.content, "Flashcards", "1", "videos")
        clips += [os.path.join(cards, sorted(os.listdir(cards))[0])]
        values = []
        for clip in clips:
            for r in self.gbench("video_decode_bench", "DecodeFile", env={"TOVIK_BENCH_VIDEO": clip},
                                 prefix=("taskset", "-c", "0")):
                if "x_realtime" in r:
                    values.append(r["x_realtime"])
        return [Figure("video decode of the content's clips (songs 1080p, the rest 720p) on one core (x real time, slowest)", "x", 8,
                       [min(values)] if values else [], "higher is better; %d clips, each at its own frame rate" % len(clips))]

    def memory(self):
        progress("memory, window and headless")
        scenes = [s for s in self.scenes() if s != "Splash"]
        with ThreadPoolExecutor(max_workers=4) as pool:
            window = list(pool.map(lambda s: (s, self.window_memory_mib(self.app_args(s), 3.0)), scenes))
            headless = list(pool.map(lambda s: (s, self.headless_peak_mb(s)), scenes))
        window = [(s, v) for s, v in window if v is not None]
        figs = []
        if window:
            s, v = max(window, key=lambda sv: sv[1])
            figs.append(Figure("peak resident memory, window, menus and games (%s)" % s, "MiB", 110, [v],
                               "%d scenes" % len(window)))
        song = [self.window_memory_mib(self.app_args("BenchSong", content=self.song_content()), 6.0)
                for _ in range(2)]
        figs.append(Figure("peak resident memory, window, a video playing", "MiB", 140, [v for v in song if v]))
        figs.append(self.after_video())
        s, v = max(headless, key=lambda sv: sv[1])
        figs.append(Figure("peak resident memory, headless, menus and games (%s)" % s, "MB", 60, [v]))
        return figs

    def after_video(self):
        """Resident memory on the home menu after the intro video, less the same menu opened directly."""
        deltas = []
        for _ in range(2):
            direct = self.window_memory_mib(self.app_args("GameScene"), 4.0, "VmRSS")
            intro = self.window_memory_mib(self.app_args(), 16.0, "VmRSS")  # the intro plays about 9 s, then the home menu
            if direct and intro:
                deltas.append(intro - direct)
        return Figure("resident memory added after a video has ended (home menu after the intro)", "MiB", 5, deltas)

    def installed_size(self):
        """The stripped binary and the content tree it ships, as a package installs them."""
        progress("installed size")
        stripped = os.path.join(self.work, "tovik-stripped")
        r = subprocess.run(["strip", "-o", stripped, self.tovik], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            return [Figure("installed size, stripped binary and content", "MB", 150, [])]
        total = os.path.getsize(stripped)
        for dirpath, _, files in os.walk(self.content):
            if os.path.basename(dirpath) == ".stamps":
                continue  # the content build's own bookkeeping, not installed content
            for f in files:
                p = os.path.join(dirpath, f)
                if not os.path.islink(p):
                    total += os.path.getsize(p)
        return [Figure("installed size, stripped binary and content", "MB", 150, [total / 1e6])]

    def web(self, root):
        """The browser build in headless Chromium, served on loopback (scripts/web.sh builds it)."""
        progress("the web build (scripts/web.sh), then its figures in headless Chromium")
        env = dict(os.environ, TOVIK_CONTENT=self.content)
        if subprocess.run(["bash", os.path.join(root, "scripts/web.sh")], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return [Figure("web build", "MB", 0, [], "scripts/web.sh failed")]
        site = os.path.join(root, "build-web", "site")
        r = subprocess.run(["node", os.path.join(root, "bench/web_measure.mjs"), site, str(max(1, self.runs // 2))],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return [Figure("web figures", "ms", 0, [], "web_measure.mjs failed: " + r.stderr.strip()[-200:])]
        w = json.loads(r.stdout.strip().splitlines()[-1])
        mb = lambda xs: [x / 1e6 for x in xs]
        figs = [
            Figure("web: code download (JavaScript + WebAssembly, compressed as served)", "MB", 3, mb(w["codeBytes"])),
            Figure("web: first drawn frame after navigation (the intro)", "ms", 1000, w["firstFrameMs"]),
            Figure("web: home menu drawn after navigation (opened on it)", "ms", 2000, w["homeReadyMs"]),
            Figure("web: fetched before the home menu showed", "MB", 6, mb(w["bytesBeforeHome"])),
            Figure("web: frame work p95, home menu, 1280x720", "ms", 16.7, w["homeP95"]),
        ]
        for scene, values in w["gameP95"].items():
            figs.append(Figure("web: frame work p95, %s, 1280x720" % scene, "ms", 16.7, values))
        figs.append(Figure("web: WebAssembly memory + JS heap, peak over home, five games and a song", "MiB", 160,
                           w["memoryMiB"]))
        figs.append(Figure("web: 720p flash-card clip, pictures dropped in 5 s (of %s decoded)" %
                           "/".join(str(n) for n in w["clipShown"]), "frames", 0, w["clipDropped"]))
        figs.append(Figure("web: 1080p song clip, pictures dropped in 10 s (of %s decoded)" %
                           "/".join(str(n) for n in w["songShown"]), "frames", 0, w["songDropped"]))
        errors = ", ".join(w.get("installErrorList", []))
        figs.append(Figure("web: installability errors (Chromium's own checks)", "", 0, w["installErrors"], errors))
        for settings, key in (("desktop", "lighthouse"), ("mobile", "lighthouseMobile")):
            for cat in ("performance", "accessibility", "best-practices"):
                values = w[key].get(cat, [])
                # Scores are better higher: the table compares their shortfall from 100 with 10.
                figs.append(Figure("web: Lighthouse %s (%s) shortfall from 100 (score >= 90)" % (cat, settings), "points", 10,
                                   [100 - v for v in values], w.get("lighthouseError", "")[:120] if not values else ""))
        return figs

    def web_video(self, root):
        """The browser's video decoders on a 720p clip of the content (bench/web_video_decode.sh): dav1d
        in WebAssembly on one thread against the browser's own decoder, in times real time."""
        progress("web video decoders (bench/web_video_decode.sh) in headless Chromium")
        clip = os.path.join(self.content, "Video", "Reward.webm")
        r = subprocess.run(["bash", os.path.join(root, "bench/web_video_decode.sh"), str(max(1, self.runs // 2)), clip],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return [Figure("web video decode", "x", None, [], "web_video_decode.sh failed: " + r.stderr.strip()[-200:])]
        row = json.loads(r.stdout.strip().splitlines()[-1])["clips"]["Reward.webm"]
        rate = lambda fps: [v * row["frameSeconds"] for v in fps]
        figs = []
        for where, label in (("oneCore", "one core"), ("allCores", "all cores")):
            m = row[where]
            figs += [
                Figure("web: dav1d in WebAssembly, one thread, 720p reward video, %s" % label, "x", None,
                       rate(m["wasmFps"]), "decode only, %d pictures" % row["pictures"]),
                Figure("web: the browser's own AV1 decoder (WebCodecs), 720p reward video, %s" % label, "x", None,
                       rate(m["browserFps"]), "decode only"),
                Figure("web: <video> frames dropped playing the 720p reward video, %s" % label, "", None,
                       m["elementDropped"], "of %s" % (m["elementFrames"][:1] or ["?"])[0]),
            ]
        return figs

    def content_size(self):
        total = 0
        for dirpath, _, files in os.walk(self.content):
            if os.path.basename(dirpath) in (".stamps", ".checks"):
                continue
            total += sum(os.path.getsize(os.path.join(dirpath, f)) for f in files
                         if not os.path.islink(os.path.join(dirpath, f)))
        return [Figure("content size", "MB", 120, [total / 1e6])]

    def video_code_lines(self, root):
        """Lines of the app's own video code: the video server and the players."""
        lines = 0
        for folder in ("src/platform/video", "src/platform/playback"):
            for dirpath, _, files in os.walk(os.path.join(root, folder)):
                for f in files:
                    if (f.endswith((".cpp", ".h"))) and (folder.endswith("video") or f.startswith("video_")):
                        with open(os.path.join(dirpath, f), encoding="utf-8") as src:
                            lines += sum(1 for line in src if line.strip())
        return [Figure("lines of video code (the video folder and the video players)", "lines", 2500, [lines])]

    def package_closure(self, root):
        """What installing the app's package pulls into a minimal Debian 12: the Depends that
        dpkg-shlibdeps works out from the binary (and any library beside it), with the fixed ones
        of debian/control, installed with apt-get's defaults (Recommends too) in a debootstrap
        chroot, simulated. The chroot is made once (root, and the Debian mirror, needed)."""
        progress("package closure in a minimal Debian 12")
        chroot = os.environ.get("TOVIK_BENCH_CHROOT", "/var/cache/tovik-bench/bookworm")
        none = [Figure("packages the .deb pulls into a minimal Debian 12", "pkgs", 100, []),
                Figure("megabytes the .deb pulls into a minimal Debian 12", "MB", 250, [])]
        if not os.path.isdir(os.path.join(chroot, "var/lib/dpkg")):
            if not shutil.which("debootstrap") or os.geteuid() != 0:
                return none
            r = subprocess.run(["debootstrap", "--variant=minbase", "bookworm", chroot, "http://deb.debian.org/debian"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if r.returncode != 0:
                return none
        if not os.listdir(os.path.join(chroot, "var/lib/apt/lists")) or \
                not any(f.endswith("_Packages") for f in os.listdir(os.path.join(chroot, "var/lib/apt/lists"))):
            subprocess.run(["chroot", chroot, "apt-get", "update", "-qq"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        libs = [self.tovik] + [os.path.join(self.build, f) for f in os.listdir(self.build) if f.endswith(".so")]
        r = subprocess.run(["dpkg-shlibdeps", "-O", "--ignore-missing-info"] + ["-e" + lib for lib in libs], cwd=root,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        depends = r.stdout.split("=", 1)[1] if "=" in r.stdout else ""
        with open(os.path.join(root, "debian/control")) as f:
            control = f.read().split("\nPackage: tovik\n", 1)[1].split("\nDepends:", 1)[1]
        for line in control.splitlines()[1:]:
            if not line.startswith(" "):
                break
            depends += "," + line
        names = set()
        for dep in depends.split(","):
            name = dep.split("|")[0].split("(")[0].strip()
            if name and not name.startswith("$") and not name.startswith("tovik"):
                names.add(name)
        sim = subprocess.run(["chroot", chroot, "apt-get", "install", "-s", "-y"] + sorted(names),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        pulled = sorted({line.split()[1] for line in sim.splitlines() if line.startswith("Inst ")})
        if not pulled:
            return none
        show = subprocess.run(["chroot", chroot, "apt-cache", "show", "--no-all-versions"] + pulled,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        kib = sum(int(line.split()[1]) for line in show.splitlines() if line.startswith("Installed-Size:"))
        return [Figure("packages the .deb pulls into a minimal Debian 12", "pkgs", 100, [len(pulled)],
                       "Depends: " + ", ".join(sorted(names))),
                Figure("megabytes the .deb pulls into a minimal Debian 12", "MB", 250, [kib * 1024 / 1e6])]

    def pictures_content(self, counts):
        """The content with one more scene per count: that many distinct word pictures in a grid."""
        root = os.path.join(self.work, "pictures-content")
        if os.path.isdir(root):
            return root
        self.overlay(root)
        words = sorted(f[:-4] for f in os.listdir(os.path.join(self.content, "Words")) if f.endswith(".png"))
        for n in counts:
            side = 1
            while side * side < n:
                side += 1
            cells = []
            for i, word in enumerate(words[:n]):
                x, y = i % side, i // side
                cells.append({"name": word, "rect": {"size": [1920 / side, 1080 / side],
                                                      "pos": [(x + 0.5) * 1920 / side - 960, 540 - (y + 0.5) * 1080 / side]},
                              "components": [{"type": "Image", "sprite": "Words/" + word}]})
            scene = {"objects": [{"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
                                 {"name": "Canvas", "components": [{"type": "Canvas"}], "children": cells}]}
            with open(os.path.join(root, "scenes", "BenchPictures%d.json" % n), "w") as f:
                json.dump(scene, f)
        return root

    def growth(self):
        """How cost grows: scene change and memory against the pictures in a scene, the store's
        durable write against its keys, and the content build against the words (--growth-build)."""
        progress("how cost grows: pictures in a scene, keys in the store")
        words = len([f for f in os.listdir(os.path.join(self.content, "Words")) if f.endswith(".png")])
        counts = [n for n in (8, 16, 32, 64) if n <= words]
        content = self.pictures_content(counts)
        change, memory = {}, {}
        for r in self.gbench("scene_bench", "SceneChange/BenchPictures", env={"TOVIK_CONTENT": content}):
            if not r.get("error_occurred"):
                change[int(r["name"].split("/")[1][len("BenchPictures"):])] = r["real_time"] * UNIT_MS[r["time_unit"]]
        for n in counts:
            memory[n] = statistics.median(self.headless_peak_mb("BenchPictures%d" % n, content) for _ in range(2))
        keys = {}
        for r in self.gbench("preference_store_bench", "SetStringDurableAmongKeys"):
            if not r.get("error_occurred"):
                keys[int(r["name"].split(":")[1])] = r["real_time"] * UNIT_MS[r["time_unit"]]
        self.growth_rows += [("scene change, headless", "ms", "pictures in the scene", change),
                             ("peak resident memory, headless 1920x1080", "MB", "pictures in the scene", memory),
                             ("durable store write (one key)", "ms", "keys in the store", keys)]
        figs = []
        if change:
            n = max(change)
            figs.append(Figure("scene change with %d distinct pictures, headless" % n, "ms", 33, [change[n]],
                               "growth in the table below"))
        if len(memory) > 1:
            lo, hi = min(memory), max(memory)
            figs.append(Figure("memory added by %d more distinct pictures in a scene, headless" % (hi - lo), "MB", 64,
                               [memory[hi] - memory[lo]], "%d to %d pictures" % (lo, hi)))
        if keys:
            n = max(keys)
            figs.append(Figure("durable store write among %d keys" % n, "ms", 5, [keys[n]], "the app keeps 44"))
        return figs

    def build_content(self, root, out):
        """Minutes of a content build from scratch on 2 cores, or None when it failed."""
        t0 = time.monotonic()
        r = subprocess.run(["taskset", "-c", "0,1", "/usr/bin/python3", os.path.join(root, "tools/content/build.py"),
                            "--out", out, "--jobs", "2"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return (time.monotonic() - t0) / 60 if r.returncode == 0 else None

    def content_build(self, root, growth_words=()):
        progress("content build from scratch on 2 cores (minutes each)")
        whole = self.build_content(root, os.path.join(self.work, "content-from-scratch"))
        figs = [Figure("content build from scratch on 2 cores", "min", 10, [whole] if whole else [])]
        with open(os.path.join(root, "content", "manifest.json")) as f:
            manifest = json.load(f)
        words = sum(len(u["words"]) for u in manifest["units"])
        minutes = {words: whole} if whole else {}
        for n in growth_words:
            if n >= words or n % len(manifest["units"]):
                continue
            tree = os.path.join(self.work, "growth-%d" % n)
            for part in ("tools", "content"):
                shutil.copytree(os.path.join(root, part), os.path.join(tree, part), symlinks=True)
            with open(os.path.join(tree, "content", "manifest.json"), "w") as f:
                json.dump(fewer_words(manifest, n // len(manifest["units"])), f, indent=1)
            progress("content build from scratch of %d words" % n)
            m = self.build_content(tree, os.path.join(tree, "out"))
            if m:
                minutes[n] = m
        if len(minutes) > 1:
            self.growth_rows.append(("content build from scratch on 2 cores", "min", "words", minutes))
        return figs


def fewer_words(manifest, per_unit):
    """The manifest with the first `per_unit` words of each unit; each game keeps its size, taking
    kept words of its unit for the ones that went."""
    m = json.loads(json.dumps(manifest))
    kept = {}
    for u in m["units"]:
        u["words"] = u["words"][:per_unit]
        kept[u["unit"]] = [w["id"] for w in u["words"]]
    every = {w for ws in kept.values() for w in ws}

    def mend(name, game):
        unit = int(re.match(r"Unit(\d+)", name).group(1))
        entry = {"pictures": game} if isinstance(game, list) else dict(game)
        pictures = [w for w in entry["pictures"] if w in every]
        spare = [w for w in kept[unit] if w not in pictures]
        while len(pictures) < len(entry["pictures"]) and spare:
            pictures.append(spare.pop(0))
        entry["pictures"] = pictures
        if "prompts" in entry:
            entry["prompts"] = [w for w in entry["prompts"] if w in pictures] or pictures[:1]
        for key in ("boxed", "placedFromEnabled"):
            if key in entry and entry[key] not in pictures:
                entry[key] = pictures[0]
        return pictures if isinstance(game, list) else entry

    for table in ("games", "extraPictureFolders"):
        m[table] = {name: mend(name, g) for name, g in m.get(table, {}).items()}
    return m


def print_growth(rows):
    """How each cost grows: its values against the size, the step from one size to the next, and
    which shape that is: flat, a fixed part plus a linear part, faster than linear, or far slower
    than the size."""
    for name, unit, size, values in rows:
        if len(values) < 2:
            continue
        sizes = sorted(values)
        ys = [values[n] for n in sizes]
        per = size.split()[0].rstrip("s")
        print("%s against %s:" % (name, size))
        print("  " + "  ".join("%d: %s %s" % (n, fmt(y, unit), unit) for n, y in zip(sizes, ys)))
        steps = [(values[b] - values[a]) / (b - a) for a, b in zip(sizes, sizes[1:])]
        print("  per added %s: %s" % (per, ", ".join("%.3g %s" % (st, unit) for st in steps)))
        mean_n, mean_y = statistics.mean(sizes), statistics.mean(ys)
        spread = sum((n - mean_n) ** 2 for n in sizes)
        slope = sum((n - mean_n) * (y - mean_y) for n, y in zip(sizes, ys)) / spread if spread else 0
        fixed = mean_y - slope * mean_n
        off = max(abs(fixed + slope * n - y) for n, y in zip(sizes, ys))
        scale, grew = sizes[-1] / sizes[0], (ys[-1] / ys[0] if ys[0] else float("inf"))
        if abs(grew - 1) < 0.1:
            shape = "flat: %.0fx the %s, the same cost" % (scale, size)
        elif len(sizes) < 3:
            shape = "%.1fx the %s, %.1fx the cost (two sizes cannot tell linear from not)" % (scale, size, grew)
        elif len(steps) > 1 and steps[-1] > 2 * steps[0] > 0:
            shape = "faster than linear: each added %s costs more than the last" % per
        elif off <= 0.05 * max(ys):
            shape = "linear: a fixed %s %s plus %.3g %s per %s" % (fmt(fixed, unit), unit, slope, unit, per)
        else:
            shape = "far slower than the size: %.0fx the %s, %.1fx the cost" % (scale, size, grew)
        print("  " + shape)


def print_table(figs):
    rows = [("figure", "measured", "budget", "ratio", "")]
    for f in figs:
        m = f.median()
        if m is None:
            measured = "not measured"
        elif len(f.values) > 1:
            measured = "%s %s (%s-%s)" % (fmt(m, f.unit), f.unit, fmt(min(f.values), f.unit), fmt(max(f.values), f.unit))
        else:
            measured = "%s %s" % (fmt(m, f.unit), f.unit)
        note = "  " + f.note if f.note else ""
        if f.budget is None:
            rows.append((f.name, measured, "-", "-", "ref " + note))
            continue
        higher_better = f.unit == "x"
        ratio = "-" if m is None else "%.2f" % ((f.budget / m if m else 0) if higher_better else m / f.budget)
        ok = (m is not None and (m >= f.budget if higher_better else m <= f.budget))
        f.within = ok
        rows.append((f.name, measured, "%s %s" % (fmt(f.budget, f.unit), f.unit), ratio, ("ok  " if ok else "OVER") + note))
    widths = [max(len(r[i]) for r in rows) for i in range(4)]
    for r in rows:
        print("  ".join(r[i].ljust(widths[i]) for i in range(4)) + "  " + r[4])
    counted = [f for f in figs if f.budget is not None]
    print("%d of %d figures within budget" % (sum(1 for f in counted if f.within), len(counted)))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", required=True)
    ap.add_argument("--content", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--runs", type=int, default=6)
    ap.add_argument("--seconds", type=float, default=10, help="length of each CPU measurement")
    ap.add_argument("--skip-content-build", action="store_true")
    ap.add_argument("--growth-words", default="48,56",
                    help="with content-build: also build from scratch with this many words (a multiple of the units)")
    groups = ["startup", "scenes", "window-cpu", "video-full-screen", "dense", "decode", "memory", "installed", "package",
              "code", "growth", "web", "web-video", "content-build"]
    ap.add_argument("--only", help="a comma-separated subset of: " + ", ".join(groups))
    a = ap.parse_args()
    only = set(a.only.split(",")) if a.only else set(groups)
    unknown = only - set(groups)
    if unknown:
        ap.error("no such group: " + ", ".join(sorted(unknown)))
    if a.skip_content_build:
        only.discard("content-build")
    bench = Bench(a.build, a.content, a.runs, a.seconds)
    try:
        bench.start_xvfb()
        figs = []
        runs = [("startup", bench.startup), ("scenes", bench.scene_figures), ("window-cpu", bench.window_cpu),
                ("video-full-screen", bench.video_full_screen), ("dense", bench.dense),
                ("decode", bench.decode), ("memory", bench.memory),
                ("installed", lambda: bench.installed_size() + bench.content_size()),
                ("package", lambda: bench.package_closure(a.root)), ("code", lambda: bench.video_code_lines(a.root)),
                ("growth", bench.growth), ("web", lambda: bench.web(a.root)), ("web-video", lambda: bench.web_video(a.root)),
                ("content-build", lambda: bench.content_build(a.root, [int(n) for n in a.growth_words.split(",") if n]))]
        for name, run in runs:
            if name in only:
                figs += run()
    finally:
        bench.stop()
    print_table(figs)
    print_growth(bench.growth_rows)


if __name__ == "__main__":
    main()
