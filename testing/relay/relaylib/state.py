"""What a running relay keeps: its answer settings, the poll commands waiting for the agent, the
uploads it holds and the request log. Every piece is shared by the connection threads and the
control port and guarded by its own lock."""

import bisect
import hashlib
import json
import os
import re
import threading
import time

_UPLOAD_NAME = re.compile(r"[A-Za-z0-9._-]{1,255}\Z")

# How long a read of the request log waits for replies whose last bytes are going out.
FINISHING_WAIT = 2.0

# Answer settings and their defaults; `set key=value` changes them.
DEFAULTS = {
    "computer-id": "",          # the computer id given at registration; empty: the manifest's
    "computer-ids": "one",      # one: every agent gets computer-id; each: every registering
                                # address its own, from computer-id up in the order they come
    "computerid-value": "",     # when set, sent as the computer-id header value as it stands
    "agent-udp-port": "52311",  # the port in the computer-id value, and the notification port
    "report-part": "",          # appended to the computer-id value after a comma ("1,17")
    "version": "8.5.594.0",     # x-tarnel-clientregister-version
    "relay-version": "",        # x-tarnel-localrelay-version; empty: the same as version
    "status": "",               # x-tarnel-clientregister-status (left out when empty)
    "marker": "",               # text of the registration reply body ("Error: ...")
    "skew": "0",                # seconds added to the Date header of every reply
    "server": "1;main",         # x-tarnel-server
    "authenticating": "false",  # x-tarnel-authenticating
    "forcerefresh": "",         # x-zel-command-forcerefresh of the registration reply
    "persistent": "",           # x-zel-persistent-connection of the registration reply
    "persistent-heartbeat": "30",  # seconds between heartbeats on a persistent connection, and
                                   # its x-tarnel-persistent-hb-frequency; 0: no heartbeats
    "relay-chain": "",          # x-tarnel-ridezevi-relay-chain of the registration reply
    "adapter-info": "",         # x-zel-wakeonlan-adapterinfo of the registration reply
    "relay-id": "1",            # x-tarnel-ridezevi-getcomputerid-result
    "descendant": "false",      # x-tarnel-ridezevi-isdescendant-result
    "version-status": "1",      # x-tarnel-ridezevi-status of a "Version" request
    "chain-status": "1",        # x-tarnel-ridezevi-status of relay-chain-version
    "poll-status": "1",         # x-tarnel-ridezevi-status of "FetchCommands"
    "report-status": "1",       # x-tarnel-ridezevi-status of a report post (left out when empty)
    "upload-rate": "0",         # the rate in x-zel-upload-result
    "upload-limit": "0",        # the chunk limit in x-zel-upload-result
    "announce": "fullsite,diff,local",  # what a mirror directory reply announces (any of the
                                        # three, comma-separated; empty: none)
    "fullsite-size": "",        # the announced full archive size; empty: the archive's own
    "server-date": "",          # x-tarnel-directory-server-date as it stands; empty: now
    "downloads-available": "true",  # "false": tnmirror/downloads/ID/0 answers an empty body
    "download-request-missing": "NotAvailable",  # the state of a file the relay does not hold
                                                 # in a download request's answer
    "download-request-body": "",  # the answer body of a download request, ";" between lines
                                  # (empty: answered from the deployment's files)
    "certificate-status": "1",  # x-tarnel-ridezevi-status of a key exchange or update (left out
                                # when empty; other than 1: the message instead of certificates)
    "certificate-message": "Error: the certificate is refused",  # that answer's body
    "certificate-answer": "both",  # both, one (the client certificate only) or other-id (a
                                   # certificate for the next computer id)
    "client-start-days": "1",   # days before now that issued client certificates begin
    "client-validity-days": "398",  # how many days they last
    "client-version": "",       # their version extension's value (none when empty)
    "manual-password": "",      # the password of the manual forms (user "agent"); empty: none
    "query-status": "1",        # x-tarnel-ridezevi-status of a fast query's content (left out
                                # when empty)
}
ANNOUNCED = ("fullsite", "diff", "local")
NUMBERS = {"computer-id", "agent-udp-port", "upload-rate", "upload-limit", "fullsite-size",
           "client-start-days", "client-validity-days", "persistent-heartbeat"}
ANSWERS = ("both", "one", "other-id")


class StateError(Exception):
    """A control request that cannot be carried out."""


class Settings:
    def __init__(self, initial=None):
        self._lock = threading.Lock()
        self._values = dict(DEFAULTS)
        self.update(initial or {})

    def update(self, pairs):
        for key, value in pairs.items():
            if key not in DEFAULTS:
                raise StateError(f"unknown setting {key!r}")
            if key in NUMBERS and value and not value.isdigit():
                raise StateError(f"{key}={value!r} is not a number")
            if key == "skew" and not value.lstrip("-").isdigit():
                raise StateError(f"skew={value!r} is not a number of seconds")
            if key == "client-version" and value and not value.lstrip("-").isdigit():
                raise StateError(f"client-version={value!r} is not a number")
            if key == "computer-ids" and value not in ("one", "each"):
                raise StateError(f"computer-ids={value!r} is not one or each")
            if key == "certificate-answer" and value not in ANSWERS:
                raise StateError(f"certificate-answer={value!r} is not one of {', '.join(ANSWERS)}")
            if key == "announce" and any(p not in ANNOUNCED for p in value.split(",") if p):
                raise StateError(f"announce={value!r} names other than {', '.join(ANNOUNCED)}")
            if "\r" in value or "\n" in value:
                raise StateError(f"{key} holds a line break")
        with self._lock:
            self._values.update(pairs)

    def __getitem__(self, key):
        with self._lock:
            return self._values[key]


