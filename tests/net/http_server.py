#!/usr/bin/env python3
"""Local HTTP server for the HTTP client's tests. Listens on 127.0.0.1 on a free port and
prints "PORT <n>" once it is ready. With --tls it serves HTTPS with a fresh self-signed
certificate (which a client that verifies certificates must refuse)."""
import os
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from local_server import QuietHandler, serve  # noqa: E402


CYCLE = bytes((i * 7 + 3) & 0xFF for i in range(256))


def pattern(n):
    return (CYCLE * (n // 256 + 1))[:n]


class Handler(QuietHandler):
    def send(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.do_GET()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        path = url.path
        if path == "/ok":
            self.send(200, b"hello")
        elif path == "/echo":
            lines = [
                "method=" + self.command,
                "content-type=" + str(self.headers.get("Content-Type")),
                "accept=" + str(self.headers.get("Accept")),
                "user-agent=" + str(self.headers.get("User-Agent")),
                "body=" + body.decode("latin-1"),
            ]
            self.send(200, "\n".join(lines).encode())
        elif path.startswith("/status/"):
            code = int(path.split("/")[2])
            self.send(code, ("answer %d" % code).encode())
        elif path == "/redirect":
            self.send(int(query.get("code", "302")), b"moved", [("Location", query["to"])])
        elif path.startswith("/chain/"):
            left = int(path.split("/")[2])
            if left == 0:
                self.send(200, b"end of chain")
            else:
                self.send(302, b"", [("Location", "/chain/%d" % (left - 1))])
        elif path == "/slow":
            time.sleep(int(query.get("ms", "1000")) / 1000.0)
            self.send(200, b"late")
        elif path == "/stall":
            # Headers and a little of the body, then nothing for a long time.
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            time.sleep(int(query.get("ms", "5000")) / 1000.0)
        elif path == "/drip":
            # A whole answer, one byte at a time: never idle long enough for the idle time-out.
            n = int(query.get("n", "100"))
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            for _ in range(n):
                try:
                    self.wfile.write(b"d")
                    self.wfile.flush()
                except OSError:
                    return
                time.sleep(int(query.get("ms", "200")) / 1000.0)
        elif path == "/big":
            self.send(200, pattern(int(query["n"])))
        elif path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(pattern(int(query["n"])))
            self.close_connection = True
        elif path == "/cut":
            # Promises 100000 bytes, sends 1000 and hangs up.
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"y" * 1000)
            self.wfile.flush()
            self.close_connection = True
        else:
            self.send(404, b"no such page")


def with_tls(server):
    """HTTPS with a fresh self-signed certificate."""
    folder = tempfile.mkdtemp(prefix="quillmere-tls-")
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)


def main():
    serve(Handler, with_tls if "--tls" in sys.argv else None)


if __name__ == "__main__":
    main()
