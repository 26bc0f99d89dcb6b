#!/usr/bin/env python3
"""Draws the Start call's time against the cores it may use (the plug-in's
share, the second Start of a load: tables warm), one line per picture size,
from the RESULT lines that ./bench.sh keeps when OMBREL_BENCH_RESULTS names
a file; with --engine, ScatterDrops' time against its thread count instead:

    OMBREL_BENCH_RESULTS=build/bench-results.txt ./bench.sh
    scripts/plot-bench.py build/bench-results.txt docs/start-by-cores.svg
    scripts/plot-bench.py --engine build/bench-results.txt docs/engine-by-threads.svg

The figure is an SVG written here (no plotting library needed); each point
is the median of a measurement's runs, in milliseconds, on a log scale."""
import math
import sys

CASES = {  # as bench/drops_bench.cpp names them
    "rgb-40-20": "6000 x 4000 RGB, 40/20",
    "rgb-100-100": "6000 x 4000 RGB, 100/100",
    "gray-40-20": "4000 x 3000 gray, 40/20",
    "rgba-40-20": "4000 x 3000 RGBA, 40/20",
    "vga-40-20": "640 x 480 RGB, 40/20",
}
COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"]


def read(path, prefix):
    """{case: {threads: milliseconds}} from the rows PREFIX + N (start-second@N
    for the Start call on N cores, engine-N for ScatterDrops on N threads)."""
    series = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        words = line.split()
        if len(words) < 4 or words[0] != "RESULT" or not words[2].startswith(prefix):
            continue
        which = words[2][len(prefix):]
        if not which.isdigit():
            continue
        series.setdefault(words[1], {})[int(which)] = 1000 * float(words[3])
    return series


def svg(series, title, across):
    width, height, left, right, top, bottom = 720, 420, 70, 230, 40, 50
    threads = sorted({t for points in series.values() for t in points})
    values = [v for points in series.values() for v in points.values() if v > 0]
    if not threads or not values:
        sys.exit("plot-bench: no such rows in the results")
    low, high = math.floor(math.log10(min(values))), math.ceil(math.log10(max(values)))
    if high == low:
        high += 1
    plot_w, plot_h = width - left - right, height - top - bottom

    def x(t):
        span = math.log2(threads[-1]) - math.log2(threads[0]) or 1
        return left + plot_w * (math.log2(t) - math.log2(threads[0])) / span

    def y(v):
        return top + plot_h * (1 - (math.log10(v) - low) / (high - low))

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{left}" y="22" font-size="14">{title}</text>']
    for e in range(low, high + 1):
        out.append(f'<line x1="{left}" x2="{left + plot_w}" y1="{y(10 ** e):.1f}" y2="{y(10 ** e):.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{left - 8}" y="{y(10 ** e) + 4:.1f}" text-anchor="end">{10 ** e:g} ms</text>')
    for t in threads:
        out.append(f'<line x1="{x(t):.1f}" x2="{x(t):.1f}" y1="{top}" y2="{top + plot_h}" stroke="#eee"/>')
        out.append(f'<text x="{x(t):.1f}" y="{top + plot_h + 18}" text-anchor="middle">{t}</text>')
    out.append(f'<text x="{left + plot_w / 2}" y="{height - 10}" text-anchor="middle">{across}</text>')
    known = [c for c in CASES if c in series] + sorted(c for c in series if c not in CASES)
    for i, case in enumerate(known):
        colour = COLOURS[i % len(COLOURS)]
        points = sorted(series[case].items())
        path = " ".join(f"{x(t):.1f},{y(v):.1f}" for t, v in points if v > 0)
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"/>')
        for t, v in points:
            if v > 0:
                out.append(f'<circle cx="{x(t):.1f}" cy="{y(v):.1f}" r="3" fill="{colour}"/>')
        ly = top + 16 + 20 * i
        out.append(f'<line x1="{width - right + 16}" x2="{width - right + 40}" y1="{ly - 4}" y2="{ly - 4}" '
                   f'stroke="{colour}" stroke-width="2"/>')
        out.append(f'<text x="{width - right + 46}" y="{ly}">{CASES.get(case, case)}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    engine = bool(args) and args[0] == "--engine"
    if engine:
        args = args[1:]
    if len(args) not in (2, 3):
        sys.exit("usage: plot-bench.py [--engine] RESULTS OUT.svg [TITLE]")
    if engine:
        prefix, across, title = "engine-", "threads", "ScatterDrops: median drawing time by threads"
    else:
        prefix, across, title = "start-second@", "cores", "Start through the DLL: median time by cores (host delivery left out)"
    if len(args) == 3:
        title = args[2]
    with open(args[1], "w", encoding="utf-8") as out:
        out.write(svg(read(args[0], prefix), title, across))


if __name__ == "__main__":
    main()
