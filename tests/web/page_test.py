#!/usr/bin/python3
"""The page in headless Chromium, driven by touch through the DevTools protocol.

Plays the opening by touch (Play, the instructions, a close-up, an item taken, dragged from the
bar onto its target), reloads and checks that the game resumes in the same close-up with the item
where it was; reloads in the middle of a pickup's flight; damages the record in the browser's
storage and checks that the game starts cleanly with the old record kept; checks that the still
title page sets no wake and holds the screen's wake lock while in front; compares the page's
pictures of a few states with the window build's, allowing for antialiasing; and records a
session with ?record, saves it from the pause cover and replays it under node.

    page_test.py --build build/web --window-build build/web/host/tarrowind

The game answers scenario lines on the page (Module.twCheck), so each check is written as in a
scenario script. Uses Debian's chromium, chromium-driver and python3-selenium.
"""
import argparse
import base64
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageChops, ImageFilter
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
GAME_W, GAME_H = 960, 540
# The intro and the title's entrance take 13 s of game time.
INTRO_S = 13


sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import web_server  # noqa: E402  (the site served as a static host would)


def serve(site, counter=None, port=0):
    """The site, and this folder's helper pages under /test/."""
    return web_server.serve(site, port=port, extra={"/test/": HERE}, counter=counter)


def chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which(os.environ.get("CHROMIUM", "chromium")) or "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic",
                 "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (GAME_W, GAME_H), "--hide-scrollbars"):
        options.add_argument(flag)
    # Every console line, the debug level's too, for the checks of what the page writes there.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    # A phone's screen the size of the game area: touch, one CSS pixel a device pixel.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": GAME_W, "height": GAME_H, "deviceScaleFactor": 1, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    return driver


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, query="art=1x"):
        self.driver.get(self.url + "?" + query)
        self.until(lambda: self.js("return typeof Module !== 'undefined' && Module.twFirstFrameAt > 0"), 60,
                   "the first frame")

    def until(self, condition, seconds, what):
        end = time.time() + seconds
        while time.time() < end:
            if condition():
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + what)

    def check(self, lines):
        return self.js("return Module.twCheck(arguments[0])", lines)

    def expect(self, lines):
        report = self.check(lines)
        assert report == "", report

    def wait_for(self, lines, seconds=10):
        last = []

        def passes():
            last[:] = [self.check(lines)]
            return last[0] == ""

        try:
            self.until(passes, seconds, lines)
        except AssertionError:
            raise AssertionError("timed out waiting for: %s\n%s" % (lines, last[0] if last else ""))

    def point(self, target):
        """Where a target is on the page, in CSS pixels."""
        at = self.js("return Module.twLocate(arguments[0])", target)
        assert not at.startswith("!"), at
        x, y = (float(v) for v in at.split(","))
        rect = self.js("const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]")
        return rect[0] + x * rect[2] / GAME_W, rect[1] + y * rect[3] / GAME_H

    def touch(self, kind, at=None):
        points = [] if at is None else [{"x": at[0], "y": at[1], "id": 1}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, target):
        self.wait_for("expect input unlocked")
        at = self.point(target)
        self.touch("touchStart", at)
        time.sleep(0.05)
        self.touch("touchEnd")
        time.sleep(0.05)

    def drag(self, source, target):
        self.wait_for("expect input unlocked")
        a, b = self.point(source), self.point(target)
        self.touch("touchStart", a)
        for i in range(1, 11):
            time.sleep(0.04)
            self.touch("touchMove", (a[0] + (b[0] - a[0]) * i / 10, a[1] + (b[1] - a[1]) * i / 10))
        time.sleep(0.08)
        self.touch("touchEnd")

    def saved(self):
        """Waits until every flush so far has reached the browser's storage."""
        self.until(lambda: self.js("return Module.twPersistCount > 0 && !Module.twCopying()"), 5, "the copy to storage")

    def picture(self):
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "clip": {"x": 0, "y": 0, "width": GAME_W, "height": GAME_H, "scale": 1}})
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")

    def canvas_picture(self):
        """The game area as the screen shows it, in device pixels."""
        r = self.js("const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]")
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False})
        image = Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("L")
        dpr = self.js("return window.devicePixelRatio")
        return image.crop(tuple(round(v * dpr) for v in (r[0], r[1], r[0] + r[2], r[1] + r[3])))

    def screen(self, width, height, dpr):
        """A phone's or a desktop's screen of width × height CSS pixels; the page lays out anew."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": dpr, "mobile": True})
        # (a page without the game's viewport, the blank one before it, lays out at its own width)
        self.until(lambda: self.js("return typeof Module === 'undefined' || "
                                   "(window.innerWidth === arguments[0] && window.innerHeight === arguments[1])",
                                   width, height), 5, "the page at %dx%d" % (width, height))
        time.sleep(0.2)

    def all_arrived(self):
        """Every part of the pictures the page asked for has come, and the worker keeps them."""
        self.until(lambda: self.js("return Module.twArt.waiting === 0 && Module.twWorker === 'kept'"), 60,
                   "the pictures' parts and the service worker")


def title(page):
    """From a fresh load to the title page, still."""
    page.wait_for("expect play_btn visible\nexpect input unlocked", INTRO_S + 20)


def new_game(page, settled="expect screen main\nexpect Right_btn visible"):
    """From the title page through the instructions to the first wall, until SETTLED holds."""
    page.tap("play_btn")
    page.wait_for("expect next_btns visible")
    page.tap("next_btns")
    page.wait_for(settled)


def play_opening(page):
    title(page)
    new_game(page)
    for frame in (5, 6):
        page.tap("Right_btn")
        page.wait_for("expect record cframe %d" % frame)
    page.tap("Clip3.mv18")
    page.wait_for("expect Clip3.mv18 frame 2")
    page.tap("Clip3.mv18.cloth1")
    page.wait_for("expect record cloth1Num 1\nexpect input unlocked\nexpect pannals.content.md2 at 40,110", 5)
    page.tap("Down_btn")
    page.tap("Right_btn")
    page.wait_for("expect record cframe 7")
    page.tap("Clip4.mv25")
    page.wait_for("expect Clip4.mv25 frame 2")
    page.drag("pannals.content.md2", "Clip4.mv25.box1.mchit1")
    page.wait_for("expect record cloth1_hitted true", 3)
    page.wait_for("expect Clip4.mv25.box1 label a3\nexpect input unlocked", 8)


def resume(page):
    title(page)
    page.wait_for("expect resumeBtn visible")
    page.tap("resumeBtn")
    page.wait_for("expect resumeBtn absent\nexpect input unlocked", 5)


def test_opening_and_reload(page):
    page.open()
    play_opening(page)
    page.saved()
    page.driver.refresh()
    page.until(lambda: page.js("return typeof Module !== 'undefined' && Module.twFirstFrameAt > 0"), 60, "first frame")
    # Play by habit asks before it wipes the saved game; keeping it leaves the game as it was.
    title(page)
    page.tap("play_btn")
    page.wait_for("expect new_game_ask visible\nexpect screen playpage\nexpect record cframe 7")
    page.tap("new_game_ask.keep_btn")
    page.wait_for("expect new_game_ask hidden\nexpect resumeBtn visible")
    resume(page)
    # The same close-up, the cloth used on its box and gone from the bar.
    page.expect("expect record cframe 7\nexpect Clip4.mv25 frame 2\nexpect record cloth1_hitted true\n"
                "expect Clip4.mv25.box1 label a3\nexpect record valueStoredArr []")


def test_walkthrough_plays_the_route(page):
    """The walkthrough's film is the route, read from the files the page preloads."""
    page.open()
    title(page)
    new_game(page, "expect screen main\nexpect input unlocked")
    # Two free hints come first (the outline closes the prompt, then the line); then the video.
    page.tap("walk_btn")
    page.wait_for("expect watch_vid visible")
    page.tap("watch_vid.hint_Btn")
    page.wait_for("expect watch_vid hidden")
    page.tap("walk_btn")
    page.wait_for("expect watch_vid visible")
    page.tap("watch_vid.hint_Btn")
    page.wait_for("expect watch_vid.vid_Btn visible")
    page.tap("watch_vid.vid_Btn")
    # The seek bar shows once the player is ready; the time text then gives the film's length,
    # which is 0:00 when the route could not be read.
    page.wait_for("expect walkplay visible\nexpect walkplay.cont1 visible", 30)
    report = page.check('expect walkplay.time_txt text "0:00 / 0:00"')
    assert report != "", "the walkthrough's film is empty: the page could not read the route"
    assert "found \"0:00 / " in report, report


