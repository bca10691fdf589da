#!/usr/bin/env python3
"""A release server on 127.0.0.1 that misbehaves, for bench/hostile_inputs.sh.

Usage: hostile_server.py PROGRAM_FILE
Under /<fault>/ it serves a release description ("latest"), a download (PROGRAM_FILE, a real Linux
program, unless the fault changes it) and its checksum file, each as the fault says (latest(),
sums() and download() below; any other name serves a good release). Announces its port as
"PORT <n>" and serves until killed, at most 15 minutes.
Every slow or endless answer is bounded in time and size and stops when the client hangs up.
"""
import hashlib
import json
import os
import sys
import threading
import time
import zlib

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from local_server import QuietHandler, serve  # noqa: E402

PROGRAM = open(sys.argv[1], "rb").read()
NAME = "Quillmere-999.0.0-Linux-x64.AppImage"
SUMS = "SHA256SUMS.txt"
NOT_A_PROGRAM = b"MZ" + PROGRAM[2:]
ESC = "\x1b[31m\x1b]0;owned\x07"
ENDLESS_LIMIT = 2 << 30  # an "endless" answer stops here at the latest
SLOW_LIMIT_S = 200       # a slow answer stops after this long at the latest


def sums_for(data, name=NAME):
    return f"{hashlib.sha256(data).hexdigest()} *{name}\n".encode()


def release(base, tag="v999.0.0", size=None, sums=True, digest=None, url=None, name=NAME, **extra):
    asset = {"name": name, "browser_download_url": url or base + NAME,
             "size": len(PROGRAM) if size is None else size}
    if digest:
        asset["digest"] = digest
    assets = [asset]
    if sums:
        assets.append({"name": SUMS, "browser_download_url": base + SUMS, "size": 100})
    body = {"tag_name": tag, "name": "Quillmere 999", "body": "## Better\n* faster", "html_url": base + "page",
            "draft": False, "prerelease": False, "assets": assets}
    body.update(extra)
    return json.dumps(body).encode()