class ComputerIds:
    """The computer ids given by address when every agent gets its own: the first address to ask
    gets the first id, the next one the id after it; an address keeps its id."""

    def __init__(self):
        self._lock = threading.Lock()
        self._ids = {}

    def of(self, address, first):
        with self._lock:
            return self._ids.setdefault(address, first + len(self._ids))


class Queries:
    """The fast-query documents the relay serves, by query id: the file named for each is read
    afresh for every request."""

    def __init__(self):
        self._lock = threading.Lock()
        self._files = {}

    def serve(self, query_id, path):
        if not query_id.isdigit() or int(query_id) > 2**32 - 1:
            raise StateError(f"id={query_id!r} is not a query id")
        if not os.path.isfile(path):
            raise StateError(f"file={path!r} is not a file")
        with self._lock:
            self._files[int(query_id)] = os.path.abspath(path)

    def file(self, query_id):
        with self._lock:
            return self._files.get(query_id)


class CommandQueue:
    """Poll command lines for the next FetchCommands reply, each sent once: in the reply's head,
    its body, or both."""

    PLACES = ("both", "head", "body")

    def __init__(self):
        self._lock = threading.Lock()
        self._lines = []

    def add(self, line, where):
        if where not in self.PLACES:
            raise StateError(f"where={where!r} is not one of {', '.join(self.PLACES)}")
        if not line or "\r" in line or "\n" in line:
            raise StateError("a command line must be one non-empty line")
        if where != "body" and ":" not in line:
            raise StateError("a command line sent in the head must be a header (name: value)")
        with self._lock:
            self._lines.append((line, where))

    def take(self):
        """The queued (line, where) pairs, which leave the queue."""
        with self._lock:
            lines, self._lines = self._lines, []
            return lines


class Uploads:
    """The files agents upload in ranges: what the relay holds of each (folder, name)."""

    def __init__(self, folder):
        self.folder = folder
        self._lock = threading.Lock()
        self._held = {}

    @staticmethod
    def check_name(part):
        """Refuses a folder or file name that is not one plain component."""
        if not _UPLOAD_NAME.match(part) or part in (".", ".."):
            raise StateError(f"{part!r} is not an upload folder or file name")

    def path(self, algorithm, name):
        self.check_name(algorithm)
        self.check_name(name)
        return os.path.join(self.folder, algorithm, name)

    def receive(self, algorithm, name, start, end, size, data):
        """Takes bytes start..end of a file of `size` bytes and returns how many bytes of it
        the relay holds afterwards. Bytes that do not continue what is held are not kept; the
        answer tells the agent where to go on."""
        with self._lock:
            key = (algorithm, name)
            held_size, held = self._held.get(key, (size, 0))
            if held_size != size:
                held = 0
            path = self.path(algorithm, name)
            if start == held and len(data) == end - start + 1:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "r+b" if held else "wb") as stream:
                    stream.seek(held)
                    stream.write(data)
                    stream.truncate()
                held += len(data)
            self._held[key] = (size, held)
            return held


class Log:
    """The request log: one JSON line per request or connection event in the log file, each
    non-empty request body copied to the bodies folder, and the records kept for the control
    port. Texts taken from the wire are written with each byte as the character of that code
    (ISO 8859-1), so that the log holds them byte for byte."""

    def __init__(self, path):
        self.path = path
        self.bodies = path + ".bodies"
        os.makedirs(self.bodies, exist_ok=True)
        self._lock = threading.Lock()
        self._added = threading.Condition(self._lock)
        self._finishing = 0
        self._records = []
        self._numbered = 0
        self._errors = []
        self._stream = open(path, "a", encoding="utf-8")

    def finishing(self):
        """Counts a reply whose last bytes are about to go out. Its record is added only after
        they are out, and a client that reads a reply to its length does not wait for that:
        until the record is added (`add` with finished=True), the records are not read."""
        with self._lock:
            self._finishing += 1

    def reserve(self):
        """The record number of a request just read. Requests are numbered and listed in the
        order they were read, not in the order their replies end: a client that sends a request
        only once the last reply has reached it finds its requests in the order it sent them,
        even when the relay's thread for the earlier one logs it late."""
        with self._lock:
            self._numbered += 1
            return self._numbered

    def add(self, record, body=b"", plain=None, finished=False, number=None):
        """Logs the record, under the number reserved for its request or a new one, with a copy
        of the body and, for a report the relay opened, of its plain text."""
        with self._lock:
            if finished:
                self._finishing -= 1
                self._added.notify_all()
            if number is None:
                self._numbered += 1
                number = self._numbered
            record = dict(record, number=number, time=round(time.time(), 3))
            if body and not self._stream.closed:
                copy = os.path.join(self.bodies, f"{record['number']}.body")
                with open(copy, "wb") as stream:
                    stream.write(body)
                record.update(body_sha256=hashlib.sha256(body).hexdigest(), body_file=copy,
                              body_length=len(body))
            if plain is not None and not self._stream.closed:
                copy = os.path.join(self.bodies, f"{record['number']}.plain")
                with open(copy, "wb") as stream:
                    stream.write(plain)
                record.update(plain_sha256=hashlib.sha256(plain).hexdigest(), plain_file=copy)
            if record.get("relay_error"):
                self._errors.append(record["relay_error"])
            bisect.insort(self._records, record, key=lambda r: r["number"])
            if not self._stream.closed:  # not a connection that ended as the relay stopped
                self._stream.write(json.dumps(record, ensure_ascii=False, sort_keys=True) + "\n")
                self._stream.flush()
            return record["number"]

    def records(self):
        with self._lock:
            self._added.wait_for(lambda: self._finishing == 0, timeout=FINISHING_WAIT)
            return list(self._records)

    def errors(self):
        with self._lock:
            return list(self._errors)

    def close(self):
        with self._lock:
            self._stream.close()
