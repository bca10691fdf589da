#!/usr/bin/env python3
"""Kills the built program before every file operation of each of its write paths and checks that
the next start finds every file whole and nothing of the player's lost.

  bench/kill_points.py [--jobs N] [--only PATH] [build folder]

For each path it first runs the operation once to count its file operations below the folders it
writes (bench/kill_shim.c, loaded with LD_PRELOAD, counts them), then, for every N from 1 to that
count, takes a fresh copy of a player's data folder, runs the operation with SIGKILL arriving just
before its Nth file operation, starts the program again (the same operation, or for a state save a
start that only plays: saving the slot again would replace its one backup by design), then a start
that claims the folder and tidies it, and checks:
  - nothing lost: the bytes of every file the player had are still somewhere in the data folder or
    the Trash, and every setting is still in settings.ini (bench/hostile_helper.py's check);
  - every file whole: battery saves of 8192 bytes, state files that parse to their end with both
    blobs inflating, a settings file that reads, no temporary file and no migration journal left;
  - the path's own result: the export's destination and the program of an update are either the old
    file or the new one.
Prints a table of kill points tried, reached and recovered per path; exits 1 when any kill point
did not recover, 2 when the set-up failed.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import hostile_helper  # noqa: E402

TOP = os.path.dirname(HERE)
args = sys.argv[1:]
jobs = 6
only = None
while args and args[0].startswith("--"):
    if args[0] == "--jobs":
        jobs = int(args[1])
    elif args[0] == "--only":
        only = args[1]
    args = args[2:]
BUILD = os.path.abspath(args[0] if args else os.path.join(TOP, "build"))
PROGRAM = os.path.join(BUILD, "src", "main", "quillmere")
SHIM = os.path.join(BUILD, "bench", "libkill_shim.so")
CART = os.path.join(BUILD, "tests", "cart", "standin.gba")
for needed in (PROGRAM, SHIM, CART):
    if not os.path.exists(needed):
        sys.exit(f"missing {needed}: bash scripts/build.sh quillmere kill_shim cart_standin")

WORK = tempfile.mkdtemp(prefix="quillmere-kill.")
ENV = dict(os.environ, SDL_VIDEO_DRIVER="offscreen", SDL_AUDIO_DRIVER="dummy", QUILLMERE_RA_HOST="http://127.0.0.1:9")
for name in ("QUILLMERE_UPDATE_URL", "APPIMAGE", "APPDIR", "DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD"):
    ENV.pop(name, None)
LIMIT = 120  # seconds one run may take


def trash_of(folder):
    return os.path.join(folder, "home", ".local", "share", "Trash")


def run(command, folder, extra=None, name="run"):
    """Runs a command with standard streams in FOLDER and a home of its own there (so each case has
    its own Trash); its exit code (negative: the signal)."""
    home = os.path.join(folder, "home")
    os.makedirs(os.path.join(home, ".local", "share"), exist_ok=True)
    env = dict(ENV, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
    env.update(extra or {})
    with open(os.path.join(folder, name + ".out"), "wb") as out, open(os.path.join(folder, name + ".err"), "wb") as err:
        try:
            return subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=LIMIT, cwd=folder).returncode
        except subprocess.TimeoutExpired:
            return "hang"


# ---------------------------------------------------------------------------------------------------
# The player: the stand-in game with a real battery save, three slots and their own settings.
ROM = os.path.join(WORK, "standin.gba")
OTHER_ROM = os.path.join(WORK, "elsewhere", "standin.gba")
shutil.copy(CART, ROM)
os.makedirs(os.path.dirname(OTHER_ROM))
shutil.copy(CART, OTHER_ROM)
SHA1 = hostile_helper.hashlib.sha1(open(ROM, "rb").read()).hexdigest()
BASE = os.path.join(WORK, "player")
PLAY = ["--input", "30:8,32:0,40:10,100:0,110:4,112:0"]
run([PROGRAM, ROM, "--headless", "--frames", "200", *PLAY, "--pref-dir", BASE], WORK)
run([PROGRAM, ROM, "--mute", "--frames", "40", "--state-script", "20:s1,25:s2,30:s3", "--pref-dir", BASE], WORK)
with open(os.path.join(BASE, "settings.ini"), "wb") as f:
    f.write((f"# Quillmere settings\r\nrom.path = {ROM}\r\nrom.sha1 = {SHA1}\r\naudio.volume = 70\r\n"
             "display.overlay = Grid\r\nstates.current_slot = 2\r\n").encode())
SAVE = os.path.join(BASE, "saves", SHA1 + ".sav")
SLOTS = os.path.join(BASE, "states", SHA1)
if os.path.getsize(SAVE) != 8192 or not os.path.isfile(os.path.join(SLOTS, "slot-3.qmst")):
    sys.exit("set-up failed: no battery save or state slots were made")
# A save of other progress to import, and a battery image the export replaces.
OTHER_SAVE = os.path.join(WORK, "other.sav")
other = os.path.join(WORK, "other")
run([PROGRAM, ROM, "--headless", "--frames", "300", *PLAY[:1], PLAY[1] + ",200:4,202:0", "--pref-dir", other], WORK)
shutil.copy(os.path.join(other, "saves", SHA1 + ".sav"), OTHER_SAVE)
OLD_EXPORT = os.urandom(8192)

# The release server for the update's swap: its "new version" is a real Linux program.
SERVED = shutil.which("true")
server = subprocess.Popen([sys.executable, os.path.join(HERE, "hostile_server.py"), SERVED],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
PORT = None
for line in server.stdout:
    if line.startswith("PORT "):
        PORT = line.split()[1]
        break
if PORT is None:
    sys.exit("set-up failed: the release server did not start")
OLD_PROGRAM = hostile_helper.fingerprint(PROGRAM)
NEW_PROGRAM = hostile_helper.fingerprint(SERVED)


# ---------------------------------------------------------------------------------------------------
# The write paths: how a case's folder is made ready, the operation, and what its result must be.
def legacy_state(case):
    """Earlier versions' automatic state beside the slots, each with a backup; every file's bytes
    are its own (a state file ignores what follows it), so a lost one cannot hide behind a copy."""
    slots = os.path.join(case, "data", "states", SHA1)
    for slot in (1, 2, 3):
        qmst = os.path.join(slots, f"slot-{slot}.qmst")
        with open(os.path.join(slots, f"slot-{slot}.bak"), "wb") as f:
            f.write(open(qmst, "rb").read() + f"backup of slot {slot}".encode())
    with open(os.path.join(slots, "auto.qmst"), "wb") as f:
        f.write(open(os.path.join(slots, "slot-1.qmst"), "rb").read() + b"the automatic state")
    shutil.copy(os.path.join(slots, "slot-1.png"), os.path.join(slots, "auto.png"))


def old_export(case):
    with open(os.path.join(case, "out.sav"), "wb") as f:
        f.write(OLD_EXPORT)


def program_copy(case):
    os.makedirs(os.path.join(case, "app"))
    shutil.copy(PROGRAM, os.path.join(case, "app", "quillmere"))


def export_whole(case):
    now = open(os.path.join(case, "out.sav"), "rb").read()
    battery = open(os.path.join(case, "data", "saves", SHA1 + ".sav"), "rb").read()
    return [] if now in (OLD_EXPORT, battery) else ["out.sav: neither the old file nor the save"]


def program_whole(case):
    now = hostile_helper.fingerprint(os.path.join(case, "app", "quillmere"))
    return [] if now in (OLD_PROGRAM, NEW_PROGRAM) else ["app/quillmere: neither the old program nor the release"]


def window(*more):
    return lambda case: [PROGRAM, "--mute", *more, "--pref-dir", os.path.join(case, "data")]


def battery_old_or_new(case):
    now = hostile_helper.fingerprint(os.path.join(case, "data", "saves", SHA1 + ".sav"))
    return [] if now in (OLD_BATTERY, NEW_BATTERY[0]) else ["the battery save is neither the old one nor the new one"]


OLD_BATTERY = hostile_helper.fingerprint(SAVE)
NEW_BATTERY = [None]  # the battery path's result, from its counting run (the emulation is deterministic)

PATHS = {
    # The game's own save replaces the old one: checked right after the kill instead.
    "battery": dict(after_kill=battery_old_or_new, replaces=["saves/" + SHA1 + ".sav"], command=lambda case: [PROGRAM, ROM, "--headless", "--frames", "200", *PLAY, "--pref-dir",
                                          os.path.join(case, "data")]),
    # Saving the slot again would replace its one backup by design: the next start only plays.
    "state-save": dict(command=window(ROM, "--frames", "20", "--state-script", "5:s2,8:s4"),
                       next_start=window(ROM, "--frames", "5")),
    "settings": dict(command=window("--frames", "20", "--select-rom", OTHER_ROM)),
    "import": dict(command=lambda case: [PROGRAM, "--import-save", OTHER_SAVE, "--game", ROM, "--pref-dir",
                                         os.path.join(case, "data")]),
    "export": dict(prepare=old_export, result=export_whole, under=".",
                   command=lambda case: [PROGRAM, "--export-save", os.path.join(case, "out.sav"), "--game", ROM,
                                         "--pref-dir", os.path.join(case, "data")]),
    "prepare": dict(command=lambda case: [PROGRAM, "--prepare", "--game", OTHER_ROM, "--pref-dir",
                                          os.path.join(case, "data")]),
    "migration": dict(prepare=legacy_state, command=window(ROM, "--frames", "5")),
    "update-swap": dict(prepare=program_copy, result=program_whole, under="app",
                        environment={"QUILLMERE_UPDATE_URL": f"http://127.0.0.1:{PORT}/good/latest"},
                        command=lambda case: [os.path.join(case, "app", "quillmere"), "--update-now", "--pref-dir",
                                              os.path.join(case, "data")]),
}


# ---------------------------------------------------------------------------------------------------
# Whole files.
def state_whole(path):
    data = open(path, "rb").read()
    try:
        _, blobs, end = hostile_helper.state_parts(data)
        if end > len(data):
            return False
        for at, method, raw, stored in blobs:
            body = data[at + 12:at + 12 + stored]
            if method == 1 and len(zlib.decompress(body)) != raw:
                return False
            if method == 0 and stored != raw:
                return False
        return True
    except Exception:
        return False


def broken_files(data):
    broken = []
    for root, _, files in os.walk(data):
        for name in files:
            path = os.path.join(root, name)
            shown = os.path.relpath(path, data)
            if hostile_helper_temp(name) or name == "auto-migration.txt":
                broken.append(f"{shown}: left behind")
            elif name.endswith(".sav") and os.path.getsize(path) != 8192:
                broken.append(f"{shown}: {os.path.getsize(path)} bytes")
            elif name.endswith(".qmst") and not state_whole(path):
                broken.append(f"{shown}: not a whole state")
            elif name == "settings.ini" and not open(path, "rb").read().startswith(b"# Quillmere settings"):
                broken.append(f"{shown}: not a settings file")
    return broken


def hostile_helper_temp(name):
    return (name.startswith(".") and name.endswith(".quillmere-tmp")) or name.endswith(".tmp")


# ---------------------------------------------------------------------------------------------------
def fresh(path, n):
    case = os.path.join(WORK, f"{path}-{n}")
    shutil.rmtree(case, ignore_errors=True)
    os.makedirs(case)
    shutil.copytree(BASE, os.path.join(case, "data"), symlinks=True)
    write_path = PATHS[path]
    if "prepare" in write_path:
        write_path["prepare"](case)
    return case


def shim_environment(path, case, stop_at, count_file=None):
    write_path = PATHS[path]
    extra = dict(write_path.get("environment", {}), LD_PRELOAD=SHIM,
                 QUILLMERE_KILL_UNDER=os.path.join(case, write_path.get("under", "data")), QUILLMERE_KILL_AT=str(stop_at))
    if count_file:
        extra["QUILLMERE_KILL_COUNT"] = count_file
    return extra


def count_operations(path):
    case = fresh(path, 0)
    count_file = os.path.join(case, "count")
    status = run(PATHS[path]["command"](case), case, shim_environment(path, case, 0, count_file))
    count = int(open(count_file).read()) if os.path.exists(count_file) else 0
    if path == "battery":
        NEW_BATTERY[0] = hostile_helper.fingerprint(os.path.join(case, "data", "saves", SHA1 + ".sav"))
    shutil.rmtree(case, ignore_errors=True)
    return status, count


def kill_point(path, n):
    """(reached, problems) for SIGKILL before the Nth operation of PATH."""
    write_path = PATHS[path]
    case = fresh(path, n)
    data = os.path.join(case, "data")
    replaced = [os.path.join(data, name) for name in write_path.get("replaces", [])]
    kept = [entry for entry in hostile_helper.kept_files([data]) if entry["path"] not in replaced]
    status = run(write_path["command"](case), case, shim_environment(path, case, n), "killed")
    if status != -9:
        shutil.rmtree(case, ignore_errors=True)
        return False, []
    problems = write_path["after_kill"](case) if "after_kill" in write_path else []
    # The next start: the same operation again (or the path's own start), then a start that claims
    # the folder and tidies it.
    again = run(write_path.get("next_start", write_path["command"])(case), case, write_path.get("environment"), "again")
    if again not in (0,):
        problems.append(f"the next start ended with {again}: {open(os.path.join(case, 'again.err')).read()[-300:]}")
    run([PROGRAM, "--export-save", os.path.join(case, "check.sav"), "--game", ROM, "--pref-dir", data], case,
        None, "tidy")
    problems += hostile_helper.lost_files(kept, [data, trash_of(case)], ["rom.path", "rom.sha1", "states.current_slot"])
    problems += broken_files(data)
    if "result" in write_path:
        problems += write_path["result"](case)
    if not problems:
        shutil.rmtree(case, ignore_errors=True)
    return True, problems


def main():
    print(f"Kill points (work folder {WORK})")
    rows = []
    failed = False
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path in PATHS:
            if only and path != only:
                continue
            status, count = count_operations(path)
            if status != 0 or count == 0:
                print(f"  set-up failed: {path} ran with {status} and made {count} file operations", file=sys.stderr)
                failed = True
                continue
            results = list(pool.map(lambda n: (n, *kill_point(path, n)), range(1, count + 1)))
            reached = sum(1 for _, hit, _ in results if hit)
            bad = [(n, problems) for n, hit, problems in results if problems]
            for n, problems in bad:
                print(f"  FOUND {path} kill before operation {n}: " + "; ".join(problems[:4]), file=sys.stderr)
            rows.append((path, count, reached, reached - len(bad)))
            failed = failed or bool(bad) or reached == 0
            print(f"  {path}: {count} operations, {reached} kills, {reached - len(bad)} recovered", flush=True)
    print()
    print("| write path | file operations (kill points) | killed | recovered, nothing lost |")
    print("|---|---|---|---|")
    for path, count, reached, recovered in rows:
        print(f"| {path} | {count} | {reached} | {recovered} |")
    print(f"| all | {sum(r[1] for r in rows)} | {sum(r[2] for r in rows)} | {sum(r[3] for r in rows)} |")
    return 1 if failed else 0


try:
    code = main()
finally:
    server.kill()
    if os.environ.get("KILL_POINTS_KEEP") is None:
        shutil.rmtree(WORK, ignore_errors=True)
sys.exit(code)