class Handler(QuietHandler):
    def send(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def head_only(self, length=None, headers=()):
        self.send_response(200)
        for k, v in headers:
            self.send_header(k, v)
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def trickle(self, body, every_s):
        """The announced body, one byte at a time."""
        self.head_only(len(body))
        start = time.monotonic()
        for i in range(len(body)):
            if time.monotonic() - start > SLOW_LIMIT_S:
                return
            self.wfile.write(body[i:i + 1])
            self.wfile.flush()
            time.sleep(every_s)

    def stall(self, length, first):
        """Announces `length` bytes, sends `first`, then nothing until the client gives up."""
        self.head_only(length)
        self.wfile.write(first)
        self.wfile.flush()
        self.wait_for_hangup()

    def wait_for_hangup(self):
        self.connection.settimeout(1)
        start = time.monotonic()
        while time.monotonic() - start < SLOW_LIMIT_S:
            try:
                if self.connection.recv(1) == b"":
                    return
            except TimeoutError:
                continue
            except OSError:
                return

    def endless(self, chunk, length=None):
        """Sends `chunk` over and over (up to ENDLESS_LIMIT) until the client hangs up."""
        self.head_only(length)
        sent = 0
        while sent < ENDLESS_LIMIT:
            self.wfile.write(chunk)
            sent += len(chunk)

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        fault, leaf = parts[0], parts[-1]
        base = f"http://127.0.0.1:{self.server.server_port}/{fault}/"
        try:
            if leaf == "latest":
                return self.latest(fault, base)
            if leaf == SUMS:
                return self.sums(fault)
            if leaf == NAME:
                return self.download(fault)
            return self.send(404, b"")
        except (BrokenPipeError, ConnectionResetError):
            return

    def latest(self, fault, base):
        good = release(base)
        statuses = {"status-403": 403, "status-404": 404, "status-429": 429, "status-503": 503, "status-418": 418}
        if fault in statuses:
            return self.send(statuses[fault], b'{"message": "no"}')
        replies = {
            "up-to-date": release(base, tag="v0.0.1"),
            "not-json": b"<html><body>Service Unavailable</body></html>",
            "empty-body": b"",
            "truncated-json": good[: len(good) // 2],
            "deep-json": b"[" * 1000000,
            "nul-bytes": good[:40] + b"\0\0\0" + good[40:],
            "bad-utf8": good.replace(b"Quillmere 999", b"Quill\xff\xfe\xc3mere"),
            "top-level-array": b"[" + good + b"]",
            "wrong-types": json.dumps({"tag_name": 5, "assets": "none", "body": [1], "html_url": {}}).encode(),
            "huge-numbers": release(base, size=1e308).replace(b"1e+308", b"1e999999"),
            "negative-size": release(base, size=-5),
            "bad-version": release(base, tag="vX.Y"),
            "escape-message": json.dumps({"message": ESC + "owned\nquillmere: Installed"}).encode(),
            "escape-fields": release(base, tag="v999.0.0" + ESC, name=NAME.replace("999.0.0", "999" + ESC),
                                     body="notes" + ESC, html_url=base + ESC + "\n"),
            "long-tag": json.dumps({"tag_name": "v" + "9" * 100000, "assets": []}).encode(),
            "long-name": release(base, name="Quillmere-" + "x" * 100000 + "-Linux-x64.AppImage"),
            "long-body": release(base, body="line\n" * 200000),
            "many-assets": release(base)[:-2] + b"".join(
                b', {"name": "a%d", "browser_download_url": "http://127.0.0.1/x", "size": 1}' % i
                for i in range(8000)) + b"]}",
            "file-url": release(base, url="file:///etc/passwd"),
            "ftp-url": release(base, url="ftp://127.0.0.1:9/" + NAME),
            "no-sums": release(base, sums=False),
            "bad-digest": release(base, digest="sha256:" + "0" * 64),
            "huge-size": release(base, size=1 << 62),
        }
        if fault in replies:
            return self.send(200, replies[fault])
        if fault == "huge-reply":
            return self.send(200, good[:-1] + b', "pad": "' + b"x" * (8 << 20) + b'"}')
        if fault == "endless-reply":
            return self.endless(b" " * 65536)
        if fault == "endless-chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.close_connection = True
            chunk = b"%x\r\n%s\r\n" % (65536, b" " * 65536)
            for _ in range(ENDLESS_LIMIT // 65536):
                self.wfile.write(chunk)
            return
        if fault == "gzip-bomb":
            return self.send(200, GZIP_BOMB, [("Content-Encoding", "gzip")])
        if fault == "length-short":
            self.head_only(len(good) * 2)
            self.wfile.write(good)
            return
        if fault == "length-long":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(good)
            self.close_connection = True
            return
        if fault == "trickle-reply":
            return self.trickle(good, 2.0)
        if fault == "stall-reply":
            return self.stall(len(good), good[:10])
        if fault == "silent":
            self.close_connection = True
            return self.wait_for_hangup()
        if fault == "redirect-loop":
            return self.send(302, b"", [("Location", "/redirect-loop/latest")])
        if fault == "redirect-closed-port":
            return self.send(302, b"", [("Location", "http://127.0.0.2:9/latest")])
        if fault == "redirect-file":
            return self.send(302, b"", [("Location", "file:///etc/passwd")])
        return self.send(200, good)

    def sums(self, fault):
        # The checksum of what is served, except where the fault is a download that does not match it.
        good = sums_for(NOT_A_PROGRAM if fault == "not-a-program" else PROGRAM)
        if fault == "huge-sums":
            return self.send(200, good + b"#" * (1 << 20))
        if fault == "endless-sums":
            return self.endless(good)
        if fault == "junk-sums":
            return self.send(200, os.urandom(4096))
        if fault == "unlisted-sums":
            return self.send(200, sums_for(PROGRAM, "Quillmere-other.AppImage"))
        if fault == "bad-hex-sums":
            return self.send(200, b"z" * 64 + b" *" + NAME.encode() + b"\n")
        if fault == "escape-sums":
            return self.send(200, ESC.encode() + b"\n" + good)
        if fault == "trickle-sums":
            return self.trickle(good, 2.0)
        if fault == "sums-404":
            return self.send(404, b"")
        return self.send(200, good)

    def download(self, fault):
        data = PROGRAM
        if fault == "tampered":
            data = data[:-1] + bytes([data[-1] ^ 1])
        elif fault == "not-a-program":
            data = NOT_A_PROGRAM
        elif fault == "oversize":
            data = data + b"\0" * (1 << 20)
        elif fault == "truncated":
            self.head_only(len(data))
            self.wfile.write(data[: len(data) // 2])
            return
        elif fault == "stall-download":
            return self.stall(len(data), data[: len(data) // 2])
        elif fault == "endless-download":
            return self.endless(data)
        elif fault == "endless-download-length":
            return self.endless(data, length=ENDLESS_LIMIT)
        elif fault == "gzip-download":
            return self.send(200, GZIP_BOMB, [("Content-Encoding", "gzip")])
        elif fault == "download-404":
            return self.send(404, b"")
        elif fault == "download-500":
            return self.send(500, b"")
        return self.send(200, data)


def gzip_bomb(size):
    """`size` bytes of zeros, gzip-compressed to about a thousandth of that."""
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    block = bytes(1 << 20)
    return b"".join(packer.compress(block) for _ in range(size >> 20)) + packer.flush()


GZIP_BOMB = gzip_bomb(512 << 20)
threading.Timer(900, lambda: os._exit(0)).start()
serve(Handler)
