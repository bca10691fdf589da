#!/usr/bin/env python3
"""A release server on 127.0.0.1 for the updater's tests.

Usage: release_server.py PROGRAM_FILE
Serves, under /<scenario>/, a release description ("latest"), a download and its checksum file. The
download is PROGRAM_FILE (a real Linux program) unless the scenario changes it. Announces its port as
"PORT <n>", then serves until killed.
"""
import hashlib
import json
import os
import sys

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from local_server import QuietHandler, serve  # noqa: E402

PROGRAM = open(sys.argv[1], "rb").read()
NAME = "Quillmere-9.9.9-Linux-x64.AppImage"


def sums_for(data, name=NAME):
    return f"{hashlib.sha256(data).hexdigest()} *{name}\n".encode()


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
        return json.dumps({"tag_name": "v9.9.9", "name": "Quillmere 9.9.9", "body": "## Better\n* faster",
                           "html_url": base + "page", "draft": False, "prerelease": False,
                           "assets": assets}).encode()

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        scenario, leaf = parts[0], parts[-1]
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
            if scenario == "oversize":
                download = download + b"\0" * (1 << 20)
            if scenario == "tampered":
                download = download[:-1] + bytes([download[-1] ^ 1])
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
