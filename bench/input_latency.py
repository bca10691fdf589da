#!/usr/bin/env python3
"""Key-to-picture time in the window for each pacing mode: the stand-in game runs under a private Xvfb
with --verbose, xdotool presses and releases Right every 150 ms, and the program's own ten-second lines
(from the SDL event's timestamp to the return of the present of the first frame that used it) are
collected. Exit status 77 means Xvfb or xdotool is missing.

    bench/input_latency.py --quillmere build/src/main/quillmere --rom build/tests/cart/standin.gba [--seconds 21]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LINE = re.compile(r"input latency \(event to present\) median ([\d.]+) ms, 95th percentile ([\d.]+) ms over (\d+) "
                  r"events, ([a-z ]+), run-ahead (\d)")


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    return server, ":" + number.decode().strip()


def run_mode(args, mode, display, folder):
    env = dict(os.environ, DISPLAY=display, SDL_VIDEO_DRIVER="x11", QUILLMERE_PACING=mode)
    log_path = os.path.join(folder, f"{mode}-{args.run_ahead}.log")
    with open(log_path, "w") as log:
        app = subprocess.Popen([args.quillmere, args.rom, "--verbose", "--mute", "--pref-dir", os.path.join(folder, "pref"),
                                "--input", "30:8,32:0", "--run-ahead", args.run_ahead],
                               env=env, stdout=subprocess.DEVNULL, stderr=log)
        time.sleep(2)
        subprocess.run(["xdotool", "search", "--name", "^Quillmere$", "windowfocus", "--sync"], env=env,
                       capture_output=True, timeout=10)
        end = time.monotonic() + args.seconds
        down = False
        while time.monotonic() < end:
            subprocess.run(["xdotool", "keyup" if down else "keydown", "Right"], env=env, capture_output=True)
            down = not down
            time.sleep(0.15)
        subprocess.run(["xdotool", "keyup", "Right"], env=env, capture_output=True)
        app.terminate()
        app.wait(10)
    with open(log_path) as log:
        return LINE.findall(log.read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quillmere", required=True)
    parser.add_argument("--rom", required=True)
    parser.add_argument("--seconds", type=float, default=21)
    parser.add_argument("--run-ahead", default="0")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return 77
    folder = tempfile.mkdtemp(prefix="quillmere-latency-")
    xvfb, display = start_xvfb()
    try:
        for mode in ("refresh", "accumulator", "timer"):
            lines = run_mode(args, mode, display, folder)
            if not lines:
                print(f"{mode:12s} no latency line (see {folder})")
                continue
            for median, p95, count, name, ahead in lines:
                print(f"{mode:12s} {name:24s} run-ahead {ahead}: median {median} ms, 95th percentile {p95} ms, "
                      f"{count} events")
    finally:
        xvfb.terminate()
        xvfb.wait(10)
    return 0


if __name__ == "__main__":
    sys.exit(main())
