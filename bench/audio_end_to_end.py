#!/usr/bin/env python3
"""Plays the stand-in game in a real window with sound into a PulseAudio null sink and checks what
a listener would: the music plays from start to end without a gap, the playback rate stays within
half a percent of its base, and the audio queue settles near its target.

A private PulseAudio server (null sink "test") and a private Xvfb are started and stopped here;
nothing outside the temporary folder is touched. Exit status 77 means the tools are missing (skip).

    bench/audio_end_to_end.py --quillmere build/src/main/quillmere --rom build/tests/cart/standin.gba --seconds 40

--latency low|normal|safe plays at that "Sound latency" (the queue's target is 2, 3 or 5 frames).

--after menu opens and closes the settings menu (F1, through xdotool) ten seconds in; --after load saves a
state at five seconds and loads it at ten. Either way the sound restarts there, and the queue must be back
at its target within two seconds.
"""
import argparse
import array
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
GBA_FRAME_RATE = 59.72750056960583
RATE_BASE_FRAME = 0.016742706298828125
SINK_RATE = 44100

QUEUE_LINE = re.compile(r"quillmere: audio queue ([\d.]+) frames \(avg ([\d.]+)\), rate ratio ([\d.]+)")
LATENCY_LINE = re.compile(r"sound latency ([\d.]+) ms")
PACING_LINE = re.compile(r"quillmere: vsync (on|off), display ([\d.]+) Hz, (.+)")


def start_pulseaudio(runtime, env):
    server = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
         "--load=module-null-sink sink_name=test", "--load=module-native-protocol-unix"],
        env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(runtime, "pulseaudio.log"), "w"))
    for _ in range(100):
        if subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0:
            return server
        if server.poll() is not None:
            break
        time.sleep(0.1)
    server.kill()
    raise RuntimeError("PulseAudio did not start (see pulseaudio.log)")


def start_xvfb(size, display):
    if display:
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", size + "x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        if server.poll() is not None:
            raise RuntimeError("Xvfb did not start on " + display)
        return server, display
    # A free display number of Xvfb's own choosing.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number.decode().strip()


