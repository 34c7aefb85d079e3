#!/usr/bin/python3
"""Figures of the web build beside the window build's, in one run (a benchmark, not a test):
download size (compressed); time from navigation to the first frame and to the title page's first
frame, beside the window build's from its real start-up path (bench_window's start-up benchmark);
CPU of the browser on the still title page over 10 s against a blank page's, and the loop's wakes;
peak memory (the browser's processes summed, the game's heap) beside the window build's.

    bench/web_figures.py --build build/web [--window-build build/web/host/tarrowind]
                         [--window-bench build/release/bench/bench_window]

The window build's figures need xvfb-run (Debian's xvfb); without it, or without the programs,
they are left out and the lines say so. The figures are printed again as the last lines.
"""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402  (the page's server and browser)

TICKS = os.sysconf("SC_CLK_TCK")
STILL_S = 10
# The top-level clip's label on the title page.
TITLE = "playpage"
GOAL_CPU_PER_BLANK = 1.5


def gz(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def tree(root):
    """The process and all its descendants."""
    found, frontier = [], [root]
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(pid))
        except OSError:
            pass
    while frontier:
        pid = frontier.pop()
        found.append(pid)
        frontier.extend(children.get(pid, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICKS


def rss_mb(pids, field="VmRSS"):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith(field + ":"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


class PeakSampler:
    """The largest sum of the resident sizes of a process tree, sampled every 0.1 s."""

    def __init__(self, root):
        self.root = root
        self.peak = 0.0
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        while not self.stopped.wait(0.1):
            self.peak = max(self.peak, rss_mb(tree(self.root)))

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopped.set()
        self.thread.join()


def still_cpu(browser, seconds):
    pids = tree(browser)
    before = cpu_seconds(pids)
    time.sleep(seconds)
    # Processes that came and went in between are not counted; on a still page none should.
    return cpu_seconds(tree(browser)) - before


def browser_figures(build, query):
    server, url = page_test.serve(build)
    profile = tempfile.mkdtemp(prefix="tw-bench-")
    driver = page_test.chromium(profile)
    try:
        browser = driver.service.process.pid
        page = page_test.Page(driver, url)
        with PeakSampler(browser) as blank_memory:
            driver.get(url + "test/blank.html")
            time.sleep(3)
            blank = still_cpu(browser, STILL_S)
        with PeakSampler(browser) as memory:
            page.open(query)
            page_test.title(page)
            # Still: nothing due, no wake set; then a moment for the browser to settle.
            page.until(lambda: page.js("return Module.twWakeAt === Infinity"), 10, "the still title page")
            time.sleep(2)
            wakes = page.js("return Module.twWakes")
            still = still_cpu(browser, STILL_S)
            wakes = page.js("return Module.twWakes") - wakes
            first = page.js("return Module.twFirstFrameAt")
            title = page.js("return Module.twScreens[arguments[0]] || 0", TITLE)
            heap = page.js("return Module.HEAPU8.length") / (1 << 20)
        return {"first": first, "title": title, "blank": blank, "still": still, "wakes": wakes,
                "peak": memory.peak, "blank_peak": blank_memory.peak, "heap": heap}
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def window_still(binary):
    """The window build on its still title page under Xvfb: CPU over 10 s and its peak size."""
    save = tempfile.mkdtemp(prefix="tw-bench-save-")
    process = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", binary, "--save-dir", save],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(16)  # the intro, then the still title page
        pids = [p for p in tree(process.pid) if open("/proc/%d/comm" % p).read().strip() == "tarrowind"]
        if not pids:
            return None
        before = cpu_seconds(pids)
        time.sleep(STILL_S)
        still = cpu_seconds(pids) - before
        return {"still": still, "peak": rss_mb(pids, "VmHWM")}
    finally:
        for pid in reversed(tree(process.pid)):
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        process.wait()
        shutil.rmtree(save, ignore_errors=True)


def window_start(bench):
    """The window build's start on its real path, from bench_window's start-up benchmark (the
    medians of its repetitions): ms to the first frame and to the title page's first frame."""
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", bench, "--benchmark_filter=BM_Start"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    first = re.search(r"game to its first frame:\s+([\d.]+)", run.stdout)
    title = re.search(r"game to the title page's first:\s+([\d.]+)", run.stdout)
    if run.returncode != 0 or not first or not title:
        print(run.stdout)
        return None
    return {"first": float(first.group(1)), "title": float(title.group(1))}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--window-build", default="")
    parser.add_argument("--window-bench", default="")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    window = args.window_build or os.path.join(build, "host", "tarrowind")
    bench = args.window_bench or os.path.join(root, "build", "release", "bench", "bench_window")
    xvfb = shutil.which("xvfb-run") is not None

    common = ["index.html", "page.js", "tarrowind.js", "tarrowind.wasm", "content.js", "content.data"]
    base = sum(gz(os.path.join(build, f)) for f in common)
    page1x = (base + gz(os.path.join(build, "art-1x.pack"))) / 1e6
    page2x = (base + gz(os.path.join(build, "art-2x.pack"))) / 1e6
    print("download, gzip -9: wasm %.2f MB, content and font %.2f MB, pictures 1x %.2f MB / 2x %.2f MB; "
          "page with 1x %.2f MB, with 2x %.2f MB" % (
              gz(os.path.join(build, "tarrowind.wasm")) / 1e6, gz(os.path.join(build, "content.data")) / 1e6,
              gz(os.path.join(build, "art-1x.pack")) / 1e6, gz(os.path.join(build, "art-2x.pack")) / 1e6,
              page1x, page2x))
    executable = gz(window) / 1e6 if os.path.exists(window) else None

    web = browser_figures(build, "art=1x")
    print("page: first frame %.0f ms after navigation, the title page's %.0f ms; CPU on the still title page "
          "over %d s %.2f s, %d wakes (a blank page %.2f s); browser memory peak %.0f MB (blank page %.0f MB), "
          "the game's heap %.0f MB" % (web["first"], web["title"], STILL_S, web["still"], web["wakes"], web["blank"],
                                        web["peak"], web["blank_peak"], web["heap"]))
    native = window_still(window) if xvfb and os.path.exists(window) else None
    start = window_start(bench) if xvfb and os.path.exists(bench) else None
    why = "needs xvfb-run" if not xvfb else None

    def side(value, fmt, missing):
        return fmt % value if value is not None else "not measured (%s)" % (why or missing)

    ratio = web["still"] / max(web["blank"], 1.0 / TICKS)
    print()
    print("figures, the page in headless Chromium | the window build under Xvfb:")
    print("  download, gzip -9:               %.2f MB with 1x pictures, %.2f MB with 2x | %s" % (
        page1x, page2x, side(executable, "executable %.2f MB (content and libraries besides)", "no window build")))
    print("  to the first frame:              %.0f ms from navigation | %s" % (
        web["first"], side(start and start["first"], "%.0f ms from exec", "no bench_window")))
    print("  to the title page's first frame: %.0f ms from navigation | %s" % (
        web["title"], side(start and start["title"], "%.0f ms from exec", "no bench_window")))
    print("  CPU, still title page, %d s:     %.2f s (blank page %.2f s), %d wakes | %s" % (
        STILL_S, web["still"], web["blank"], web["wakes"],
        side(native and native["still"], "%.2f s", "no window build")))
    print("  peak memory:                     browser processes %.0f MB (blank page %.0f MB), the game's heap "
          "%.0f MB | %s" % (web["peak"], web["blank_peak"], web["heap"],
                             side(native and native["peak"], "%.0f MB", "no window build")))
    print("ratio still_title_cpu_per_blank_page = %.3f  (goal <= %.1f)" % (ratio, GOAL_CPU_PER_BLANK))


if __name__ == "__main__":
    main()
