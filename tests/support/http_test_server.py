#!/usr/bin/python3
"""A small HTTP/HTTPS server for the HTTP client's tests and benchmark.

Listens on 127.0.0.1 only, on a port the system picks, and prints
"port <n>" on its first line of output. It ends when its standard input
closes (the test that started it has ended) or after 120 seconds.

Paths:
  /echo           200; the body describes the request: one "name: value"
                  line each for method, target, user-agent, pragma,
                  content-type and content-length, then "body:" and the body
  /status/<code>  that status with a short error page
  /empty          200 with no body
  /large/<n>      200 with n bytes of a repeating pattern
  /stall          200 announcing 1 MiB, sends 4 bytes, then sends nothing
  /redirect/<n>   302 to /redirect/<n-1>; /redirect/0 answers like /echo
  /small          200 "ok"

With --cert FILE --key FILE it speaks TLS.
"""
import argparse
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time

LIFETIME_SECONDS = 120
STALL_SECONDS = 60


class Handler(http.server.BaseHTTPRequestHandler):
    # HTTP/1.1 keeps connections open, so a client may reuse one.
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, a client
    # reusing the connection waits for the delayed acknowledgement each time.
    disable_nagle_algorithm = True

    def log_message(self, format, *args):
        pass

    def reply(self, code, body, content_type="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def request_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def echo(self):
        body = self.request_body()
        lines = [
            "method: " + self.command,
            "target: " + self.path,
            "user-agent: " + self.headers.get("User-Agent", ""),
            "pragma: " + self.headers.get("Pragma", ""),
            "content-type: " + self.headers.get("Content-Type", ""),
            "content-length: " + self.headers.get("Content-Length", ""),
            "body:",
        ]
        # http.server read the request line and headers as Latin-1: encoding
        # them back the same way gives the bytes that were sent.
        self.reply(200, ("\n".join(lines) + "\n").encode("latin-1") + body)

    def handle_any(self):
        parts = self.path.split("?", 1)[0].strip("/").split("/")
        name = parts[0]
        argument = parts[1] if len(parts) > 1 else ""
        if name == "echo":
            self.echo()
        elif name == "status":
            self.request_body()
            self.reply(int(argument), b"<html>error page</html>", "text/html")
        elif name == "empty":
            self.request_body()
            self.reply(200, b"")
        elif name == "small":
            self.request_body()
            self.reply(200, b"ok")
        elif name == "large":
            self.request_body()
            size = int(argument)
            pattern = b"0123456789abcdef"
            self.reply(200, (pattern * (size // len(pattern) + 1))[:size], "application/octet-stream")
        elif name == "stall":
            self.request_body()
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            self.wfile.write(b"slow")
            self.wfile.flush()
            time.sleep(STALL_SECONDS)
            self.close_connection = True
        elif name == "redirect":
            left = int(argument)
            if left <= 0:
                self.echo()
                return
            self.request_body()
            self.send_response(302)
            self.send_header("Location", "/redirect/%d" % (left - 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.reply(404, b"no such path")

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)

    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends when the test closes our input, or at the latest after the
    # lifetime, so that a crashed test leaves no server behind.
    deadline = threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0))
    deadline.daemon = True
    deadline.start()
    sys.stdin.buffer.read()
    os._exit(0)


if __name__ == "__main__":
    main()
