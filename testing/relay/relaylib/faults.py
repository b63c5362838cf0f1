"""Faults a test arms on the relay, each for the next n matching requests or for all of them.

A fault matches "*" (any request), "RequestType=NAME" (the query's request type) or a path
(decoded, letter case ignored). Kinds, as a raw client sees them:

  status       the reply has the status given (status=, default 500) and a short text body
  truncate     the head announces the whole body, half of it is sent, the connection closes
  delay-head   the reply is sent after ms= milliseconds
  trickle      the body is sent in pieces of bytes= (default 1) bytes, ms= apart
  reset-accept the connection is reset (SO_LINGER 0) as soon as it is accepted, before any
               byte is read; a connection has no path yet, so the fault takes every connection
  reset-head   the reply's head is sent, then the connection is reset
  reset-body   the head and half the body are sent, then the connection is reset
  silence      the request is read and nothing is sent until the client gives up, or for at most
               ms= milliseconds (default 60 s); then the connection closes unanswered
  bad-length   the head carries "Content-Length:1234" instead of the body's length
  chunked      the body is sent with "Transfer-Encoding: chunked" and no Content-Length
  big-body     the body is padded with blanks to bytes= bytes (default 1 MiB, 1048576)
  over-long-body  bytes= blanks (default 1 MiB) follow the body, and the head carries no
               Content-Length: the connection's close ends the body
  lying-length the head announces the body's length, and bytes= blanks (default 1 MiB) follow
               the body all the same
  tamper       one byte in the middle of the body is changed; the length stays
  bad-range    a served file is answered 206 from byte 0 whatever range was asked
  persistent-close  no request takes it: each use closes the open persistent connections, or
               the next one to open (persistent.py)"""

import threading

from . import deployment

KINDS = ("status", "truncate", "delay-head", "trickle", "reset-accept", "reset-head",
         "reset-body", "silence", "bad-length", "chunked", "big-body", "over-long-body",
         "lying-length", "tamper", "bad-range", "persistent-close")


class FaultError(Exception):
    """A fault that cannot be armed."""


class Fault:
    def __init__(self, number, match, kind, count, status, ms, size):
        self.number, self.match, self.kind = number, match, kind
        self.remaining, self.status, self.ms, self.bytes = count, status, ms, size

    def matches(self, request):
        if self.match == "*":
            return True
        if self.match.startswith("RequestType="):
            return request.query("RequestType") == self.match[len("RequestType="):]
        return deployment.key(self.match.encode("utf-8")) == deployment.key(request.path)

    def describe(self):
        return {"id": self.number, "match": self.match, "kind": self.kind,
                "remaining": "always" if self.remaining is None else self.remaining}


class Faults:
    def __init__(self):
        self._lock = threading.Lock()
        self._armed = []
        self._next = 1

    def arm(self, match, kind, count="1", status="500", ms="0", size=None):
        if kind not in KINDS:
            raise FaultError(f"unknown fault kind {kind!r} (one of {', '.join(KINDS)})")
        if not match:
            raise FaultError("a fault needs match=* or match=RequestType=NAME or match=PATH")
        if count != "always" and (not count.isdigit() or int(count) < 1):
            raise FaultError(f"count={count!r} is neither a positive number nor always")
        for name, value in (("status", status), ("ms", ms)) + ((("bytes", size),) if size else ()):
            if not value.isdigit():
                raise FaultError(f"{name}={value!r} is not a number")
        if not 100 <= int(status) <= 999:
            raise FaultError(f"status={status} is not an HTTP status")
        default_size = 1 if kind == "trickle" else 1048576
        with self._lock:
            fault = Fault(self._next, match, kind, None if count == "always" else int(count),
                          int(status), int(ms), int(size) if size else default_size)
            self._next += 1
            self._armed.append(fault)
            return fault.number

    def _take(self, request):
        """The first armed fault for `request`, or for a connection just accepted when None;
        it counts as used."""
        with self._lock:
            for fault in self._armed:
                if fault.kind == "persistent-close":
                    continue
                if (fault.kind == "reset-accept") != (request is None):
                    continue
                if request is not None and not fault.matches(request):
                    continue
                if fault.remaining is not None:
                    fault.remaining -= 1
                    if fault.remaining == 0:
                        self._armed.remove(fault)
                return fault
        return None

    def at_accept(self):
        """The reset-accept fault that takes the connection just accepted, or None."""
        return self._take(None)

    def for_request(self, request):
        """The first armed fault that matches the request, or None."""
        return self._take(request)

    def take_persistent_close(self):
        """Whether a persistent-close fault is armed; it counts as used."""
        with self._lock:
            for fault in self._armed:
                if fault.kind != "persistent-close":
                    continue
                if fault.remaining is not None:
                    fault.remaining -= 1
                    if fault.remaining == 0:
                        self._armed.remove(fault)
                return True
        return False

    def clear(self):
        with self._lock:
            self._armed.clear()

    def armed(self):
        with self._lock:
            return [fault.describe() for fault in self._armed]