def test_reload_mid_flight(page):
    page.open()
    title(page)
    new_game(page)
    page.tap("Right_btn")
    page.tap("Clip2.mv10")
    page.wait_for("expect Clip2.mv10 frame 2")
    page.tap("Clip2.mv10.glass3")
    # In the air: the reload comes before the glass lands in the bar.
    page.expect("expect input locked\nexpect called frame 9")
    page.driver.refresh()
    page.until(lambda: page.js("return typeof Module !== 'undefined' && Module.twFirstFrameAt > 0"), 60, "first frame")
    resume(page)
    # Taken and in the bar, as after a kill at that moment; the spot stays empty.
    page.expect("expect record glass3Num 1\nexpect record GlassCount 1\nexpect pannals.content.md9 visible\n"
                "expect record cframe 5")
    page.expect("expect Clip2.mv10 frame 2\nexpect Clip2.mv10.glass3 hidden")


def test_damaged_record(page):
    page.open()
    title(page)
    new_game(page, "expect screen main")
    page.saved()
    page.driver.get("about:blank")
    page.driver.get(page.url + "test/damage.html")
    page.until(lambda: page.driver.title != "damaging", 10, "the damage")
    assert page.driver.title == "damaged", page.driver.title
    page.open()
    title(page)
    page.expect("expect resumeBtn hidden\nexpect record cframe absent")
    moved = page.js("return Module.FS.readdir('/save').filter(n => n.startsWith('tarrowind.db.damaged-'))")
    assert len(moved) == 1, moved
    kept = page.js("return new TextDecoder().decode(Module.FS.readFile('/save/' + arguments[0] + '/tarrowind.db'))",
                   moved[0])
    assert kept == "this is not a database, only damage", kept


def test_still_page_sleeps_and_keeps_screen_on(page):
    page.driver.execute_cdp_cmd("Browser.setPermission", {
        "permission": {"name": "screen-wake-lock"}, "setting": "granted", "origin": page.url.rstrip("/")})
    # A phone: the game asks for the screen to stay on while it is in front.
    page.open("art=1x&arch=ARM")
    title(page)
    # Nothing is due on the still title page: no wake is set, and only an event wakes the loop.
    page.until(lambda: page.js("return Module.twWakeAt === Infinity"), 5, "the loop to set no wake")
    page.until(lambda: page.js("return Module.twWakeLock") == "held", 5, "the screen's wake lock")
    # The window minimised: the page is hidden and the lock let go; shown again, it is taken again.
    page.driver.minimize_window()
    page.until(lambda: page.js("return Module.twWakeLock") == "released", 5, "the lock let go while hidden")
    page.driver.maximize_window()
    page.until(lambda: page.js("return document.visibilityState") == "visible", 5, "the page shown again")
    page.until(lambda: page.js("return Module.twWakeLock") == "held", 5, "the lock taken again")
    # The game goes on from where it stood, woken by the tap alone.
    page.tap("play_btn")
    page.wait_for("expect next_btns visible")


