#!/usr/bin/python3
"""Figures of the web build beside the window build's, in one run (a benchmark, not a test):
download size (compressed), time from navigation to the first frame, CPU of the browser on the
still title page over 10 s against a blank page's, and peak memory.

    bench/web_figures.py --build build/web [--window-build build/web/host/tarrowind]

The window build's figures need xvfb-run (Debian's xvfb); without it they are left out.
"""
import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402  (the page's server and browser)

TICKS = os.sysconf("SC_CLK_TCK")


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


def browser_figures(build, query):
    server, url = page_test.serve(build)
    profile = tempfile.mkdtemp(prefix="tw-bench-")
    driver = page_test.chromium(profile)
    try:
        browser = driver.service.process.pid
        page = page_test.Page(driver, url)
        driver.get(url + "test/blank.html")
        time.sleep(3)
        pids = tree(browser)
        before = cpu_seconds(pids)
        time.sleep(10)
        blank = cpu_seconds(tree(browser)) - before
        page.open(query)
        first = page.js("return Module.twFirstFrameAt - performance.timeOrigin + performance.timeOrigin")
        page_test.title(page)
        time.sleep(2)
        before = cpu_seconds(tree(browser))
        peak = 0
        for _ in range(20):
            time.sleep(0.5)
            peak = max(peak, rss_mb(tree(browser)))
        still = cpu_seconds(tree(browser)) - before
        heap = page.js("return Module.HEAPU8.length") / (1 << 20)
        return {"first": first, "blank": blank, "still": still, "peak": peak, "heap": heap}
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def window_figures(binary):
    if not shutil.which("xvfb-run"):
        return None
    save = tempfile.mkdtemp(prefix="tw-bench-save-")
    process = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", binary, "--save-dir", save],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(16)  # the intro, then the still title page
        pids = [p for p in tree(process.pid) if open("/proc/%d/comm" % p).read().strip() == "tarrowind"]
        before = cpu_seconds(pids)
        time.sleep(10)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--window-build", default="")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    common = ["index.html", "page.js", "tarrowind.js", "tarrowind.wasm", "content.js", "content.data"]
    base = sum(gz(os.path.join(build, f)) for f in common)
    print("download, gzip -9: wasm %.2f MB, content and font %.2f MB, pictures 1x %.2f MB / 2x %.2f MB; "
          "page with 1x %.2f MB, with 2x %.2f MB" % (
              gz(os.path.join(build, "tarrowind.wasm")) / 1e6, gz(os.path.join(build, "content.data")) / 1e6,
              gz(os.path.join(build, "art-1x.pack")) / 1e6, gz(os.path.join(build, "art-2x.pack")) / 1e6,
              (base + gz(os.path.join(build, "art-1x.pack"))) / 1e6, (base + gz(os.path.join(build, "art-2x.pack"))) / 1e6))
    window = args.window_build or os.path.join(build, "host", "tarrowind")
    if os.path.exists(window):
        print("window build: executable gzip -9 %.2f MB (its content and libraries come with it)" % (gz(window) / 1e6))
    web = browser_figures(build, "art=1x")
    print("page: first frame %.0f ms after navigation; CPU on the still title page over 10 s %.2f s "
          "(a blank page %.2f s: %.2fx); browser memory peak %.0f MB, the game's heap %.0f MB" % (
              web["first"], web["still"], web["blank"], web["still"] / max(web["blank"], 0.01), web["peak"], web["heap"]))
    native = window_figures(window) if os.path.exists(window) else None
    if native:
        print("window build (Xvfb): CPU on the still title page over 10 s %.2f s; peak memory %.0f MB" % (
            native["still"], native["peak"]))
    else:
        print("window build: not measured (needs xvfb-run and the window build)")


if __name__ == "__main__":
    main()
