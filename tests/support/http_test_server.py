#!/usr/bin/python3
"""A small HTTP/HTTPS server for the HTTP client's tests and benchmark.

Listens on 127.0.0.1 only, on a port the system picks, and prints
"port <n>" on its first line of output. It ends when its standard input
closes (the test that started it has ended) or after 900 seconds.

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
  /goto/<code>/<url>  that redirect code to the URL (percent-encoded), which
                  may name another scheme or host
  /endless/<code> that status with a body that never ends (chunks, 100 a
                  second, until the client goes)
  /trickle        200 with a body of one byte a second that never ends
  /cut/<code>/<n>/<end>  that status announcing n bytes of body, of which
                  it sends only CUT_BODY; then it closes the connection
                  (<end> "closed"), resets it ("reset"), or holds it open
                  until the client goes ("held")
  /status-line/<code>  that status line alone; the headers never come, and
                  the connection is held open until the client goes
  any request in proxy form (a target starting with "http://"): 200
                  "proxied <target>", as a proxy that answered itself
  /go/hiscore     a hiscore server (with --hiscore-dir DIR --hiscore-key KEY):
                  decodes the form, checks its field names and their order,
                  deciphers the "score" and "medals" documents with the key
                  text (Blowfish-ECB, byte-count padding, Base64), parses
                  them, and appends one JSON object per request to
                  DIR/requests.jsonl: "action", "fields" (the names in
                  order), "field.<name>" (each value), "document" (the
                  deciphered text), "errors" (what was wrong). It answers
                  the oldest file of DIR/queue (removing it) with the
                  status its name gives ("0007-503.xml"; 200 without
                  one), else a plain reply for the action (a submitted
                  score qualifies). A name that goes on with a length and
                  an end ("0007-503-200-held.xml") announces that length
                  and ends as /cut does.

With --cert FILE --key FILE it speaks TLS.
"""
import argparse
import base64
import http.server
import json
import os
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree

import warnings
from cryptography.hazmat.primitives.ciphers import Cipher, modes

# Blowfish moved to the "decrepit" module in later releases of the library;
# Debian's release still has it with the others, with a deprecation warning.
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    try:
        from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
    except ImportError:
        from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish

LIFETIME_SECONDS = 900
STALL_SECONDS = 60
# What /cut sends of the body it announces: a whole hiscore reply.
CUT_BODY = b"<hiscore><message>Down for repairs</message></hiscore>"

# Field names in the order the client sends them, per action; names in
# brackets may be left out.
HISCORE_FIELDS = {
    "tables": ["lang", "ver", "action", "game"],
    "get": ["lang", "ver", "action", "game", "type", "[table]", "numScores", "[username]"],
    "submit": ["lang", "ver", "game", "action", "score"],
    "medals": ["lang", "ver", "game", "action", "medals"],
}
HISCORE_DOCUMENTS = {"submit": ("score", "score"), "medals": ("medals", "medals")}
HISCORE_DEFAULT_REPLIES = {
    "tables": '<hiscore><tables><table table="1" name="All time"/></tables></hiscore>',
    "get": "<hiscore><scores/></hiscore>",
    "submit": "<hiscore><score/></hiscore>",
    "medals": "<hiscore><medals/></hiscore>",
}


def field_order_errors(action, names):
    expected = HISCORE_FIELDS.get(action)
    if expected is None:
        return ["unknown action %r" % action]
    position = 0
    for wanted in expected:
        optional = wanted.startswith("[")
        wanted = wanted.strip("[]")
        if position < len(names) and names[position] == wanted:
            position += 1
        elif not optional:
            return ["fields %s, expected %s" % (names, expected)]
    if position != len(names):
        return ["fields %s, expected %s" % (names, expected)]
    return []


def decipher(key_text, value):
    """The plain text of a field the client enciphered in text form."""
    key_text += "=" * (-len(key_text) % 4)
    key = base64.b64decode(key_text)
    data = base64.b64decode(value + "=" * (-len(value) % 4))
    if not data or len(data) % 8 != 0:
        raise ValueError("the cipher text is not whole blocks")
    decryptor = Cipher(Blowfish(key), modes.ECB()).decryptor()
    plain = decryptor.update(data) + decryptor.finalize()
    pad = plain[-1]
    if pad < 1 or pad > 8:
        raise ValueError("bad padding %d" % pad)
    return plain[:-pad].decode("utf-8")


