#!/usr/bin/env python3
"""Local HTTP server for the HTTP client's tests. Listens on 127.0.0.1 on a free port and
prints "PORT <n>" once it is ready. With --tls it serves HTTPS with a fresh self-signed
certificate (which a client that verifies certificates must refuse)."""
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse


CYCLE = bytes((i * 7 + 3) & 0xFF for i in range(256))


def pattern(n):
    return (CYCLE * (n // 256 + 1))[:n]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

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


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def stop_with_parent():
    """The test that started us may die without stopping us; go with it."""
    try:
        import ctypes
        import signal
        ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def main():
    stop_with_parent()
    server = Server(("127.0.0.1", 0), Handler)
    if "--tls" in sys.argv:
        folder = tempfile.mkdtemp(prefix="quillmere-tls-")
        cert = os.path.join(folder, "cert.pem")
        key = os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
