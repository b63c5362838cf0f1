"""HTTP requests as the relay reads them, and the replies it writes.

A request is read whole before it is answered: the head up to the first empty line (at most
64 KiB), then a body of exactly Content-Length bytes (at most 64 MiB). The relay speaks
HTTP/1.0: every reply carries "Content-Length: N", never a chunked body, and the connection is
closed after it. A request that is not well formed is refused with 400: a request line other
than METHOD SP TARGET SP HTTP/d.d, a header line without a colon, a target that is not a path
("/..."), a path that decodes to a NUL, a backslash, an empty, "." or ".." component, a bad
percent escape, a Transfer-Encoding, or a missing or bad Content-Length on a POST."""

import re
import urllib.parse

MAX_HEAD = 64 * 1024
MAX_BODY = 64 * 1024 * 1024

_METHOD = re.compile(rb"[A-Z]{1,16}\Z")
_VERSION = re.compile(rb"HTTP/[0-9]\.[0-9]\Z")
_TOKEN = re.compile(rb"[!#$%&'*+.^_`|~0-9A-Za-z-]+\Z")
_ESCAPE = re.compile(rb"%(?![0-9A-Fa-f]{2})")

REASONS = {200: "OK", 206: "Partial Content", 400: "Bad Request", 401: "Unauthorized",
           403: "Forbidden", 404: "Not Found", 405: "Method Not Allowed", 409: "Conflict",
           500: "Internal Server Error", 503: "Service Unavailable", 507: "Insufficient Storage"}


class ClientGone(Exception):
    """The client closed the connection, reset it or stayed silent before its request was
    whole."""


class BadRequest(Exception):
    """A request the relay refuses with 400; the message says why."""


class Request:
    def __init__(self, raw_head, method, target, headers):
        self.raw_head, self.method, self.target, self.headers = raw_head, method, target, headers
        raw_path, _, self.raw_query = target.partition("?")
        if not raw_path.startswith("/"):
            raise BadRequest(f"the target {target!r} is not a path")
        if _ESCAPE.search(raw_path.encode("ascii")):
            raise BadRequest("a bad percent escape in the path")
        self.path = urllib.parse.unquote_to_bytes(raw_path)
        components = self.path.split(b"/")[1:]
        if b"\0" in self.path or b"\\" in self.path:
            raise BadRequest("the path holds a NUL or a backslash")
        if any(c in (b"", b".", b"..") for c in components[:-1]) or components[-1] in (b".",
                                                                                      b".."):
            raise BadRequest("the path holds an empty, '.' or '..' component")
        self.query_pairs = []
        for piece in self.raw_query.split("&") if self.raw_query else []:
            name, _, value = piece.partition("=")
            self.query_pairs.append((_unquote(name), _unquote(value)))
        self.body = b""
        # The TLS client certificate (DER) when one was sent; what the handler adds to the
        # request's log record; the plain text of a report the relay opened.
        self.peer_certificate = None
        # Whether the request came over TLS, and the address it came from (set by the server).
        self.tls = False
        self.peer_address = ""
        self.annotations = {}
        self.plain = None

    @property
    def path_text(self):
        return self.path.decode("utf-8", "surrogateescape")

    def header(self, name):
        """The value of the first header of that name (letter case ignored), or None."""
        name = name.lower()
        for header, value in self.headers:
            if header.lower() == name:
                return value
        return None

    def query(self, name):
        for key, value in self.query_pairs:
            if key == name:
                return value
        return None

    def raw_query_value(self, name):
        """The undecoded rest of the query after "name=" (for "url=", whose value is appended
        unencoded and may hold "&" pieces of its own)."""
        prefix = name + "="
        for piece_start in [0] + [i + 1 for i, c in enumerate(self.raw_query) if c == "&"]:
            if self.raw_query.startswith(prefix, piece_start):
                return self.raw_query[piece_start + len(prefix):]
        return None


def _unquote(text):
    return urllib.parse.unquote_to_bytes(text).decode("utf-8", "surrogateescape")


def _text(data):
    return data.decode("latin-1")


