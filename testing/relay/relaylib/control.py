"""The relay's control port: one command a line, one reply each (wire.py gives the form).

  ping                                          ok
  set KEY=VALUE ...                             change answer settings (state.DEFAULTS)
  get                                           ok and every setting
  queue line=TEXT [where=both|head|body]        a command line for the next FetchCommands
  query id=N file=F                             serve the fast-query document F for id N
  notify type=N [kind=ZEL10|ZEL11|ZEL13] [arg=N] [arg2=N] [text=T] [data=D] [seq=N] [port=P]
                                                a datagram to 127.0.0.1:P (default: the
                                                agent-udp-port setting); ok seq=N length=L
    [via=udp|persistent]                        via=persistent: written on every open
                                                persistent connection instead (persistent.py);
                                                ok seq=N length=L connections=N
  fault match=M kind=K [count=N|always] [status=N] [ms=N] [bytes=N]   ok id=N (faults.py)
  faults                                        ok count=N, then one record per armed fault
  clear-faults                                  disarms every fault
  site-version site=TAG version=V               the version the site's directory answers
  requests [from=N]                             ok count=N, then one record per logged request
  errors                                        ok count=N, then one record per relay error
  reports                                       ok count=N, then for each report post a record
                                                kind=report and one kind=section record per
                                                section (reports.py)
  upload-path folder=F name=N                   ok path=... (where an upload is kept)
  metadata provider=aws|azure|google document=D   a cloud metadata document (metadata.py)
  metadata token=T                              the AWS metadata token
  stop                                          ok; the relay stops

Request records carry number, event, peer, tls, method, target, path, request_type, raw_head,
headers (the request's header lines "name: value" each ended by CR LF, as sent), status,
reply_head, fault, error, body_sha256, body_file, body_length, relay_error, tls_client_subject
(the subject of a TLS client certificate), and for reports encrypted, signed, signature
("verified" or "refused"), report_error, plain_file and plain_sha256; absent values are empty."""

import socket
import threading

from . import faults, notify, reports, state, wire

RECORD_KEYS = ("number", "event", "peer", "tls", "method", "target", "path", "request_type",
               "raw_head", "headers", "status", "reply_head", "fault", "error", "body_sha256",
               "body_file", "body_length", "relay_error", "tls_client_subject", "encrypted",
               "signed", "signature", "report_error", "plain_file", "plain_sha256",
               "paced_rate")
MAX_LINE = 1 << 20


def _latin1(text):
    return text.encode("latin-1") if isinstance(text, str) else text


def request_record(record):
    """The control form of a log record: wire texts as their bytes."""
    pairs = {}
    for key in RECORD_KEYS:
        value = record.get(key)
        if key == "headers" and value is not None:
            value = "".join(f"{name}: {text}\r\n" for name, text in value)
        if key in ("raw_head", "headers", "path", "target", "reply_head") and value is not None:
            value = _latin1(value)
        pairs[key] = value
    return wire.record(pairs)


