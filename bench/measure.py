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
TRACE = re.compile(rb"tovik-trace first-frame (\S+) (\d+)")
GAME_KINDS = ("Pelmanism", "DragAndDrop", "MultipleTap", "SingleTap", "HideAndSeek")
MENUS = ("GameScene", "Games", "ActionSongs", "StorySongs", "FlashCards")


class Figure:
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
    if unit in ("ms", "%", "us") and v < 10:
        return "%.2f" % v
    if v < 100:
        return "%.1f" % v
    return "%.0f" % v


def progress(text):
    print("  " + text, file=sys.stderr, flush=True)


class Bench:
    def __init__(self, build, content, runs, seconds):
        self.build, self.content = os.path.abspath(build), os.path.abspath(content)
        self.runs, self.seconds = runs, seconds
        self.tovik = os.path.join(build, "tovik")
        self.work = tempfile.mkdtemp(prefix="tovik-bench-")
        self.display = None
        self.xvfb = None

    # --- processes -------------------------------------------------------------------------
    def env(self, window):
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", TOVIK_TRACE_START="1")
        if window:
            env["DISPLAY"] = self.display
        else:
            env.pop("DISPLAY", None)
        return env

    def prefs(self):
        return tempfile.mktemp(dir=self.work, suffix=".db")

    def start_xvfb(self):
        if not shutil.which("Xvfb"):
            sys.exit("Xvfb is missing: apt-get install xvfb")
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()

    def stop(self):
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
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

    def headless_peak_mb(self, scene):
        args = self.app_args(scene, headless=True)[:]
        args[args.index("--size") + 1] = "1920x1080"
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

    def song_content(self):
        """The content with one more scene: the first action song's video playing on a surface."""
        root = os.path.join(self.work, "song-content")
        if os.path.isdir(root):
            return root
        os.makedirs(os.path.join(root, "scenes"))
        for entry in os.listdir(self.content):
            if entry != "scenes":
                os.symlink(os.path.join(self.content, entry), os.path.join(root, entry))
        for scene in os.listdir(os.path.join(self.content, "scenes")):
            os.symlink(os.path.join(self.content, "scenes", scene), os.path.join(root, "scenes", scene))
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
    def startup(self):
        progress("start-up")
        window, home, headless = [], [], []
        for _ in range(self.runs):  # interleaved, so a slow moment of the machine hits all three
            window.append(self.first_frame_ms(self.app_args(), True))
            home.append(self.first_frame_ms(self.app_args("GameScene"), True))
            headless.append(self.first_frame_ms(self.app_args(headless=True) + ["--frames", "1"], False))
        clean = lambda vs: [v for v in vs if v is not None]
        return [
            Figure("process start to the first drawn frame, window", "ms", 100, clean(window)),
            Figure("process start to the home menu complete, window", "ms", 150, clean(home)),
            Figure("process start to the first intro frame, headless", "ms", 40, clean(headless)),
        ]

    def scene_figures(self):
        progress("scene changes, frames and logic (scene_bench)")
        results = self.gbench("scene_bench", ".", env={"TOVIK_CONTENT": self.content})
        by = {}
        for r in results:
            if r.get("error_occurred"):
                continue
            part, scene = r["name"].split("/")[:2]
            by.setdefault(part, {})[scene] = r["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[r["time_unit"]]
        figs = []
        changes = by.get("SceneChange", {})
        if changes:
            worst = max(changes, key=changes.get)
            figs.append(Figure("scene change, median of %d scenes" % len(changes), "ms", 16,
                               [statistics.median(changes.values())], "range %s to %s ms over the scenes" % (
                                   fmt(min(changes.values()), "ms"), fmt(max(changes.values()), "ms"))))
            figs.append(Figure("scene change, worst scene (%s)" % worst, "ms", 33, [changes[worst]]))
        frames = by.get("Frame", {})
        kinds = {}
        for scene, ms in frames.items():
            kinds.setdefault(self.kind_of(scene), []).append(ms)
        for kind in sorted(kinds):
            vs = kinds[kind]
            figs.append(Figure("CPU per frame, headless 1280x720: %s" % kind, "ms", 4, vs,
                               "%d scene%s" % (len(vs), "s" if len(vs) > 1 else "")))
        logic = by.get("Logic", {})
        if logic:
            worst = max(logic, key=logic.get)
            figs.append(Figure("app logic per frame, worst scene (%s)" % worst, "ms", 0.2, [logic[worst]],
                               "median of the scenes %s ms" % fmt(statistics.median(logic.values()), "ms")))
        for r in results:
            if r["name"].startswith("SetGameData"):
                figs.append(Figure("durable store write (SetGameData)", "ms", 1,
                                   [r["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[r["time_unit"]]]))
        return figs

    def window_cpu(self):
        progress("window CPU")
        still = [self.window_cpu_percent(self.app_args("GameScene")) for _ in range(self.runs // 2 or 1)]
        song = [self.window_cpu_percent(self.app_args("BenchSong", content=self.song_content()))
                for _ in range(self.runs // 2 or 1)]
        clean = lambda vs: [v for v in vs if v is not None]
        return [
            Figure("CPU, still home menu in the window (of one core)", "%", 0.3, clean(still)),
            Figure("CPU, 720p song video in the window (of one core)", "%", 35, clean(song)),
        ]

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
        return [Figure("video decode of the content's 720p clips on one core (x real time, slowest)", "x", 8,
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

    def content_build(self, root):
        progress("content build from scratch on 2 cores (minutes)")
        out = os.path.join(self.work, "content-from-scratch")
        t0 = time.monotonic()
        r = subprocess.run(["taskset", "-c", "0,1", "/usr/bin/python3", os.path.join(root, "tools/content/build.py"),
                            "--out", out, "--jobs", "2"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        minutes = (time.monotonic() - t0) / 60
        return [Figure("content build from scratch on 2 cores", "min", 10, [minutes] if r.returncode == 0 else [])]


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
        higher_better = f.unit == "x"
        ratio = "-" if m is None else "%.2f" % ((f.budget / m if m else 0) if higher_better else m / f.budget)
        ok = (m is not None and (m >= f.budget if higher_better else m <= f.budget))
        f.within = ok
        rows.append((f.name, measured, "%s %s" % (fmt(f.budget, f.unit), f.unit), ratio,
                     ("ok  " if ok else "OVER") + ("  " + f.note if f.note else "")))
    widths = [max(len(r[i]) for r in rows) for i in range(4)]
    for r in rows:
        print("  ".join(r[i].ljust(widths[i]) for i in range(4)) + "  " + r[4])
    print("%d of %d figures within budget" % (sum(1 for f in figs if f.within), len(figs)))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", required=True)
    ap.add_argument("--content", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--runs", type=int, default=6)
    ap.add_argument("--seconds", type=float, default=10, help="length of each CPU measurement")
    ap.add_argument("--skip-content-build", action="store_true")
    groups = ["startup", "scenes", "window-cpu", "decode", "memory", "installed", "package", "code", "content-build"]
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
                ("decode", bench.decode), ("memory", bench.memory),
                ("installed", lambda: bench.installed_size() + bench.content_size()),
                ("package", lambda: bench.package_closure(a.root)), ("code", lambda: bench.video_code_lines(a.root)),
                ("content-build", lambda: bench.content_build(a.root))]
        for name, run in runs:
            if name in only:
                figs += run()
    finally:
        bench.stop()
    print_table(figs)


if __name__ == "__main__":
    main()