def read_head(receive):
    """Reads a request head with `receive()` (which returns the next bytes, b"" at the end) and
    returns (head bytes, bytes read beyond it)."""
    data = b""
    while True:
        ends = [data.find(t) + len(t) for t in (b"\r\n\r\n", b"\n\n") if t in data]
        end = min(ends) if ends else None
        if (end or len(data)) > MAX_HEAD:
            raise BadRequest(f"a request head of more than {MAX_HEAD} bytes")
        if end is not None:
            return data[:end], data[end:]
        piece = receive()
        if not piece:
            raise ClientGone("the client closed before its request head was whole"
                             if data else "the client closed without a request")
        data += piece


def parse_head(raw_head):
    lines = raw_head.replace(b"\r\n", b"\n").split(b"\n")
    while lines and lines[-1] == b"":
        lines.pop()
    if not lines:
        raise BadRequest("an empty request")
    parts = lines[0].split(b" ")
    if len(parts) != 3 or not _METHOD.match(parts[0]) or not _VERSION.match(parts[2]) or \
            not parts[1] or any(b < 0x21 or b > 0x7E for b in parts[1]):
        raise BadRequest(f"a bad request line {lines[0][:200]!r}")
    headers = []
    for line in lines[1:]:
        if line[:1] in (b" ", b"\t") and headers:
            name, value = headers[-1]
            headers[-1] = (name, value + " " + _text(line.strip(b" \t")))
            continue
        name, colon, value = line.partition(b":")
        if not colon or not _TOKEN.match(name):
            raise BadRequest(f"a bad header line {line[:200]!r}")
        headers.append((_text(name), _text(value.strip(b" \t"))))
    return Request(raw_head, _text(parts[0]), _text(parts[1]), headers)


def body_length(request):
    """The number of body bytes that follow the head."""
    if request.header("Transfer-Encoding") is not None:
        raise BadRequest("a Transfer-Encoding (the relay reads no chunked bodies)")
    values = {value for name, value in request.headers if name.lower() == "content-length"}
    if not values:
        if request.method == "POST":
            raise BadRequest("a POST without Content-Length")
        return 0
    if len(values) != 1 or not next(iter(values)).isdigit():
        raise BadRequest("a bad Content-Length")
    length = int(next(iter(values)))
    if length > MAX_BODY:
        raise BadRequest(f"a body of more than {MAX_BODY} bytes")
    return length


def read_request(receive):
    raw_head, rest = read_head(receive)
    request = parse_head(raw_head)
    length = body_length(request)
    body = rest[:length]
    while len(body) < length:
        piece = receive()
        if not piece:
            raise ClientGone(f"the client closed after {len(body)} of {length} body bytes")
        body += piece
    request.body = body
    return request


class FileBody:
    """The body of a served file: its bytes from `start` to its size when it was looked at. The
    relay sends them from the file itself; they are read into memory only when a reply must be
    shaped (a fault, a paced rate, TLS)."""

    def __init__(self, path, start, size):
        self.path, self.start, self.size = path, start, size

    @property
    def length(self):
        return self.size - self.start

    def read(self):
        """The whole file, and its bytes from `start`."""
        with open(self.path, "rb") as stream:
            whole = stream.read(self.size)
        return whole, whole[self.start:]


class Reply:
    """A reply: status, header fields (name, value) in order, header lines sent as they stand
    (the poll's queued command lines), body; or instead of the body the FileBody of a served
    file (`file`)."""

    def __init__(self, status=200, headers=(), body=b""):
        self.status, self.headers, self.body = status, list(headers), body
        self.raw_lines = []
        # (computer id, heartbeat seconds) of an answer after which the connection stays open.
        self.persistent = None
        self.file = None
        # The whole file of a reply that serves one, once it is read (the bad-range fault).
        self.whole = None

    def read_file(self):
        """Makes the served file's bytes the body."""
        if self.file is not None:
            self.whole, self.body = self.file.read()
            self.file = None

    def head(self, date, length_header=True, extra=()):
        lines = [f"HTTP/1.0 {self.status} {REASONS.get(self.status, 'Status')}", f"Date: {date}"]
        lines += [f"{name}: {value}" for name, value in self.headers] + self.raw_lines
        lines += list(extra)
        if length_header:
            length = self.file.length if self.file is not None else len(self.body)
            lines.append(f"Content-Length: {length}")
        lines.append("Connection: Keep-Alive" if self.persistent else "Connection: close")
        return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8", "surrogateescape")