def test_recorded_session_replays(page, build):
    """A session played by touch with ?record, saved from the pause cover, replays under node to the
    same record, screen and picture; without one of its presses the replay fails."""
    downloads = tempfile.mkdtemp(prefix="tw-recording-")
    try:
        page.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        page.open("art=1x&record")
        title(page)
        new_game(page)
        page.tap("Right_btn")
        page.tap("Clip2.mv10")
        page.wait_for("expect Clip2.mv10 frame 2")
        page.tap("Clip2.mv10.glass3")
        page.wait_for("expect record glass3Num 1\nexpect input unlocked", 5)
        page.tap("pause_btn")
        page.wait_for("expect pauseBg visible")
        shown = "return getComputedStyle(document.getElementById('save-recording')).display"
        page.until(lambda: page.js(shown) == "block", 5, "the button that saves the recording")
        at = page.js("const r = document.getElementById('save-recording').getBoundingClientRect();"
                     "return [r.left + r.width / 2, r.top + r.height / 2]")
        page.touch("touchStart", at)
        page.touch("touchEnd")
        page.until(lambda: any(n.endswith(".scn") for n in os.listdir(downloads)), 10, "the recording's download")
        time.sleep(0.5)  # the download's last bytes
        recording = os.path.join(downloads, next(n for n in os.listdir(downloads) if n.endswith(".scn")))
        text = open(recording).read()
        for needed in ("\nrecorded by ", "\nrestart\n", "\npress ", "\nexpect record glass3Num 1\n",
                       "\nexpect record gametimePause true\n", "\nexpect picture 960x540:"):
            assert needed in text, "the recording lacks %r:\n%s" % (needed, text)

        node = shutil.which("node") or "/usr/bin/node"

        def replay(script):
            with tempfile.TemporaryDirectory() as save:
                return subprocess.run([node, "--no-experimental-fetch", os.path.join(build, "tarrowind-node.js"),
                                       "--headless", "--script", script, "--save-dir", save],
                                      capture_output=True, text=True)

        done = replay(recording)
        assert done.returncode == 0, "the replay did not reach the session's end:\n" + done.stderr[-3000:]
        assert "warning" not in done.stderr, done.stderr[-3000:]
        lines = text.splitlines(keepends=True)
        first = next(i for i, line in enumerate(lines) if line.startswith("press "))
        tampered = os.path.join(downloads, "tampered.scn.txt")
        with open(tampered, "w") as out:
            out.writelines(lines[:first] + lines[first + 1:])
        failed = replay(tampered)
        assert failed.returncode == 1, "a replay without the first press passed:\n" + failed.stderr[-3000:]
    finally:
        shutil.rmtree(downloads, ignore_errors=True)


def compare(web, window, name, out):
    """Equal but for antialiasing: each of the page's pixels lies, within a small tolerance, between
    the darkest and the brightest of the window build's pixels around it (one pixel each way),
    which allows edges sampled a fraction of a pixel apart and nothing else."""
    tolerance = 24
    low = window.filter(ImageFilter.MinFilter(3)).point(lambda v: max(0, v - tolerance))
    high = window.filter(ImageFilter.MaxFilter(3)).point(lambda v: min(255, v + tolerance))
    below = ImageChops.subtract(low, web).convert("L").point(lambda v: 255 if v > 0 else 0)
    above = ImageChops.subtract(web, high).convert("L").point(lambda v: 255 if v > 0 else 0)
    outside = ImageChops.lighter(below, above)
    far = outside.histogram()[255] / (web.width * web.height)
    print("     %s: %.3f%% of pixels outside the window build's neighbourhood" % (name, far * 100))
    if far > 0.002:
        web.save(os.path.join(out, name + "-web.png"))
        window.save(os.path.join(out, name + "-window.png"))
        outside.save(os.path.join(out, name + "-outside.png"))
        raise AssertionError("%s: %.3f%% of the page's pixels match no window pixel near them (pictures in %s)"
                             % (name, far * 100, out))


