"""What the suite's Python test servers share: a threaded HTTP server on 127.0.0.1 at a free port,
announced as "PORT <n>" on standard output once it listens (local_server.h reads that line), that
goes when the test that started it goes."""
import http.server
import socketserver


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """Keeps connections open between requests and keeps the test's output clean."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass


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


def serve(handler, prepare=None):
    """Serves with the handler class until stopped; prepare(server), if given, runs before the port is
    announced."""
    stop_with_parent()
    server = Server(("127.0.0.1", 0), handler)
    if prepare:
        prepare(server)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
