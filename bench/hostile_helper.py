#!/usr/bin/env python3
"""The parts of bench/hostile_inputs.sh that bash does badly.

  run SECONDS OUT ERR -- COMMAND...   runs COMMAND in a session of its own with standard input closed,
                                      prints "STATUS EXIT SECONDS PEAK_KIB": STATUS is ok, hang (still
                                      running after SECONDS), memory (grew past the memory ceiling)
                                      or crash (ended by a signal)
  case SECONDS FOLDER [--keep DIR]... [--set KEY]... -- COMMAND...
                                      the same with FOLDER/out and FOLDER/err, then one line per file
                                      of the DIRs whose bytes are nowhere in them any more (thumbnails
                                      aside); a settings.ini counts as kept when every setting it held
                                      is still in the new one (KEYs are the settings the mode itself
                                      writes)
  state KIND SOURCE DEST              writes a damaged copy of the save state SOURCE
  rawtext FILE...                     prints how many lines carry control characters or run past
                                      1000 characters (text from a server reaching the terminal raw)
"""
import os
import random
import signal
import struct
import sys
import time
import zlib
import hashlib

MEMORY_CEILING_KIB = 1536 * 1024  # far above what any case needs (the window takes about 200 MiB)


def run(argv):
    print(run_command(float(argv[0]), argv[1], argv[2], argv[argv.index("--") + 1:]))


def run_command(seconds, out_path, err_path, command):
    start = time.monotonic()
    with open(out_path, "wb") as out, open(err_path, "wb") as err, open(os.devnull, "rb") as nothing:
        pid = os.fork()
        if pid == 0:
            os.setsid()
            os.dup2(nothing.fileno(), 0)
            os.dup2(out.fileno(), 1)
            os.dup2(err.fileno(), 2)
            try:
                os.execvp(command[0], command)
            finally:
                os._exit(127)
    # Stopped from outside (the script interrupted): the program goes too.
    signal.signal(signal.SIGTERM, lambda *_: (os.killpg(pid, signal.SIGKILL), os._exit(1)))
    verdict = None
    peak = 0
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
        peak = max(peak, resident_kib(pid))
        elapsed = time.monotonic() - start
        if elapsed > seconds or peak > MEMORY_CEILING_KIB:
            verdict = "hang" if elapsed > seconds else "memory"
            os.killpg(pid, signal.SIGKILL)
            _, status, usage = os.wait4(pid, 0)
            break
        time.sleep(0.02)
    try:
        os.killpg(pid, signal.SIGKILL)  # anything the program left running goes with it
    except ProcessLookupError:
        pass
    elapsed = time.monotonic() - start
    peak = max(peak, usage.ru_maxrss)
    if verdict is None:
        verdict = "crash" if os.WIFSIGNALED(status) else "ok"
    code = -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
    return f"{verdict} {code} {elapsed:.2f} {peak}"


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def fingerprint(path):
    """The bytes' SHA-1; for files past 64 MiB (sparse test files of gigabytes) the size and both ends."""
    size = os.path.getsize(path)
    digest = hashlib.sha1()
    with open(path, "rb") as f:
        if size <= 64 << 20:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
            return digest.hexdigest()
        digest.update(f.read(1 << 20))
        f.seek(size - (1 << 20))
        digest.update(f.read(1 << 20))
        return f"{size}:{digest.hexdigest()}"


def regular_files(folders):
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            for name in files:
                path = os.path.join(root, name)
                try:
                    if not os.path.islink(path) and os.path.isfile(path) and os.access(path, os.R_OK):
                        yield path
                except OSError:
                    pass


def settings_read(path):
    """The settings a person sees in the file: a line ends at CR, LF or CR LF."""
    try:
        text = open(path, "rb").read().decode("utf-8", "replace")
    except OSError:
        return None
    values = {}
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        line = line.strip(" \t")
        if not line or line[0] in "#;" or "=" not in line:
            continue
        key, value = line.split("=", 1)
        values[key.strip(" \t")] = value.strip(" \t")  # the last one wins, as in the program
    return values


def kept_files(folders):
    kept = []
    for path in regular_files(folders):
        if path.endswith(".png"):
            continue  # a thumbnail is made again from its state
        entry = {"path": path, "print": fingerprint(path)}
        if os.path.basename(path) == "settings.ini" and os.path.getsize(path) <= 1 << 20:
            entry["settings"] = settings_read(path)
        kept.append(entry)
    return kept


def lost_files(kept, folders, mode_keys):
    prints = set()
    for path in regular_files(folders):
        try:
            prints.add(fingerprint(path))
        except OSError:
            pass
    lost = []
    for entry in kept:
        if entry["print"] in prints:
            continue
        old = entry.get("settings")
        if old is not None and os.path.isfile(entry["path"]):
            new = settings_read(entry["path"]) or {}
            missing = [k for k, v in old.items() if k not in mode_keys and new.get(k) != v]
            if missing:
                lost.append(f"{entry['path']}: settings lost: {', '.join(sorted(missing)[:8])}")
            continue
        lost.append(f"{entry['path']}: its bytes are nowhere any more")
    return lost