def test_pictures_match_window_build(page, window_build, out):
    states = [
        ("title", "", ""),
        ("scene", "click play_btn\nclick next_btns\nwait 600\n", "play_btn|next_btns"),
        ("closeup", "click play_btn\nclick next_btns\nwait 600\nclick Right_btn\nwait 300\nclick Clip2.mv10\nwait 500\n",
         "play_btn|next_btns|Right_btn|Clip2.mv10"),
    ]
    for name, steps, taps in states:
        page.open()
        title(page)
        for target in filter(None, taps.split("|")):
            page.tap(target)
            time.sleep(0.7)
        page.wait_for("expect input unlocked")
        time.sleep(2)  # the entrances' last tweens settle
        web = page.picture()
        with tempfile.TemporaryDirectory() as tmp:
            script = os.path.join(tmp, "state.scn")
            shot = os.path.join(tmp, "window.png")
            with open(script, "w") as f:
                f.write("boot\nwait %d\n%sscreenshot %s\n" % (INTRO_S * 1000, steps, shot))
            subprocess.run([window_build, "--headless", "--script", script, "--save-dir", tmp], check=True)
            window = Image.open(shot).convert("RGB")
        compare(web, window, name, out)
        page.driver.execute_script("indexedDB.deleteDatabase('/save')")


def audio_state(page):
    """The state of the page's audio: the browser's AudioContext the mixer plays into, or "closed"."""
    return page.js("const a = Module.SDL2 && Module.SDL2.audioContext; return a ? a.state : 'closed'")


def test_sound_starts_at_the_first_touch(page):
    page.open()
    title(page)
    # The title's loop is asked for and the mixer plays it, into a context the browser holds
    # suspended until the player first touches the page.
    page.expect("expect music TitleMusic")
    page.until(lambda: audio_state(page) != "closed", 5, "the audio device to open")
    assert audio_state(page) == "suspended", audio_state(page)
    page.tap("play_btn")
    page.until(lambda: audio_state(page) == "running", 5, "the audio to start at the first touch")
    page.wait_for("expect next_btns visible\nexpect music TitleMusic")
    # Music is the mixer's: on the still instructions page the game's loop sets no wake.
    page.until(lambda: page.js("return Module.twWakeAt === Infinity"), 5, "the loop to sleep under the music")
    # The sound button on the title: off closes the audio, and the game's loop still sleeps.
    page.driver.refresh()
    page.until(lambda: page.js("return typeof Module !== 'undefined' && Module.twFirstFrameAt > 0"), 60, "the page")
    title(page)
    page.tap("sound_btn")
    page.wait_for("expect record soundOff true\nexpect sound_btn label off\nexpect music none")
    page.until(lambda: audio_state(page) == "closed", 5, "the audio to close when sound is off")
    page.until(lambda: page.js("return Module.twWakeAt === Infinity"), 5, "the loop to set no wake")


def test_installable(page):
    """The manifest the page links, its icons at the sizes phones ask for, and the browser's word."""
    page.open()
    manifest = page.js("""const link = document.querySelector('link[rel=manifest]');
        return fetch(link.href).then(r => r.json());""")
    for key, want in (("name", "Tarrowind"), ("short_name", "Tarrowind"), ("display", "fullscreen"),
                      ("orientation", "landscape")):
        assert manifest.get(key) == want, "manifest %s: %r" % (key, manifest.get(key))
    assert manifest.get("theme_color", "").startswith("#"), manifest
    sizes = {}
    for icon in manifest["icons"]:
        got = page.js("""const image = new Image();
            image.src = new URL(arguments[0], document.querySelector('link[rel=manifest]').href).href;
            return image.decode().then(() => image.naturalWidth + 'x' + image.naturalHeight, e => String(e));""",
                      icon["src"])
        assert got == icon["sizes"], "icon %s: %s, the manifest says %s" % (icon["src"], got, icon["sizes"])
        sizes[got] = icon
    assert {"192x192", "512x512"} <= set(sizes), sizes
    assert page.driver.execute_cdp_cmd("Page.getAppManifest", {}).get("errors") == []
    page.all_arrived()
    errors = page.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
    assert errors == [], errors