def stop(process):
    if process and process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def find_gaps(samples, rate):
    """Start and end of the sound in seconds, and the start times of 10 ms windows of silence in between."""
    window = rate // 100
    loud = []
    for start in range(0, len(samples) // 2 - window + 1, window):
        chunk = samples[2 * start:2 * (start + window)]
        loud.append(max(chunk) > 2 or min(chunk) < -2)
    if True not in loud:
        return None, None, []
    first = loud.index(True)
    last = len(loud) - 1 - loud[::-1].index(True)
    gaps = [i * window / rate for i in range(first, last + 1) if not loud[i]]
    return first * window / rate, (last + 1) * window / rate, gaps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quillmere", required=True)
    parser.add_argument("--rom", required=True)
    parser.add_argument("--seconds", type=float, default=40)
    parser.add_argument("--window", default="960x640")
    parser.add_argument("--keep", help="folder to keep the recording and the log in")
    parser.add_argument("--display", help="X display number for Xvfb, e.g. :20 (default: any free one)")
    parser.add_argument("--after", choices=["start", "menu", "load"], default="start",
                        help="where the sound restarts: the start, closing the menu, or a state load")
    parser.add_argument("--run-ahead", default="0", help="frames of run-ahead (0, 1 or 2)")
    parser.add_argument("--latency", choices=["low", "normal", "safe"], default="normal",
                        help="the Sound page's \"Sound latency\" (queue target 2, 3 or 5 frames)")
    args = parser.parse_args()

    tools = ("pulseaudio", "pactl", "parec", "Xvfb") + (("xdotool",) if args.after == "menu" else ())
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return SKIP

    folder = args.keep or tempfile.mkdtemp(prefix="quillmere-audio-")
    os.makedirs(folder, exist_ok=True)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=folder, PULSE_RUNTIME_PATH=os.path.join(runtime, "pulse"))
    env.pop("PULSE_SERVER", None)

    # The latency choice goes into the settings before the program starts; its queue target follows.
    target = {"low": 2.0, "normal": 3.0, "safe": 5.0}[args.latency]
    os.makedirs(os.path.join(folder, "pref"), exist_ok=True)
    with open(os.path.join(folder, "pref", "settings.ini"), "w", newline="") as settings:
        settings.write(f"audio.latency = {args.latency}\r\n")

    pulse = xvfb = recorder = None
    try:
        pulse = start_pulseaudio(runtime, env)
        xvfb, display = start_xvfb("1280x800", args.display)
        recording_path = os.path.join(folder, "recording.raw")
        recorder = subprocess.Popen(["parec", "-d", "test.monitor", "--raw", "--format=s16le", "--channels=2",
                                     f"--rate={SINK_RATE}"], env=env, stdout=open(recording_path, "wb"))
        time.sleep(0.5)
        frames = int(args.seconds * GBA_FRAME_RATE)
        app_env = dict(env, DISPLAY=display, SDL_VIDEO_DRIVER="x11", SDL_AUDIO_DRIVER="pulseaudio")
        started = time.monotonic()
        command = [args.quillmere, args.rom, "--verbose", "--frames", str(frames), "--window", args.window,
                   "--pref-dir", os.path.join(folder, "pref"), "--run-ahead", args.run_ahead]
        if args.after == "load":
            command += ["--state-script", f"{int(5 * GBA_FRAME_RATE)}:s1,{int(10 * GBA_FRAME_RATE)}:l1"]
        log_path = os.path.join(folder, "quillmere.log")
        with open(log_path, "w") as log_file:
            process = subprocess.Popen(command, env=app_env, stdout=subprocess.DEVNULL, stderr=log_file, text=True)
            if args.after == "menu":
                time.sleep(10)
                for _ in range(2):
                    subprocess.run(["xdotool", "search", "--name", "^Quillmere$", "windowfocus", "--sync", "key", "F1"],
                                   env=app_env, capture_output=True)
                    time.sleep(1)
            returncode = process.wait(timeout=args.seconds * 3 + 60)
        wall = time.monotonic() - started
        time.sleep(0.5)
        stop(recorder)
        recorder = None
    finally:
        stop(recorder)
        stop(xvfb)
        stop(pulse)

    with open(log_path) as log_file:
        log = log_file.read()
    failures = []
    if returncode != 0:
        failures.append(f"quillmere exited with {returncode}")

    pacing = PACING_LINE.search(log)
    queue = [(float(q), float(avg), float(ratio)) for q, avg, ratio in QUEUE_LINE.findall(log)]
    if not pacing:
        failures.append("no pacing line in the verbose log")
    if len(queue) < args.seconds / 2:
        failures.append(f"only {len(queue)} audio queue lines in the verbose log")
    base = 1.0
    if pacing and pacing.group(3) == "one frame per refresh":
        base = float(pacing.group(2)) * RATE_BASE_FRAME
    worst = max((abs(r / base - 1) for _, _, r in queue), default=0.0)
    # The log prints five decimals; the control itself never leaves 0.5 %.
    if worst > 0.005 + 1e-5 / base:
        failures.append(f"rate ratio left half a percent of its base {base:.5f}: {worst * 100:.3f} %")
    # Two seconds after the restart (the menu's or the load's, at ten seconds in) the queue is at its target.
    restart_line = 10 if args.after != "start" else 0
    settled = [avg for _, avg, _ in queue[restart_line + 2:restart_line + 4]]
    if settled and any(abs(avg - target) > 1.0 for avg in settled):
        failures.append(f"queue average two seconds after the restart: {settled}, target {target:.0f}")
    latency = [float(ms) for ms in LATENCY_LINE.findall(log)]
    last = queue[-10:]
    late_average = sum(avg for _, avg, _ in last) / max(len(last), 1)
    if abs(late_average - target) > 1.0:
        failures.append(f"queue average over the last ten seconds is {late_average:.2f} frames, target {target:.0f}")

    samples = array.array("h")
    with open(recording_path, "rb") as raw:
        samples.frombytes(raw.read())
    start, end, gaps = find_gaps(samples, SINK_RATE)
    played = (end - start) if start is not None else 0.0
    if start is None:
        failures.append("the recording is silent")
    elif played < args.seconds * 0.95:
        failures.append(f"only {played:.2f} s of sound recorded for {args.seconds:.0f} s of play")
    if gaps:
        failures.append(f"{len(gaps)} silent 10 ms windows inside the music, first at {gaps[0]:.2f} s")

    print(f"{pacing.group(0) if pacing else 'no pacing line'}")
    print(f"run: {frames} frames in {wall:.2f} s of wall time")
    print(f"rate ratio: base {base:.5f}, {len(queue)} log lines, furthest {worst * 100:.3f} % from the base")
    print(f"audio queue: average of the last {len(last)} lines {late_average:.2f} frames (target {target:.2f}); "
          f"first line {queue[0] if queue else None}")
    if latency:
        late = latency[-10:]
        print(f"sound latency (queue + device): last ten lines average {sum(late) / len(late):.1f} ms")
    print(f"queue average two and three seconds after the {args.after}: {settled}")
    print(f"recording: {played:.2f} s of sound from {start} s, {len(gaps)} gaps")
    for failure in failures:
        print("FAIL: " + failure)
    if not args.keep and not failures:
        shutil.rmtree(folder, ignore_errors=True)
    elif failures:
        print("kept: " + folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