def case(argv):
    seconds, folder = float(argv[0]), argv[1]
    options, command = argv[2:argv.index("--")], argv[argv.index("--") + 1:]
    folders = [options[i + 1] for i in range(len(options)) if options[i] == "--keep"]
    mode_keys = [options[i + 1] for i in range(len(options)) if options[i] == "--set"]
    kept = kept_files(folders)
    print(run_command(seconds, os.path.join(folder, "out"), os.path.join(folder, "err"), command))
    for line in lost_files(kept, folders, mode_keys):
        print(line)


# A save state: magic, version, ROM SHA-1, creator, saved at, play frames, label, then the thumbnail
# and the snapshot, each as method, raw size, stored size and the stored bytes.
def state_parts(data):
    at = 12
    fields = []
    for kind in ("s", "s", "q", "q", "s"):
        if kind == "s":
            n = struct.unpack_from("<I", data, at)[0]
            fields.append((at, 4 + n))
            at += 4 + n
        else:
            fields.append((at, 8))
            at += 8
    blobs = []
    for _ in range(2):
        method, raw, stored = struct.unpack_from("<III", data, at)
        blobs.append((at, method, raw, stored))
        at += 12 + stored
    return fields, blobs, at


def blob(method, raw_size, stored):
    return struct.pack("<III", method, raw_size, len(stored)) + stored


def state(argv):
    kind, source, dest = argv
    data = open(source, "rb").read()
    fields, blobs, end = state_parts(data)
    header_end = blobs[0][0]
    thumb_at, snap_at = blobs[0][0], blobs[1][0]
    snap_method, snap_raw, snap_stored = blobs[1][1:]
    snapshot = zlib.decompress(data[snap_at + 12:snap_at + 12 + snap_stored])
    rng = random.Random(kind)
    head = data[:snap_at]

    def with_snapshot(raw):
        return head + blob(1, len(raw), zlib.compress(raw, 1))

    if kind == "other-rom":
        out = data[:16] + b"0" * 40 + data[56:]
    elif kind == "other-version":
        out = data[:8] + struct.pack("<I", 999) + data[12:]
    elif kind == "label-length":
        at = fields[4][0]
        out = data[:at] + struct.pack("<I", 0xFFFFFFFF) + data[at + 4:]
    elif kind == "thumbnail-size":
        out = data[:thumb_at] + struct.pack("<III", 1, 0xFFFFFFF0, 0xFFFFFFF0) + data[thumb_at + 12:]
    elif kind == "snapshot-size":
        out = head + struct.pack("<III", snap_method, 0xFFFFFFFF, snap_stored) + data[snap_at + 12:]
    elif kind == "snapshot-method":
        out = head + struct.pack("<III", 77, snap_raw, snap_stored) + data[snap_at + 12:]
    elif kind == "snapshot-stored-mismatch":
        out = head + struct.pack("<III", 0, snap_raw, snap_stored) + data[snap_at + 12:]
    elif kind == "snapshot-zlib-flips":
        body = bytearray(data[snap_at + 12:end])
        for _ in range(16):
            body[rng.randrange(len(body))] ^= 1 << rng.randrange(8)
        out = data[:snap_at + 12] + bytes(body)
    elif kind == "snapshot-bomb":
        # Claims the real size but inflates to 64 MiB of zeros.
        out = head + blob(1, snap_raw, zlib.compress(bytes(64 << 20), 9))
    elif kind == "snapshot-short":
        out = with_snapshot(snapshot[: len(snapshot) // 2])
    elif kind == "snapshot-long":
        out = with_snapshot(snapshot + bytes(4096))
    elif kind == "snapshot-zeros":
        out = with_snapshot(bytes(len(snapshot)))
    elif kind == "snapshot-ones":
        out = with_snapshot(b"\xff" * len(snapshot))
    elif kind == "snapshot-random":
        out = with_snapshot(rng.randbytes(len(snapshot)))
    elif kind.startswith("snapshot-flips-"):
        raw = bytearray(snapshot)
        for _ in range(int(kind.rsplit("-", 1)[1])):
            raw[rng.randrange(len(raw))] ^= 1 << rng.randrange(8)
        out = with_snapshot(bytes(raw))
    elif kind == "truncated-header":
        out = data[:header_end - 3]
    elif kind == "truncated-thumbnail":
        out = data[:thumb_at + 100]
    elif kind == "truncated-snapshot":
        out = data[:end - 1]
    elif kind == "random":
        out = rng.randbytes(len(data))
    else:
        sys.exit(f"unknown state damage: {kind}")
    open(dest, "wb").write(out)


def rawtext(argv):
    bad = 0
    for path in argv:
        for line in open(path, "rb").read().split(b"\n"):
            if len(line) > 1000 or any(b < 0x20 and b not in (0x09, 0x0D) or b == 0x7F for b in line):
                bad += 1
    print(bad)


if __name__ == "__main__":
    commands = {"run": run, "case": case, "state": state, "rawtext": rawtext}
    commands[sys.argv[1]](sys.argv[2:])