class ControlServer:
    def __init__(self, relay, listener):
        self.relay, self.listener = relay, listener
        # 0 for a Unix socket (the state file names its path instead).
        self.port = listener.getsockname()[1] if listener.family == socket.AF_INET else 0
        self._stop_after_reply = threading.Event()

    def serve(self):
        while not self.relay.stopping.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                if self.relay.stopping.is_set():
                    return
                continue
            threading.Thread(target=self._converse, args=(connection,), daemon=True).start()

    def _converse(self, connection):
        with connection, connection.makefile("rwb") as stream:
            for line in iter(lambda: stream.readline(MAX_LINE), b""):
                try:
                    text = line.decode("ascii").strip()
                    lines = self.execute(text) if text else None
                except (UnicodeDecodeError, wire.WireError) as error:
                    lines = ["error " + wire.record({"message": str(error)})]
                if lines is None:
                    continue
                stream.write(("\n".join(lines) + "\n").encode("ascii"))
                stream.flush()
                if self._stop_after_reply.is_set():
                    self.relay.stopping.set()

    def execute(self, line):
        """The reply lines to one command line."""
        name, pairs = wire.parse_command(line)
        command = getattr(self, "command_" + name.replace("-", "_"), None)
        if command is None:
            return ["error " + wire.record({"message": f"unknown command {name!r}"})]
        try:
            result, records = command(pairs)
        except (state.StateError, faults.FaultError, notify.NotifyError, OSError) as error:
            return ["error " + wire.record({"message": str(error)})]
        return [("ok " + wire.record(result)).rstrip()] + records

    @staticmethod
    def _required(pairs, *names):
        for key in names:
            if key not in pairs:
                raise state.StateError(f"{key}= is missing")

    def command_ping(self, pairs):
        return {}, []

    def command_set(self, pairs):
        self.relay.settings.update(pairs)
        return {}, []

    def command_get(self, pairs):
        return {key: self.relay.settings[key] for key in state.DEFAULTS}, []

    def command_queue(self, pairs):
        self._required(pairs, "line")
        self.relay.queue.add(pairs["line"], pairs.get("where", "both"))
        return {}, []

    def command_query(self, pairs):
        self._required(pairs, "id", "file")
        self.relay.queries.serve(pairs["id"], pairs["file"])
        return {}, []

    def command_notify(self, pairs):
        self._required(pairs, "type")
        via = pairs.get("via", "udp")
        if via == "persistent":
            sequence, message = self.relay.notifier.make(pairs)
            taken = self.relay.persistent.send(message)
            return {"seq": sequence, "length": len(message), "connections": taken}, []
        if via != "udp":
            raise notify.NotifyError(f"via={via!r} is neither udp nor persistent")
        sequence, message = self.relay.notifier.send(
            pairs, int(self.relay.settings["agent-udp-port"] or 0))
        return {"seq": sequence, "length": len(message)}, []

    def command_fault(self, pairs):
        self._required(pairs, "match", "kind")
        number = self.relay.faults.arm(pairs["match"], pairs["kind"], pairs.get("count", "1"),
                                       pairs.get("status", "500"), pairs.get("ms", "0"),
                                       pairs.get("bytes"))
        return {"id": number}, []

    def command_faults(self, pairs):
        armed = self.relay.faults.armed()
        return {"count": len(armed)}, [wire.record(fault) for fault in armed]

    def command_clear_faults(self, pairs):
        self.relay.faults.clear()
        return {}, []

    def command_site_version(self, pairs):
        self._required(pairs, "site", "version")
        if not pairs["version"].isdigit():
            raise state.StateError(f"version={pairs['version']!r} is not a number")
        self.relay.set_version(pairs["site"], pairs["version"])
        return {}, []

    def command_requests(self, pairs):
        first = pairs.get("from", "1")
        if not first.isdigit():
            raise state.StateError(f"from={first!r} is not a number")
        records = [r for r in self.relay.log.records() if r["number"] >= int(first)]
        return {"count": len(records)}, [request_record(r) for r in records]

    def command_errors(self, pairs):
        errors = self.relay.log.errors()
        return {"count": len(errors)}, [wire.record({"message": e}) for e in errors]

    def command_reports(self, pairs):
        lines = reports.records(self.relay.log.records())
        return {"count": len(lines)}, lines

    def command_upload_path(self, pairs):
        self._required(pairs, "folder", "name")
        return {"path": self.relay.uploads.path(pairs["folder"], pairs["name"])}, []

    def command_metadata(self, pairs):
        self.relay.metadata.configure(pairs)
        return {}, []

    def command_stop(self, pairs):
        # The relay stops once the reply is written (see _converse): its main thread ends the
        # process as soon as it sees the stop, which would cut a later reply off.
        self._stop_after_reply.set()
        return {}, []


def client(port, line, timeout=30.0):
    """Sends one command line to the control port (a port number on 127.0.0.1, or the path of a
    Unix socket) and returns the reply lines."""
    if isinstance(port, str):
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.settimeout(timeout)
        try:
            connection.connect(port)
        except OSError:
            connection.close()
            raise
    else:
        connection = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    with connection:
        connection.sendall(line.encode("ascii") + b"\n")
        stream = connection.makefile("rb")
        first = stream.readline().decode("ascii").rstrip("\n")
        lines = [first]
        count = wire.parse_record(first.partition(" ")[2]).get("count") if first.startswith(
            "ok") else None
        for _ in range(int(count or 0)):
            lines.append(stream.readline().decode("ascii").rstrip("\n"))
        return lines
