#!/usr/bin/python3
"""Serves the web build's site as a static host would (tools/web-serve; the browser tests).

A file written compressed beside itself (NAME.br, NAME.gz, by tools/web-site) is sent so when the
browser takes that encoding; a name carrying a hash of its bytes (page.0123456789ab.js) may be
kept by the browser for a year, unasked; the page and its service worker, whose names stay, are
asked about each time (ETag, 304 Not Modified). Counts the bytes it sends, for the figures.

    web_server.py --dir build/web/site [--port 8080] [--bind 127.0.0.1]
"""
import argparse
import functools
import hashlib
import http.server
import os
import re
import threading

HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".data": "application/octet-stream",
    ".pack": "application/octet-stream",
    ".pics": "application/octet-stream",
}
# Tried in this order when the browser takes them.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Counter:
    """Bytes sent (headers and bodies) and the requests, by path; safe across threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.bytes = 0
            self.requests = []

    def add(self, path, status, size):
        with self.lock:
            self.bytes += size
            self.requests.append((path, status, size))

    def snapshot(self):
        with self.lock:
            return self.bytes, list(self.requests)


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """The site folder; `extra` maps a path prefix to another folder (the tests' helper pages)."""

    extra = {}
    counter = None
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, directory=None, **kwargs):
        super().__init__(*args, directory=directory, **kwargs)

    def log_message(self, *args):
        pass

    def local(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        for prefix, folder in self.extra.items():
            if path.startswith(prefix):
                return os.path.join(folder, os.path.basename(path)), path
        if path.endswith("/"):
            path += "index.html"
        name = os.path.normpath(path.lstrip("/"))
        if name.startswith("..") or os.path.isabs(name):
            return None, path
        return os.path.join(self.directory, name), path

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        file, path = self.local()
        if file is None or not os.path.isfile(file):
            return self.finish_with(404, path, b"not found\n", {"Content-Type": "text/plain"}, body)
        ext = os.path.splitext(file)[1]
        headers = {"Content-Type": TYPES.get(ext, "application/octet-stream"), "Vary": "Accept-Encoding"}
        sent = file
        taken = {e.strip().split(";")[0] for e in self.headers.get("Accept-Encoding", "").split(",")}
        for encoding, suffix in ENCODINGS:
            if encoding in taken and os.path.isfile(file + suffix):
                sent = file + suffix
                headers["Content-Encoding"] = encoding
                break
        with open(sent, "rb") as f:
            data = f.read()
        etag = '"%s"' % hashlib.sha256(data).hexdigest()[:20]
        headers["ETag"] = etag
        if HASHED.search(os.path.basename(file)):
            headers["Cache-Control"] = "public, max-age=31536000, immutable"
        else:
            headers["Cache-Control"] = "no-cache"
        if self.headers.get("If-None-Match") == etag:
            return self.finish_with(304, path, b"", headers, False)
        self.finish_with(200, path, data, headers, body)

    def finish_with(self, status, path, data, headers, body):
        self.send_response(status)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        head = sum(len(line) for line in self._headers_buffer) + 2
        self.end_headers()
        if body and data:
            self.wfile.write(data)
        if self.counter is not None:
            self.counter.add(path, status, head + (len(data) if body else 0))


def serve(directory, port=0, bind="127.0.0.1", extra=None, counter=None):
    """A server in a thread of its own; returns it and its address."""
    handler = type("Handler", (SiteHandler,), {"extra": dict(extra or {}), "counter": counter})
    server = http.server.ThreadingHTTPServer((bind, port), functools.partial(handler, directory=directory))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://%s:%d/" % (bind, server.server_address[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=os.path.abspath(args.dir))
    server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    print("serving %s at http://%s:%d/" % (args.dir, args.bind, args.port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