class HiscoreServer:
    def __init__(self, folder, key_text):
        self.folder = folder
        self.key_text = key_text
        self.lock = threading.Lock()
        os.makedirs(os.path.join(folder, "queue"), exist_ok=True)

    def next_reply(self, action, errors):
        queue = os.path.join(self.folder, "queue")
        names = sorted(os.listdir(queue))
        if names:
            path = os.path.join(queue, names[0])
            with open(path, "rb") as reply:
                body = reply.read()
            os.remove(path)
            parts = os.path.splitext(names[0])[0].split("-")
            status = int(parts[1]) if len(parts) > 1 else 200
            cut = (int(parts[2]), parts[3]) if len(parts) > 3 else None
            return status, body, cut
        if errors:
            return 200, ("<hiscore><protocolError>%s</protocolError></hiscore>" % "; ".join(errors)).encode(), None
        return 200, HISCORE_DEFAULT_REPLIES.get(action, "<hiscore/>").encode(), None

    def handle(self, body):
        text = body.decode("utf-8", errors="replace")
        pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, encoding="utf-8")
        names = [name for name, _ in pairs]
        values = dict(pairs)
        action = values.get("action", "")
        record = {"action": action, "fields": names, "errors": field_order_errors(action, names)}
        for name, value in pairs:
            record["field." + name] = value
        if action in HISCORE_DOCUMENTS:
            field, root = HISCORE_DOCUMENTS[action]
            try:
                document = decipher(self.key_text, values.get(field, ""))
                record["document"] = document
                parsed = ElementTree.fromstring(document.encode("utf-8"))
                if parsed.tag != root:
                    record["errors"].append("document root %s, expected %s" % (parsed.tag, root))
            except Exception as error:  # the record says what went wrong
                record["errors"].append("document: %s" % error)
        with self.lock:
            with open(os.path.join(self.folder, "requests.jsonl"), "a", encoding="utf-8") as log:
                log.write(json.dumps(record, ensure_ascii=False) + "\n")
            return self.next_reply(action, record["errors"])


class Handler(http.server.BaseHTTPRequestHandler):
    hiscore = None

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
        try:
            self.wfile.write(body)
        except OSError:  # the client stopped reading: its test's business
            self.close_connection = True

    def cut_reply(self, code, body, announced, end):
        """Announces more body than it sends; then closes, resets, or holds
        the connection until the client goes."""
        self.send_response(code)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(announced))
        self.end_headers()
        self.close_connection = True
        try:
            self.wfile.write(body)
            self.wfile.flush()
            if end == "held":
                self.hold_until_the_client_goes()
            elif end == "reset":
                # Closing with a zero linger time sends a reset, not an end.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
        except OSError:
            pass

    def hold_until_the_client_goes(self):
        # The client sends nothing more: the read ends when it goes.
        while self.connection.recv(1024):
            pass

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

    def endless(self, code, pause):
        """Sends chunks for ever; ends when the client goes."""
        self.request_body()
        self.send_response(code)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"1\r\nx\r\n")
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            self.close_connection = True

    def handle_any(self):
        if self.path.startswith("http://"):
            self.request_body()
            self.reply(200, ("proxied " + self.path).encode("latin-1"))
            return
        parts = self.path.split("?", 1)[0].strip("/").split("/")
        name = parts[0]
        argument = parts[1] if len(parts) > 1 else ""
        if name == "goto":
            self.request_body()
            self.send_response(int(argument))
            self.send_header("Location", urllib.parse.unquote(parts[2] if len(parts) > 2 else ""))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif name == "endless":
            self.endless(int(argument), 0.01)
        elif name == "trickle":
            self.endless(200, 1.0)
        elif name == "echo":
            self.echo()
        elif name == "status-line":
            self.request_body()
            self.close_connection = True
            try:
                self.wfile.write(b"HTTP/1.1 %d Refused\r\nContent-Type: text/xml\r\n" % int(argument))
                self.wfile.flush()
                self.hold_until_the_client_goes()
            except OSError:
                pass
        elif name == "cut":
            self.request_body()
            self.cut_reply(int(argument), CUT_BODY, int(parts[2]), parts[3])
        elif self.path.split("?", 1)[0] == "/go/hiscore" and self.hiscore is not None:
            status, body, cut = self.hiscore.handle(self.request_body())
            if cut is None:
                self.reply(status, body, "text/xml")
            else:
                self.cut_reply(status, body, *cut)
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

    def handle_error(self, request, client_address):
        # A client that stops reading a reply and goes is what several tests
        # make on purpose.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--hiscore-dir")
    parser.add_argument("--hiscore-key", default="")
    options = parser.parse_args()
    if options.hiscore_dir:
        Handler.hiscore = HiscoreServer(options.hiscore_dir, options.hiscore_key)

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