def test_offline_second_visit_resumes(page, ctx):
    """Once visited, the game starts with the network gone and resumes the save."""
    page.open("")
    play_to_main(page)
    page.saved()
    page.all_arrived()
    ctx.stop_server()
    page.driver.get(page.url)
    page.until(lambda: page.js("return typeof Module !== 'undefined' && Module.twFirstFrameAt > 0"), 60,
               "the first frame without a network")
    resume(page)
    page.expect("expect screen f1\nexpect record cframe 5")


def play_to_main(page):
    title(page)
    new_game(page)
    page.tap("Right_btn")
    page.wait_for("expect record cframe 5")


def test_first_visit_bytes(page, ctx):
    """A phone's first visit at DPR 3: what comes before the game can start, and everything."""
    page.screen(844, 390, 3)
    page.open("")
    before = page.js("""const at = Module.twFirstFrameAt;
        const all = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));
        return all.filter(e => e.responseEnd <= at).reduce((n, e) => n + e.transferSize, 0);""")
    title(page)
    page.all_arrived()
    time.sleep(1)
    total, _ = ctx.counter.snapshot()
    print("     first visit at DPR 3: %.2f MB before the first frame (the browser's count), %.2f MB in all "
          "(the server's)" % (before / 1e6, total / 1e6))
    assert page.js("return Module.twArt.tier") == 2
    assert 0 < before <= 3e6, before
    assert total <= 5e6, total


def edge_energy(image):
    """The mean difference between neighbouring pixels across the picture: how sharp it is."""
    shifted = ImageChops.offset(image, 1, 0)
    diff = ImageChops.difference(image, shifted).crop((1, 0, image.width, image.height))
    histogram = diff.histogram()
    return sum(i * n for i, n in enumerate(histogram)) / max(1, sum(histogram))


def test_turn_takes_the_denser_pictures(page, ctx):
    """Opened upright at DPR 3 the page takes the 1x pictures; turned, the 2x ones, as sharp as a
    page opened sideways, the game going on without a restart."""
    page.screen(390, 844, 3)
    page.open("")
    assert page.js("return Module.twArt.tier") == 1
    title(page)
    page.tap("play_btn")
    page.wait_for("expect next_btns visible")
    started = page.js("return Module.twFirstFrameAt")
    page.screen(844, 390, 3)
    # The very next tap counts, the denser pictures still on their way.
    page.tap("next_btns")
    page.wait_for("expect screen main\nexpect input unlocked")
    page.until(lambda: page.js("return Module.twArt.tier === 2 && Module.twArt.arrived['art-2x-0.pics'] === true"),
               30, "the 2x pictures")
    page.all_arrived()
    assert page.js("return Module.twFirstFrameAt") == started, "the game started again"
    time.sleep(1.5)
    turned = edge_energy(page.canvas_picture())
    # Beside a page opened sideways on the same scene.
    other = Page(ctx.new_driver(), page.url)
    other.screen(844, 390, 3)
    other.open("")
    play_opening_to_main(other)
    time.sleep(1.5)
    opened = edge_energy(other.canvas_picture())
    print("     edge energy after the turn %.3f, opened sideways %.3f" % (turned, opened))
    assert turned >= 0.97 * opened, (turned, opened)


def play_opening_to_main(page):
    title(page)
    new_game(page, "expect screen main\nexpect input unlocked")


