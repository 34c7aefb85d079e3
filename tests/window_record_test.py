#!/usr/bin/python3
"""A session played in the real window, recorded, and replayed headless to the same end.

Run under an X server (ctest runs it in xvfb-run): starts the game's window with --record on a
fresh save folder, plays the opening with the mouse through xdotool (the title's Play, the
instructions' Start, a press and a drag in the first scene), ends the session as a player closes
the window (SIGTERM, which SDL turns into a quit), then replays the recording headless on another
fresh save folder: it must reach the same record, screen and picture, which the recording's own
end checks say. A copy with one press left out must fail, so the checks are known to bite.

    window_record_test.py --game build/debug/tarrowind

Exits 77 (skipped) when no X server answers.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The window opens at the game area's size, so window points are game-area pixels.
PLAY = (480, 360)    # the title page's Play
START = (480, 450)   # the instructions page's Start
# The intro and the title's entrance take 13 s of game time; a few more for a slow start.
INTRO_S = 16


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def replay(game, script, save, screenshot=None):
    command = [game, "--headless", "--save-dir", save, "--script", script]
    if screenshot:
        command += ["--screenshot", screenshot]
    return subprocess.run(command, capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") or subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode != 0:
        print("no X server answers: skipped")
        return 77

    work = tempfile.mkdtemp(prefix="window-record-")
    try:
        save, again, other = (os.path.join(work, d) for d in ("save", "replay", "tampered"))
        for d in (save, again, other):
            os.mkdir(d)
        recording = os.path.join(work, "session.scn")
        game = subprocess.Popen([args.game, "--save-dir", save, "--record", recording],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            window = xdotool("search", "--sync", "--onlyvisible", "--name", "Tarrowind").split()[0]
            time.sleep(INTRO_S)

            def at(point):
                xdotool("mousemove", "--window", window, point[0], point[1])

            at(PLAY)
            xdotool("click", "1")
            time.sleep(1.5)
            at(START)
            xdotool("click", "1")
            time.sleep(1.5)
            # A press, a drag across the scene and a release: whatever they reach, the replay
            # must reach the same.
            at((300, 250))
            xdotool("mousedown", "1")
            for x in range(300, 620, 40):
                at((x, 260))
                time.sleep(0.02)
            xdotool("mouseup", "1")
            time.sleep(1.0)
            game.send_signal(signal.SIGTERM)
            output, _ = game.communicate(timeout=30)
        finally:
            if game.poll() is None:
                game.kill()
        assert game.returncode == 0, "the window did not end cleanly (%s):\n%s" % (game.returncode, output)
        assert "the session is recorded in" in output, output

        text = open(recording).read()
        for needed in (r"^recorded by \S+ on content [0-9a-f]{16}$", r"^boot$", r"^clear record$", r"^restart$",
                       r"^press \d", r"^move \d", r"^release \d", r"^frames \d+$", r"^activate$",
                       r"^expect screen main$", r"^expect record \S+ ", r"^expect picture 960x540:[0-9a-f]{16}$"):
            assert re.search(needed, text, re.M), "the recording lacks a line %s:\n%s" % (needed, text)

        done = replay(args.game, recording, again, os.path.join(work, "replay.png"))
        assert done.returncode == 0, "the replay did not reach the session's end:\n" + done.stderr
        assert "warning" not in done.stderr, done.stderr

        # The first press after the title left out: the game never starts, and the checks say so.
        lines = text.splitlines(keepends=True)
        first_press = next(i for i, line in enumerate(lines) if line.startswith("press "))
        tampered = os.path.join(work, "tampered.scn")
        with open(tampered, "w") as out:
            out.writelines(lines[:first_press] + lines[first_press + 1:])
        failed = replay(args.game, tampered, other)
        assert failed.returncode == 1, "a replay without the press passed:\n" + failed.stderr
        assert "expected" in failed.stderr, failed.stderr
        print("recorded %d lines; the replay reached the same record and picture" % len(lines))
        return 0
    finally:
        if os.environ.get("TW_KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)


if __name__ == "__main__":
    sys.exit(main())
