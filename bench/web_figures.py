#!/usr/bin/python3
"""Figures of the web build beside the window build's, in one run (a benchmark, not a test):
the bytes a first visit and a return visit transfer at DPR 1 and 3 (the server's count, and the
browser's before the game's first frame), the time to the title page's first frame with a cold
cache, a warm one and no network at all (the service worker's copy); time from navigation to the
first frame and to the title page's first frame, beside the window build's from its real start-up
path (bench_window's start-up benchmark);
CPU of the browser on the still title page over 10 s against a blank page's, and the loop's wakes;
peak memory (the browser's processes summed, the game's heap) beside the window build's. The
page's figures are medians of three rounds of a blank page and the title page in turn.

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

STILL_S = 10
SETTLE_S = 5
ROUNDS = 3
# The top-level clip's label on the title page.
TITLE = "playpage"
GOAL_CPU_PER_BLANK = 1.5


def gz(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def before_first_frame(page):
    """What the browser fetched before the game's first frame, by its own count (bytes)."""
    return page.js("""const at = Module.twFirstFrameAt;
        const all = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));
        return all.filter(e => e.responseEnd <= at).reduce((n, e) => n + e.transferSize, 0);""")


def visits(site, dpr):
    """A phone at DPR `dpr` (844x390): a first visit, a return visit, and one with no network."""
    counter = page_test.web_server.Counter()
    server, url = page_test.serve(site, counter)
    profile = tempfile.mkdtemp(prefix="tw-bench-")
    driver = page_test.chromium(profile)
    out = {}
    try:
        page = page_test.Page(driver, url)
        page.screen(844, 390, dpr)
        for visit in ("first", "return", "offline"):
            if visit == "offline":
                server.shutdown()
                server.server_close()
            counter.reset()
            page.open("")
            early = before_first_frame(page)
            page_test.title(page)
            if visit == "first":
                page.all_arrived()
                time.sleep(1)
            out[visit] = {"before": early, "bytes": counter.snapshot()[0],
                          "first": page.js("return Module.twFirstFrameAt"),
                          "title": page.js("return Module.twScreens[arguments[0]] || 0", TITLE)}
        return out
    finally:
        driver.quit()
        try:
            server.shutdown()
            server.server_close()
        except OSError:
            pass
        shutil.rmtree(profile, ignore_errors=True)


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


def task_cpu(pids):
    """CPU time (s) of every thread of the processes, to the nanosecond (the scheduler's own
    count), by thread: a thread that ends between two readings is left out of their difference."""
    times = {}
    for pid in pids:
        try:
            tasks = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tasks:
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    times[(pid, tid)] = int(f.read().split()[0]) / 1e9
            except OSError:
                pass
    return times


def cpu_between(before, after):
    return sum(t - before.get(key, 0) for key, t in after.items())


