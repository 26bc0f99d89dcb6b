#!/usr/bin/env python3
"""Figures of the render command as a user meets it: the whole `./run.sh`
(set-up check, build check, Wine and display start, reading, rendering,
writing) beside libvips alone on the same files, and beside G'MIC's drop water
filter when `gmic` is installed:

  - a 24-megapixel photo, JPEG to JPEG and PNG to PNG, beside `vips copy`,
    and stored turned (EXIF orientation 6), beside `vips autorot`;
  - a batch of 20 twelve-megapixel JPEGs, per picture, by the number of
    servers (--jobs), on every core and on two, beside a `vips copy` loop
    over the same files; with --pattern each; what reaching a pattern takes;
  - the same batch whole beside `xargs -P <processors> vips copy` of its
    files, the two timed in turn run after run (alone: --batch [RUNS], 5);
  - the same batch on one server with --seed 1 beside the first pattern,
    in turn run after run, and what the lines say of each picture's
    pattern and dialog (alone: --seed [RUNS], 5);
  - the peak memory of the whole command (the front end, the render
    prefix's Xvfb and the server's Wine process, summed over their
    proportional set sizes), against the picture's bytes.

    ./bench.sh --render [RUNS]
    ./bench.sh --batch [RUNS]
    ./bench.sh --seed [RUNS]

Builds first (through run.sh), makes its photos in build-native/render-bench/
(noise over a scaled-up sample, so the codecs work as on a photo), and takes
the median of RUNS runs (3) with Wine warm; the first run after Wine has been
idle is printed apart. Figures only: nothing passes or fails on a clock."""
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The build trees, as bench.sh passes them from the build step.
WORK = os.path.join(os.environ["OMBREL_NATIVE_BUILD_DIR"], "render-bench")
RUN = [os.path.join(HERE, "run.sh")]
GMIC_DROP_WATER = "fx_drop_water 0,20,2,80,0,3,35,1,0,0.5,0.25,0.5,0.75,0,0,0"


def quiet(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_photos():
    os.makedirs(WORK, exist_ok=True)
    base = os.path.join(HERE, "samples", "coffee.png")
    done = os.path.join(WORK, "made")
    if os.path.exists(done):
        return
    v = lambda name: os.path.join(WORK, name)
    quiet("vips", "resize", base, v("big.v"), "10")  # 6000 x 4000
    quiet("vips", "gaussnoise", v("noise.v"), "6000", "4000", "--sigma", "6", "--mean", "0")
    quiet("vips", "add", v("big.v"), v("noise.v"), v("sum.v"))
    quiet("vips", "cast", v("sum.v"), v("photo24.v"), "uchar")
    quiet("vips", "copy", v("photo24.v"), v("photo24.jpg") + "[Q=90]")
    quiet("vips", "copy", v("photo24.v"), v("photo24.png"))
    os.makedirs(v("batch"), exist_ok=True)
    for i in range(20):
        # Twenty different 4000 x 3000 crops of the big photo.
        left, top = 100 * i, 50 * i
        quiet("vips", "crop", v("photo24.v"), v("batch/photo%02d.jpg[Q=90]" % (i + 1)), str(left), str(top),
              "4000", "3000")
    for name in ("big.v", "noise.v", "sum.v", "photo24.v"):
        os.remove(v(name))
    open(done, "w").close()


def make_turned_photo():
    """The 24 MP photo stored turned, with EXIF orientation 6 saying so."""
    turned = os.path.join(WORK, "photo24-turned.jpg")
    if not os.path.exists(turned):
        quiet("convert", os.path.join(WORK, "photo24.jpg"), "-rotate", "270", "-orient", "right-top",
              "-quality", "90", turned + ".part")
        os.rename(turned + ".part", turned)


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def shared_xvfb():
    state = os.path.join(os.environ["OMBREL_BUILD_DIR"], "render-prefix.display")
    try:
        with open(state) as f:
            return [int(f.read().split()[1])]
    except (OSError, IndexError, ValueError):
        return []


def timed(command, sample_memory=False):
    """Seconds the command took, and its peak memory in bytes when sampled."""
    peak = [0]
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    stop = threading.Event()

    def sample():
        while not stop.is_set():
            pids = set(descendants(process.pid))
            # The render prefix's Xvfb, also when an earlier command started it.
            pids.update(shared_xvfb())
            peak[0] = max(peak[0], sum(pss_kib(p) for p in pids) * 1024)
            stop.wait(0.01)

    sampler = threading.Thread(target=sample)
    if sample_memory:
        sampler.start()
    _, errors = process.communicate()
    elapsed = time.monotonic() - started
    stop.set()
    if sample_memory:
        sampler.join()
    if process.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (process.returncode, " ".join(command), errors.decode()))
    return elapsed, peak[0]