# The shell's buttons on each screen (those shown there are checked).
SHELL_BUTTONS = {
    "title": ["play_btn", "resumeBtn", "developer_btn", "rateBtn"],
    "instructions": ["next_btns", "rateBtn"],
    "scene": ["Right_btn", "Left_btn", "Up_btn", "Down_btn", "walk_btn", "pause_btn", "rateBtn"],
    "pause": ["pauseBg.pause_btn"],
    "final": ["again_btn", "rateBtn", "more_games.b1", "more_games.b2", "more_games.b3", "more_games.b4",
              "more_games.yes", "more_games.no", "more_games.rateBtn"],
}
SCREENS = [(844, 390, 3), (390, 844, 3), (1280, 720, 1), (2400, 1080, 1)]


def check_reachable(page, screen):
    """At every screen size: each shown shell button is the canvas under the finger, and nothing of
    the page lies over the game area."""
    checked = 0
    for width, height, dpr in SCREENS:
        page.screen(width, height, dpr)
        covering = page.js("""const c = Module.canvas.getBoundingClientRect();
            return [...document.body.querySelectorAll('*')].filter(e => e !== Module.canvas && e.offsetParent !== null &&
                getComputedStyle(e).display !== 'none').filter(e => { const r = e.getBoundingClientRect();
                return r.width > 0 && r.height > 0 && r.left < c.right && r.right > c.left && r.top < c.bottom &&
                r.bottom > c.top; }).map(e => e.id || e.tagName);""")
        assert covering == [], "%dx%d, %s: page elements over the game area: %s" % (width, height, screen, covering)
        for target in SHELL_BUTTONS[screen]:
            if page.check("expect %s visible" % target) != "":
                continue
            x, y = page.point(target)
            hit = page.js("const e = document.elementFromPoint(arguments[0], arguments[1]); "
                          "return e === Module.canvas ? 'canvas' : e ? (e.id || e.tagName) : 'nothing'", x, y)
            assert hit == "canvas", "%dx%d, %s: %s at %.0f,%.0f is under %s" % (width, height, screen, target, x, y, hit)
            checked += 1
    return checked


def test_shell_buttons_reachable(page, ctx):
    page.open("")
    title(page)
    counts = {"title": check_reachable(page, "title")}
    page.tap("play_btn")
    page.wait_for("expect next_btns visible")
    counts["instructions"] = check_reachable(page, "instructions")
    page.tap("next_btns")
    page.wait_for("expect screen main\nexpect input unlocked")
    counts["scene"] = check_reachable(page, "scene")
    page.tap("pause_btn")
    page.wait_for("expect pauseBg visible")
    counts["pause"] = check_reachable(page, "pause")
    page.tap("pauseBg.pause_btn")
    page.wait_for("expect pauseBg hidden")
    # The final page, by a record that says the game was won.
    page.expect("set record cframe 9")
    time.sleep(0.5)
    page.saved()
    page.driver.refresh()
    page.until(lambda: page.js("return typeof Module !== 'undefined' && Module.twFirstFrameAt > 0"), 60, "first frame")
    resume(page)
    page.wait_for("expect again_btn visible")
    counts["final"] = check_reachable(page, "final")
    print("     buttons checked at the four sizes: %s" % counts)
    for screen, n in counts.items():
        assert n >= len(SCREENS), "%s: only %d buttons were shown to check" % (screen, n)


