#!/usr/bin/env python3
"""A release server on 127.0.0.1 for the updater's tests.

Usage: release_server.py PROGRAM_FILE
Serves, under /<scenario>/, a release description ("latest"), a download and its checksum file, and
for the signed scenarios the checksum file's signature. The download is PROGRAM_FILE (a real Linux
program) unless the scenario changes it. /<scenario>/hits counts the downloads asked for. Three
Ed25519 keys are made with openssl at start ("current", "next" and "other"); /keys lists their public
keys, one "<name> <64 hex digits>" a line. Announces its port as "PORT <n>", then serves until killed.
"""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from local_server import QuietHandler, serve  # noqa: E402

PROGRAM = open(sys.argv[1], "rb").read()
NAME = "Quillmere-9.9.9-Linux-x64.AppImage"


def sums_for(data, name=NAME):
    return f"{hashlib.sha256(data).hexdigest()} *{name}\n".encode()


def tampered(data):
    return data[:-1] + bytes([data[-1] ^ 1])


class Key:
    """An Ed25519 key pair made by openssl; signs in the format the updater reads."""

    def __init__(self, folder, name):
        self.pem = os.path.join(folder, name + ".pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", self.pem], check=True,
                       stdout=subprocess.DEVNULL)
        der = subprocess.run(["openssl", "pkey", "-in", self.pem, "-pubout", "-outform", "DER"], check=True,
                             capture_output=True).stdout
        self.public = der[-32:]
        self.id = hashlib.sha256(self.public).hexdigest()[:16]

    def sign(self, data, key_id=None):
        message = self.pem + ".message"
        with open(message, "wb") as f:
            f.write(data)
        signature = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", self.pem, "-rawin", "-in", message],
                                   check=True, capture_output=True).stdout
        assert len(signature) == 64
        return f"ed25519 {key_id or self.id} {base64.b64encode(signature).decode()}\n".encode()


# Every signature the scenarios serve, made once: the keys never leave this process's temporary folder.
with tempfile.TemporaryDirectory() as folder:
    KEYS = {name: Key(folder, name) for name in ("current", "next", "other")}
    GENUINE = sums_for(PROGRAM)
    SIGNED = {
        "signed": (GENUINE, KEYS["current"].sign(GENUINE)),
        "signed-next": (GENUINE, KEYS["next"].sign(GENUINE)),
        "signed-other": (GENUINE, KEYS["other"].sign(GENUINE)),
        # Another key's signature under the current key's id.
        "forged-id": (GENUINE, KEYS["other"].sign(GENUINE, KEYS["current"].id)),
        # The checksum file rewritten after signing, to list a changed download.
        "sums-changed": (sums_for(tampered(PROGRAM)), KEYS["current"].sign(GENUINE)),
        "sig-truncated": (GENUINE, KEYS["current"].sign(GENUINE)[:60]),
    }
HITS = {}
HITS_LOCK = threading.Lock()


class Handler(QuietHandler):
    def send(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def release(self, scenario, size=None, sums=True, digest=None):
        base = f"http://127.0.0.1:{self.server.server_port}/{scenario}/"
        asset = {"name": NAME, "browser_download_url": base + NAME, "size": len(PROGRAM) if size is None else size}
        if digest:
            asset["digest"] = digest
        assets = [asset]
        if sums:
            assets.append({"name": "SHA256SUMS.txt", "browser_download_url": base + "SHA256SUMS.txt"})
        if scenario in SIGNED:
            assets.append({"name": "SHA256SUMS.txt.sig", "browser_download_url": base + "SHA256SUMS.txt.sig"})
        return json.dumps({"tag_name": "v9.9.9", "name": "Quillmere 9.9.9", "body": "## Better\n* faster",
                           "html_url": base + "page", "draft": False, "prerelease": False,
                           "assets": assets}).encode()

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        scenario, leaf = parts[0], parts[-1]
        if scenario == "keys":
            return self.send(200, "".join(f"{n} {k.public.hex()}\n" for n, k in KEYS.items()).encode())
        if leaf == "hits":
            with HITS_LOCK:
                return self.send(200, str(HITS.get(scenario, 0)).encode())
        if scenario in SIGNED and leaf == "SHA256SUMS.txt":
            return self.send(200, SIGNED[scenario][0])
        if scenario in SIGNED and leaf == "SHA256SUMS.txt.sig":
            return self.send(200, SIGNED[scenario][1])
        statuses = {"s403": 403, "s404": 404, "s429": 429, "s500": 503}
        if scenario in statuses:
            return self.send(statuses[scenario], b'{"message": "no"}')
        if scenario == "junk" and leaf == "latest":
            return self.send(200, b"<html>not json")
        if scenario == "redirect" and leaf == "latest":
            return self.send(302, b"", [("Location", "/good/latest")])
        if scenario == "hugereply" and leaf == "latest":
            return self.send(200, self.release(scenario)[:-1] + b', "pad": "' + b"x" * (2 << 20) + b'"}')
        if scenario == "escape" and leaf == "latest":
            return self.send(200, json.dumps({"message": "\x1b[31mowned\nquillmere: Installed"}).encode())
        if scenario == "longtag" and leaf == "latest":
            return self.send(200, json.dumps({"tag_name": "v" * 100000, "assets": []}).encode())
        if scenario == "hugesums" and leaf == "SHA256SUMS.txt":
            return self.send(200, sums_for(PROGRAM) + b"#" * (100 << 10))
        download = PROGRAM
        if scenario == "notelf":
            download = b"MZ" + PROGRAM[2:]
        if leaf == "latest":
            if scenario == "wrongsize":
                return self.send(200, self.release(scenario, size=len(PROGRAM) + 1))
            if scenario == "nosums":
                return self.send(200, self.release(scenario, sums=False))
            if scenario == "baddigest":
                return self.send(200, self.release(scenario, digest="sha256:" + "0" * 64))
            return self.send(200, self.release(scenario))
        if leaf == "SHA256SUMS.txt":
            if scenario == "unlisted":
                return self.send(200, sums_for(download, "Quillmere-other.AppImage"))
            return self.send(200, sums_for(download))
        if leaf == NAME:
            with HITS_LOCK:
                HITS[scenario] = HITS.get(scenario, 0) + 1
            if scenario == "sums-changed":
                download = tampered(download)
            if scenario == "oversize":
                download = download + b"\0" * (1 << 20)
            if scenario == "tampered":
                download = tampered(download)
            if scenario == "truncated":
                # Announces the whole file, then closes the connection halfway.
                self.send_response(200)
                self.send_header("Content-Length", str(len(download)))
                self.end_headers()
                self.wfile.write(download[: len(download) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            return self.send(200, download)
        return self.send(404, b"")


serve(Handler)