def memory_mb(pids, field):
    """The sum of a size field (kB) over the processes: Pss from smaps_rollup shares each page
    among the processes that map it, so that the sum counts shared pages once."""
    total = 0
    for pid in pids:
        name = "/proc/%d/smaps_rollup" % pid if field == "Pss" else "/proc/%d/status" % pid
        try:
            with open(name) as f:
                for line in f:
                    if line.startswith(field + ":"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


class PeakSampler:
    """The largest sum of the proportional sizes of a process tree, sampled every 0.1 s."""

    def __init__(self, root):
        self.root = root
        self.peak = 0.0
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        while not self.stopped.wait(0.1):
            self.peak = max(self.peak, memory_mb(tree(self.root), "Pss"))

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopped.set()
        self.thread.join()


def still_cpu(browser, seconds):
    before = task_cpu(tree(browser))
    time.sleep(seconds)
    return cpu_between(before, task_cpu(tree(browser)))


def median(values):
    v = sorted(values)
    return (v[(len(v) - 1) // 2] + v[len(v) // 2]) / 2


def browser_figures(build, query):
    """Blank page and still title page in turn, ROUNDS times each in one browser, each settled
    for SETTLE_S before its STILL_S (the page before it, torn down, costs nothing then)."""
    server, url = page_test.serve(os.path.join(build, "site"))
    profile = tempfile.mkdtemp(prefix="tw-bench-")
    driver = page_test.chromium(profile)
    try:
        browser = driver.service.process.pid
        page = page_test.Page(driver, url)
        blank, still, wakes, first, title, heap, peak, blank_peak = [], [], [], [], [], [], [], []
        for _ in range(ROUNDS):
            with PeakSampler(browser) as memory:
                driver.get(url + "test/blank.html")
                time.sleep(SETTLE_S)
                blank.append(still_cpu(browser, STILL_S))
            blank_peak.append(memory.peak)
            with PeakSampler(browser) as memory:
                page.open(query)
                page_test.title(page)
                # Still: nothing due, no wake set.
                page.until(lambda: page.js("return Module.twWakeAt === Infinity"), 10, "the still title page")
                time.sleep(SETTLE_S)
                woke = page.js("return Module.twWakes")
                still.append(still_cpu(browser, STILL_S))
                wakes.append(page.js("return Module.twWakes") - woke)
                first.append(page.js("return Module.twFirstFrameAt"))
                title.append(page.js("return Module.twScreens[arguments[0]] || 0", TITLE))
                heap.append(page.js("return Module.HEAPU8.length") / (1 << 20))
            peak.append(memory.peak)
        return {"first": median(first), "title": median(title), "blank": median(blank), "still": median(still),
                "wakes": max(wakes), "peak": max(peak), "blank_peak": max(blank_peak), "heap": max(heap),
                "blanks": blank, "stills": still}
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
        before = task_cpu(pids)
        time.sleep(STILL_S)
        still = cpu_between(before, task_cpu(pids))
        return {"still": still, "peak": memory_mb(pids, "VmHWM")}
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
        return {"failed": True}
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

    site = os.path.join(build, "site")
    compressed = {}
    for name in os.listdir(site):
        base = name[:-3] if name.endswith((".br", ".gz")) else name
        if name.endswith(".gz"):
            continue
        size = os.path.getsize(os.path.join(site, name))
        compressed[base] = min(compressed.get(base, size), size)
    def part(prefix):
        return sum(v for k, v in compressed.items() if k.startswith(prefix)) / 1e6
    print("the site as sent (brotli where it shrinks): wasm %.2f MB, content and fonts %.2f MB, pictures 1x %.2f MB "
          "(first part %.2f) / 2x %.2f MB (first part %.2f), all %.2f MB" % (
              sum(v for k, v in compressed.items() if k.endswith(".wasm")) / 1e6,
              part("content."), part("art-1x-"), part("art-1x-0."), part("art-2x-"), part("art-2x-0."),
              sum(compressed.values()) / 1e6))
    executable = gz(window) / 1e6 if os.path.exists(window) else None
    visit = {dpr: visits(site, dpr) for dpr in (1, 3)}
    for dpr, v in visit.items():
        print("DPR %d: first visit %.2f MB (%.2f MB before the first frame), return %.3f MB, offline %.3f MB; the "
              "title page's first frame %.0f ms cold, %.0f ms warm, %.0f ms offline (first frames %.0f / %.0f / %.0f ms)" % (
                  dpr, v["first"]["bytes"] / 1e6, v["first"]["before"] / 1e6, v["return"]["bytes"] / 1e6,
                  v["offline"]["bytes"] / 1e6, v["first"]["title"], v["return"]["title"], v["offline"]["title"],
                  v["first"]["first"], v["return"]["first"], v["offline"]["first"]))

    web = browser_figures(build, "art=1x")
    print("page, median of %d rounds: first frame %.0f ms after navigation, the title page's %.0f ms; CPU on the "
          "still title page over %d s %.3f s [%s], most wakes in one %d (a blank page %.3f s [%s]); browser memory "
          "peak %.0f MB (a blank page %.0f MB), the game's heap %.0f MB" % (
              ROUNDS, web["first"], web["title"], STILL_S, web["still"], " ".join("%.3f" % v for v in web["stills"]),
              web["wakes"], web["blank"], " ".join("%.3f" % v for v in web["blanks"]), web["peak"],
              web["blank_peak"], web["heap"]))
    native = window_still(window) if xvfb and os.path.exists(window) else None
    start = window_start(bench) if xvfb and os.path.exists(bench) else None
    why = "needs xvfb-run" if not xvfb else None

    if start and start.get("failed"):
        start, why = None, "bench_window failed, its output above"

    def side(value, fmt, missing):
        return fmt % value if value is not None else "not measured (%s)" % (why or missing)

    ratio = web["still"] / max(web["blank"], 1e-3)
    print()
    print("figures, the page in headless Chromium | the window build under Xvfb:")
    for dpr, v in visit.items():
        print("  visits at DPR %d, bytes sent:     first %.2f MB (%.2f MB before the first frame), return %.3f MB, "
              "offline %.3f MB" % (dpr, v["first"]["bytes"] / 1e6, v["first"]["before"] / 1e6,
                                   v["return"]["bytes"] / 1e6, v["offline"]["bytes"] / 1e6))
        print("  the title page at DPR %d:         %.0f ms cold, %.0f ms warm, %.0f ms offline (after the intro)" % (
            dpr, v["first"]["title"], v["return"]["title"], v["offline"]["title"]))
    print("  executable | %s" % side(executable, "%.2f MB gzipped (content and libraries besides)", "no window build"))
    print("  to the first frame:              %.0f ms from navigation | %s" % (
        web["first"], side(start and start["first"], "%.0f ms from exec", "no bench_window")))
    print("  to the title page's first frame: %.0f ms from navigation | %s" % (
        web["title"], side(start and start["title"], "%.0f ms from exec", "no bench_window")))
    print("  CPU, still title page, %d s:     %.3f s (blank page %.3f s), %d wakes | %s" % (
        STILL_S, web["still"], web["blank"], web["wakes"],
        side(native and native["still"], "%.3f s", "no window build")))
    print("  peak memory (proportional):      browser processes %.0f MB (blank page %.0f MB), the game's heap "
          "%.0f MB | %s" % (web["peak"], web["blank_peak"], web["heap"],
                             side(native and native["peak"], "%.0f MB resident at its peak (VmHWM)", "no window build")))
    print("ratio still_title_cpu_per_blank_page = %.3f  (goal <= %.1f)" % (ratio, GOAL_CPU_PER_BLANK))


if __name__ == "__main__":
    main()