def test_console_and_full_screen(page, ctx):
    """The console carries no trace but at its debug level (?trace: its log); the full-screen
    offer, tapped, asks to keep the phone sideways."""
    page.screen(844, 390, 3)
    page.open("")
    title(page)
    lines = page.driver.get_log("browser")
    # Warnings and errors may show (the browser's own among them); the game's trace lines
    # ("TAG: message") and any plain log line may not.
    loud = [e["message"] for e in lines if e["level"] != "DEBUG" and
            (e["level"] == "INFO" or re.search(r'"[A-Z][A-Z ]*: ', e["message"]))]
    assert loud == [], loud
    assert any("ADS:" in e["message"] for e in lines if e["level"] == "DEBUG"), "no trace at the debug level"
    button = page.js("const r = document.getElementById('fullscreen').getBoundingClientRect(); "
                     "return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height]")
    assert button[2] >= 44 and button[3] >= 44, button
    page.touch("touchStart", button[:2])
    time.sleep(0.05)
    page.touch("touchEnd")
    page.until(lambda: page.js("return document.fullscreenElement !== null"), 5, "full screen")
    page.until(lambda: page.js("return Module.twOrientation") != "not asked", 5, "the orientation asked for")
    print("     full screen: the landscape lock %s" % page.js("return Module.twOrientation"))
    page.js("document.exitFullscreen()")
    page.driver.get(page.url + "?trace")
    page.until(lambda: page.js("return typeof Module !== 'undefined' && Module.twFirstFrameAt > 0"), 60, "first frame")
    assert any("ADS:" in e["message"] for e in page.driver.get_log("browser") if e["level"] == "INFO"), \
        "?trace puts no trace in the console's log"


class Context:
    """One test's server (its own port, so its own origin and storage) and browsers."""

    def __init__(self, site):
        self.site = site
        self.counter = web_server.Counter()
        self.server, self.url = serve(site, self.counter)
        self.drivers = []
        self.profiles = []

    def new_driver(self):
        profile = tempfile.mkdtemp(prefix="tw-chromium-")
        self.profiles.append(profile)
        self.drivers.append(chromium(profile))
        return self.drivers[-1]

    def stop_server(self):
        """The network gone: nothing answers at the page's address."""
        self.server.shutdown()
        self.server.server_close()

    def close(self):
        for driver in self.drivers:
            driver.quit()
        for profile in self.profiles:
            shutil.rmtree(profile, ignore_errors=True)
        try:
            self.server.shutdown()
            self.server.server_close()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--window-build", required=True)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    site = os.path.join(os.path.abspath(args.build), "site")
    out = os.path.join(os.path.abspath(args.build), "page-test")
    os.makedirs(out, exist_ok=True)
    tests = [
        ("opening and reload", lambda p, c: test_opening_and_reload(p)),
        ("reload mid-flight", lambda p, c: test_reload_mid_flight(p)),
        ("walkthrough plays the route", lambda p, c: test_walkthrough_plays_the_route(p)),
        ("damaged record", lambda p, c: test_damaged_record(p)),
        ("still page sleeps and keeps the screen on", lambda p, c: test_still_page_sleeps_and_keeps_screen_on(p)),
        ("sound starts at the first touch", lambda p, c: test_sound_starts_at_the_first_touch(p)),
        ("pictures match the window build", lambda p, c: test_pictures_match_window_build(p, args.window_build, out)),
        ("installable", lambda p, c: test_installable(p)),
        ("offline second visit resumes", test_offline_second_visit_resumes),
        ("first visit bytes at DPR 3", test_first_visit_bytes),
        ("a turn takes the denser pictures", test_turn_takes_the_denser_pictures),
        ("shell buttons reachable at phone and desktop sizes", test_shell_buttons_reachable),
        ("console and full screen", test_console_and_full_screen),
        ("a recorded session replays", lambda p, c: test_recorded_session_replays(p, os.path.abspath(args.build))),
    ]
    failed = 0
    passed = 0
    for name, run in tests:
        if args.only and args.only not in name:
            continue
        ctx = Context(site)
        driver = ctx.new_driver()
        try:
            run(Page(driver, ctx.url), ctx)
            print("ok   " + name)
            passed += 1
        except Exception as error:  # every test runs; the first line of each failure is printed
            failed += 1
            print("FAIL " + name + ": " + str(error))
            for entry in [e for e in driver.get_log("browser") if e["level"] != "DEBUG"][-15:]:
                print("     console: " + entry.get("message", ""))
        finally:
            ctx.close()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