def servers_chosen(command):
    """How many servers the command starts, from its trace."""
    traced = subprocess.run(command, env=dict(os.environ, OMBREL_TRACE="1"), check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    return len(re.findall(r"^trace .* server ready$", traced, re.M))


def median(command, runs):
    return statistics.median(timed(command)[0] for _ in range(runs))


def usable_processors(on_cores):
    """The processors the command gets: all this process may use, or those taskset names."""
    if not on_cores:
        return len(os.sched_getaffinity(0))
    return len(subprocess.run(on_cores + ["python3", "-c", "import os; print(os.sched_getaffinity(0))"],
                              check=True, capture_output=True, text=True).stdout.strip().strip("{}").split(","))


def batch_against_parallel_codecs(batch, out, runs):
    """The default batch beside `xargs -P <processors> vips copy` over the same files, the two timed in
    turn, run after run, so that both meet the same load; on every core, and on two (taskset) also beside
    --jobs 1. Prints each one's least and median seconds and the median of the runs' ratios."""
    folder = os.path.dirname(batch[0])
    names = "".join(os.path.basename(f) + "\0" for f in batch).encode()
    copies = os.path.join(out, "xargs")
    os.makedirs(copies, exist_ok=True)
    batch_out = os.path.join(out, "batch")
    os.makedirs(batch_out, exist_ok=True)

    def parallel_copy(on_cores, processors):
        started = time.monotonic()
        subprocess.run(on_cores + ["xargs", "-0", "-P", str(processors), "-I{}", "vips", "copy", "{}",
                                   os.path.join(copies, "{}")], input=names, cwd=folder, check=True)
        return time.monotonic() - started

    def summary(name, seconds):
        return "%-48s %7.3f %7.3f" % (name, min(seconds), statistics.median(seconds))

    print("\n%d x 12 MP JPEG, the whole batch beside `xargs -P <processors> vips copy` of the same files,"
          " the two in turn, %d runs; seconds" % (len(batch), runs))
    print("%-48s %7s %7s %s" % ("", "least", "median", "  median of the runs' ratios"))
    for cores, on_cores in (("every core", []), ("2 cores (taskset -c 0,1)", ["taskset", "-c", "0,1"])):
        processors = usable_processors(on_cores)
        command = on_cores + RUN + ["--out-dir", batch_out] + batch
        single = on_cores + RUN + ["--jobs", "1", "--out-dir", batch_out] + batch
        chosen = servers_chosen(command)
        timed(command)  # warm: Wine's server, the files in the page cache
        copy, render, one = [], [], []
        steps = [lambda: copy.append(parallel_copy(on_cores, processors)),
                 lambda: render.append(timed(command)[0])]
        if on_cores:
            steps.append(lambda: one.append(timed(single)[0]))
        for run in range(runs):
            # In turn each goes first: one that follows another meets what that
            # left behind (its results still being written out, say).
            for k in range(len(steps)):
                steps[(run + k) % len(steps)]()
        print(summary("%s: xargs -P %d vips copy" % (cores, processors), copy))
        print(summary("%s: default (%d server%s)" % (cores, chosen, "" if chosen == 1 else "s"), render)
              + "   %.2f x xargs" % statistics.median(r / c for r, c in zip(render, copy)))
        if on_cores:
            print(summary("%s: --jobs 1" % cores, one)
                  + "   default / --jobs 1: %.2f" % statistics.median(r / o for r, o in zip(render, one)))


def seed_against_first_pattern(batch, out, runs):
    """--seed beside the first pattern on one server (--jobs 1), the two batches in turn run after run, so
    that both meet the same load: what a picked pattern adds to a picture on its server. Then, from one
    --verbose run of each, the medians over the pictures of what their lines say: the pattern reached and
    in what time (for --seed also the stand-in values' dialog, answered while the pixels come in), and the
    part of Start before the rendering (the picture's own dialog)."""
    for folder in ("first", "seeded"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    plain = RUN + ["--jobs", "1", "--out-dir", os.path.join(out, "first")] + batch
    seeded = RUN + ["--jobs", "1", "--seed", "1", "--out-dir", os.path.join(out, "seeded")] + batch
    timed(plain)  # warm: Wine's server, the files in the page cache
    timed(seeded)
    times = {"plain": [], "seeded": []}
    for run in range(runs):
        order = ("plain", "seeded") if run % 2 == 0 else ("seeded", "plain")
        for name in order:
            times[name].append(timed(plain if name == "plain" else seeded)[0])
    n = len(batch)
    print("\n%d x 12 MP JPEG on one server (--jobs 1), --seed 1 beside the first pattern, in turn, %d runs;"
          " seconds" % (n, runs))
    print("%-48s %7s %7s" % ("", "least", "median"))
    for name, label in (("plain", "--jobs 1"), ("seeded", "--jobs 1 --seed 1")):
        print("%-48s %7.3f %7.3f" % (label, min(times[name]), statistics.median(times[name])))
    extra = [(s - p) / n for s, p in zip(times["seeded"], times["plain"])]
    ratio = statistics.median(s / p for s, p in zip(times["seeded"], times["plain"]))
    print("--seed adds %.1f ms a picture (median of the runs' differences), %.1f %% of the first pattern's time"
          % (1000 * statistics.median(extra), 100 * (ratio - 1)))
    for name, command in (("--jobs 1", plain), ("--jobs 1 --seed 1", seeded)):
        lines = subprocess.run(command[:1] + ["--verbose"] + command[1:], check=True, capture_output=True,
                               text=True).stdout
        reached = [float(m) for m in re.findall(r"reached in ([0-9.]+) ms", lines)]
        dialog = [float(a) - float(b) for a, b in re.findall(r"Start took ([0-9.]+) ms, ([0-9.]+) ms of it", lines)]
        patterns = [int(m) for m in re.findall(r"pattern ([0-9]+)", lines)]
        said = "  %-22s per picture: Start before rendering %.1f ms" % (name, statistics.median(dialog) if dialog else 0)
        if reached:
            said += "; pattern reached in %.1f ms (patterns %d to %d)" % (
                statistics.median(reached), min(patterns), max(patterns))
        print(said)


def idle_wine():
    # The render prefix's Wine server ends a few seconds after its last program.
    time.sleep(6)


def main():
    only = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] in ("--batch", "--seed") else None
    arguments = sys.argv[2:] if only else sys.argv[1:]
    runs = int(arguments[0]) if arguments else (5 if only else 3)
    print("building and making the photos ...", file=sys.stderr)
    quiet(*RUN, "--help")
    make_photos()
    if only:
        out = os.path.join(WORK, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        batch = sorted(os.path.join(WORK, "batch", f) for f in os.listdir(os.path.join(WORK, "batch")))
        (batch_against_parallel_codecs if only == "--batch" else seed_against_first_pattern)(batch, out, runs)
        return
    make_turned_photo()
    w = lambda name: os.path.join(WORK, name)
    out = w("out")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    gmic = shutil.which("gmic")
    bytes24 = 6000 * 4000 * 3

    print("whole command, median of %d runs (Wine warm); seconds" % runs)
    print("%-28s %8s %8s %8s %12s %8s" % ("", "libvips", "run.sh", "over", "first run", "gmic"))
    # What libvips alone takes for the same file: a copy, or turning it upright.
    photos = (("24 MP JPEG -> JPEG (copy)", "photo24.jpg", "jpg", "copy"),
              ("24 MP PNG -> PNG (copy)", "photo24.png", "png", "copy"),
              ("24 MP JPEG, turned (autorot)", "photo24-turned.jpg", "jpg", "autorot"))
    for label, name, ext, operation in photos:
        source = w(name)
        alone = median(["vips", operation, source, os.path.join(out, "vips." + ext)], runs)
        command = RUN + ["-o", os.path.join(out, "rain." + ext), source]
        idle_wine()
        first = timed(command)[0]
        render = median(command, runs)
        drop_water = "-"
        if gmic and operation == "copy":
            drop_water = "%.2f" % median([gmic, source] + GMIC_DROP_WATER.split() + ["-o", os.path.join(out, "gmic." + ext)], 1)
        print("%-28s %8.2f %8.2f %8.2f %12.2f %8s" % (label, alone, render, render - alone, first, drop_water))

    batch = sorted(os.path.join(w("batch"), f) for f in os.listdir(w("batch")))
    batch_out = os.path.join(out, "batch")
    os.makedirs(batch_out, exist_ok=True)
    batch_command = RUN + ["--out-dir", batch_out] + batch

    def copy_loop(on_cores):
        return sum(timed(on_cores + ["vips", "copy", f, os.path.join(out, "copy.jpg")])[0] for f in batch)

    print("\n20 x 12 MP JPEG, seconds per picture, median of %d runs, beside a `vips copy` loop over the same"
          " files in the same run" % runs)
    print("%-36s %8s %8s %10s" % ("", "run.sh", "loop", "of the loop"))
    for cores, on_cores in (("every core", []), ("2 cores (taskset -c 0,1)", ["taskset", "-c", "0,1"])):
        copy = statistics.median(copy_loop(on_cores) for _ in range(runs)) / len(batch)
        chosen = servers_chosen(on_cores + batch_command)
        counts = ("1", "2", "4", "8", None) if not on_cores else ("1", "2", None)
        for jobs in counts:
            option = ["--jobs", jobs] if jobs else []
            render = median(on_cores + RUN + option + batch_command[1:], runs) / len(batch)
            name = "%s, %s" % (cores, "--jobs " + jobs if jobs else "default (%d servers)" % chosen)
            print("%-36s %8.3f %8.3f %9.0f %%" % (name, render, copy, 100 * render / copy))
    each = median(batch_command[:1] + ["--pattern", "each"] + batch_command[1:], runs) / len(batch)
    print("%-36s %8.3f" % ("every core, default, --pattern each", each))
    batch_against_parallel_codecs(batch, out, runs)
    seed_against_first_pattern(batch, out, runs)

    print("\nreaching a pattern: a 12 MP JPEG at 40 and 20 (12001 drops a run), what its line says")
    for pattern in ("2", "20", "1000"):
        line = subprocess.run(RUN + ["--pattern", pattern, "-o", os.path.join(out, "pattern.jpg"), batch[0]],
                              check=True, capture_output=True, text=True).stdout
        reached = re.search(r"reached in ([0-9.]+) ms", line)
        print("  pattern %-5s reached in %s ms" % (pattern, reached.group(1) if reached else "?"))

    print("\npeak memory of the whole command (front end, its Xvfb, the server's Wine process; PSS)")
    small = timed(RUN + ["-o", os.path.join(out, "small.png")], sample_memory=True)[1]
    print("  the bundled sample (0.7 MB): %6.1f MB, the fixed amount" % (small / 1e6))
    for label, name, ext, _ in photos:
        peak = timed(RUN + ["-o", os.path.join(out, "rain." + ext), w(name)], sample_memory=True)[1]
        print("  %s (%.0f MB of pixels): %6.1f MB = fixed + %.2f x the pixels"
              % (label.split(" -> ")[0].split(" (")[0], bytes24 / 1e6, peak / 1e6, (peak - small) / bytes24))
    bytes12 = 4000 * 3000 * 3
    for jobs in ("1", "2", "4", None):
        servers = int(jobs) if jobs else servers_chosen(batch_command)
        option = ["--jobs", jobs] if jobs else []
        peak = timed(batch_command[:1] + option + batch_command[1:], sample_memory=True)[1]
        print("  20 x 12 MP JPEG (%.0f MB each) on %d server%s: %6.1f MB = fixed + %.2f x one picture's pixels"
              " per server" % (bytes12 / 1e6, servers, "" if servers == 1 else "s", peak / 1e6,
                               (peak - small) / bytes12 / servers))
    if not gmic:
        print("\n(gmic is not installed: Debian's package gmic adds its drop water filter to the table)")


if __name__ == "__main__":
    main()
