"""The relay: its HTTP(S) listener, one thread per connection, bound to 127.0.0.1 or the address
given, and its control port, on 127.0.0.1 or a Unix socket.

TLS modes: "auto" peeks at the first byte of a connection and starts TLS when it is 0x16 (a TLS
handshake record), so HTTPS and plain HTTP share the port; "off" closes a connection that opens
with a TLS handshake without answering (a client then sees a failed handshake and may retry in
clear text); "only" closes a connection that does not. The TLS certificate chain and key are the
deployment's (relay/tls-chain.pem and relay/tls.key).

Every connection ends in one log record. Bad input (a malformed request, a 100 KB head, a client
gone mid-request) is answered with 400 or a close and logged; an exception of the relay's own
code is logged as a relay error, answered with 500, and counted: tests fail on it."""

import os
import socket
import ssl
import struct
import threading
import time
import traceback

from . import (control, deployment, faults, handlers, http, metadata, notify, persistent, state,
               wire)

READ_TIMEOUT = 15.0
SILENCE_LIMIT = 60.0
STOP_WAIT = 5.0  # how long a stop waits for the accept and control threads, together
MODES = ("auto", "off", "only")


def _reset(connection):
    """Closes the connection with a reset (SO_LINGER 0)."""
    try:
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    connection.close()


def _refuse(connection):
    """Closes a connection without answering; what the client has sent is read first, so that
    the close is an orderly end rather than a reset."""
    try:
        connection.settimeout(0.2)
        connection.recv(65536)
        connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    connection.close()


def _finish(connection):
    """Ends a connection after the reply: the write side is shut, what the client still sends
    is read and dropped for a moment (so that closing does not reset the reply away), then the
    connection is closed."""
    try:
        if isinstance(connection, ssl.SSLSocket):
            connection.settimeout(0.5)
            connection = connection.unwrap()
        connection.shutdown(socket.SHUT_WR)
        connection.settimeout(1.0)
        drained = 0
        while drained < 1 << 20:
            piece = connection.recv(65536)
            if not piece:
                break
            drained += len(piece)
    except (OSError, ValueError):
        pass
    connection.close()


# Faults whose body runs on past its end: with no length in the head, or with the length of the
# body before it ran on.
RUNS_ON = ("over-long-body", "lying-length")


def _chunked(body):
    return (f"{len(body):x}\r\n".encode("ascii") + body + b"\r\n" if body else b"") + b"0\r\n\r\n"


class Relay:
    def __init__(self, deployment_folder, log_path, port=0, control_port=0, tls="auto",
                 settings=None, address="127.0.0.1", control_socket=None):
        if tls not in MODES:
            raise ValueError(f"the TLS mode must be one of {', '.join(MODES)}")
        self.tls_mode = tls
        self.deployment = deployment.Deployment(deployment_folder)
        self.settings = state.Settings(settings)
        self.queue = state.CommandQueue()
        self.queries = state.Queries()
        self.faults = faults.Faults()
        self.notifier = notify.Notifier()
        self.persistent = persistent.Connections(self)
        self.log = state.Log(log_path)
        self.uploads = state.Uploads(log_path + ".uploads")
        self.metadata = metadata.Metadata()
        self.computer_ids = state.ComputerIds()
        self.handlers = handlers.Handlers(self)
        self.stopping = threading.Event()
        self._versions = {}
        self._versions_lock = threading.Lock()
        self._tls = (None, None)
        self._threads = []
        self.address = address
        self.listener = self._listen(address, port)
        self.port = self.listener.getsockname()[1]
        # The control port stays on the loopback address; a Unix socket instead reaches it from
        # outside the relay's network namespace.
        self.control_socket = control_socket
        self.control = control.ControlServer(
            self, self._listen_unix(control_socket) if control_socket else
            self._listen("127.0.0.1", control_port))
        self.control_port = self.control.port

    @staticmethod
    def _listen(address, port):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((address, port))
        listener.listen(64)
        return listener

    @staticmethod
    def _listen_unix(path):
        """A control socket only its owner may reach; a file already at the path is an error."""
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        mask = os.umask(0o077)
        try:
            listener.bind(path)
        except OSError:
            listener.close()
            raise
        finally:
            os.umask(mask)
        listener.listen(64)
        return listener

    def start(self):
        for target in (self._accept_loop, self.control.serve):
            thread = threading.Thread(target=target, daemon=True)
            thread.start()
            self._threads.append(thread)

    def stop(self):
        self.stopping.set()
        for listener in (self.listener, self.control.listener):
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()
        deadline = time.monotonic() + STOP_WAIT
        for thread in self._threads:
            thread.join(max(0.0, deadline - time.monotonic()))
        if self.control_socket:
            try:
                os.unlink(self.control_socket)
            except OSError:
                pass
        self.log.close()

    def current_version(self, tag, site):
        with self._versions_lock:
            return self._versions.get(tag, site["current"])

    def set_version(self, tag, version):
        snapshot = self.deployment.snapshot()
        if snapshot is None or tag not in snapshot.sites:
            raise state.StateError(f"the deployment has no site {tag!r}")
        if str(version) not in snapshot.sites[tag]["versions"]:
            raise state.StateError(f"the site {tag} has no version {version}")
        with self._versions_lock:
            self._versions[tag] = int(version)

    def _accept_loop(self):
        while not self.stopping.is_set():
            try:
                connection, peer = self.listener.accept()
            except OSError:
                if self.stopping.is_set():
                    return
                continue
            threading.Thread(target=self._serve, args=(connection, peer), daemon=True).start()

    def _tls_context(self):
        snapshot = self.deployment.snapshot()
        if snapshot is None:
            raise ssl.SSLError("no deployment, so no TLS certificate yet")
        if self._tls[0] is not snapshot:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(snapshot.relative(snapshot.manifest["tls"]["chain"]),
                                    snapshot.relative(snapshot.manifest["tls"]["key"]))
            client_ca = snapshot.manifest.get("client_ca")
            if client_ca:
                # A client certificate is asked for and checked when one is sent; the handlers
                # decide which requests need one.
                context.load_verify_locations(snapshot.relative(client_ca["trust"]))
                context.verify_mode = ssl.CERT_OPTIONAL
            self._tls = (snapshot, context)
        return self._tls[1]

    def _serve(self, connection, peer):
        """Serves one connection. Its log record is written before the connection ends, so a
        client that has seen the end finds the record in the log."""
        record = {"event": "request", "peer": f"{peer[0]}:{peer[1]}", "tls": False}
        ending = connection.close
        try:
            ending = self._converse(connection, record)
        except http.ClientGone as gone:
            record.update(event="client-gone", error=str(gone))
        except (ConnectionError, socket.timeout, ssl.SSLError) as error:
            record.update(event="client-gone", error=f"{type(error).__name__}: {error}")
        except Exception:  # the relay's own fault: logged and counted
            record.update(event="relay-error", relay_error=traceback.format_exc())
        body = record.pop("_body", b"")
        plain = record.pop("_plain", None)
        self.log.add(record, body, plain, finished=record.pop("_finishing", False),
                     number=record.pop("_number", None))
        try:
            ending()
        except OSError:
            pass

    def _converse(self, connection, record):
        """Reads and answers one request; returns what ends the connection."""
        if self.faults.at_accept():
            record.update(event="fault", fault="reset-accept")
            return lambda: _reset(connection)
        connection.settimeout(READ_TIMEOUT)
        first = connection.recv(1, socket.MSG_PEEK)
        if not first:
            raise http.ClientGone("the client closed without a request")
        handshake = first == b"\x16"
        if handshake and self.tls_mode == "off":
            record.update(event="tls-refused", error="a TLS handshake while TLS is off")
            return lambda: _refuse(connection)
        if not handshake and self.tls_mode == "only":
            record.update(event="plain-refused", error="clear text while TLS is the only mode")
            return lambda: _refuse(connection)
        if handshake:
            try:
                connection = self._tls_context().wrap_socket(connection, server_side=True)
            except (ssl.SSLError, OSError) as error:
                record.update(event="tls-error", tls=True, error=str(error))
                return connection.close
            record.update(tls=True, tls_version=connection.version())
            peer = connection.getpeercert()
            if peer:
                record["tls_client_subject"] = ", ".join(
                    f"{name}={value}" for entry in peer.get("subject", ()) for name, value in entry)
        try:
            request = http.read_request(lambda: connection.recv(65536))
        except http.BadRequest as refused:
            record.update(event="bad-request", error=str(refused))
            return self._send(connection, http.Reply(400, body=f"{refused}\r\n".encode()),
                              None, record)
        except (http.ClientGone, ConnectionError, socket.timeout, ssl.SSLError):
            connection.close()
            raise
        record["_number"] = self.log.reserve()
        request.peer_address = record["peer"].rpartition(":")[0]
        if isinstance(connection, ssl.SSLSocket):
            request.tls = True
            request.peer_certificate = connection.getpeercert(binary_form=True)
        record.update(raw_head=request.raw_head.decode("latin-1"), method=request.method,
                      target=request.target, path=request.path.decode("latin-1"),
                      request_type=request.query("RequestType"),
                      headers=[list(h) for h in request.headers], _body=request.body)
        try:
            reply = self.handlers.answer(request)
        except http.BadRequest as refused:
            record.update(event="bad-request", error=str(refused))
            reply = http.Reply(400, body=f"{refused}\r\n".encode())
        except Exception:
            record.update(event="relay-error", relay_error=traceback.format_exc())
            reply = http.Reply(500, body=b"relay error\r\n")
        record.update(request.annotations)
        if request.plain is not None:
            record["_plain"] = request.plain
        fault = self.faults.for_request(request)
        if fault:
            record["fault"] = fault.kind
        return self._send(connection, reply, fault, record, head_only=request.method == "HEAD")

    def _send(self, connection, reply, fault, record, head_only=False):
        """Sends the reply as the fault shapes it; returns what ends the connection."""
        kind = fault.kind if fault else None
        rate = getattr(reply, "rate", 0)
        # A served file goes out from the file itself unless the reply is shaped on the way.
        if reply.file is not None and (kind or rate or isinstance(connection, ssl.SSLSocket)):
            reply.read_file()
        if kind == "status":
            reply = http.Reply(fault.status, body=f"fault: status {fault.status}\r\n".encode())
        if kind == "big-body" and len(reply.body) < fault.bytes:
            reply.body += b" " * (fault.bytes - len(reply.body))
        if kind == "tamper" and reply.body:
            body = bytearray(reply.body)
            body[len(body) // 2] ^= 0xFF
            reply.body = bytes(body)
        whole = reply.whole
        if kind == "bad-range" and whole:
            reply.status = 206
            reply.headers = [h for h in reply.headers if h[0] != "Content-Range"]
            reply.headers.append(("Content-Range", f"bytes 0-{len(whole) - 1}/{len(whole)}"))
            reply.body = whole
        if rate:
            record["paced_rate"] = rate
        extra = {"bad-length": ["Content-Length:1234"],
                 "chunked": ["Transfer-Encoding: chunked"]}.get(kind, [])
        head = reply.head(handlers.date(self.settings),
                          kind not in ("bad-length", "chunked", "over-long-body"), extra)
        if kind in RUNS_ON and reply.body:
            # The head is made: what it says (or leaves out) of the length stays as it was.
            reply.body += b" " * fault.bytes
        body = b"" if head_only else reply.body
        record.update(status=reply.status, reply_head=head.decode("latin-1"))
        try:
            if kind == "silence":
                return lambda: self._silence(connection, fault.ms / 1000 or SILENCE_LIMIT)
            if kind == "delay-head":
                time.sleep(fault.ms / 1000)
            served = None if head_only else reply.file
            if (not body and served is None) or kind == "reset-head":
                self._finishing(record)
            connection.sendall(head)
            if served is not None:
                self._finishing(record)
                with open(served.path, "rb") as stream:
                    connection.sendfile(stream, served.start, served.length)
            if kind == "reset-head":
                return lambda: _reset(connection)
            if kind in ("truncate", "reset-body"):
                self._finishing(record)
                connection.sendall(body[:len(body) // 2])
                return lambda: (_reset if kind == "reset-body" else _finish)(connection)
            if kind == "chunked":
                body = _chunked(body)
            step = fault.bytes if kind == "trickle" else len(body) or 1
            pause = fault.ms / 1000 if kind == "trickle" else 0
            if rate and kind != "trickle":
                # A tenth of a second's worth at a time.
                step, pause = max(1, rate // 10), max(1, rate // 10) / rate
            for at in range(0, len(body), step):
                if at + step >= len(body):
                    self._finishing(record)
                connection.sendall(body[at:at + step])
                if pause and at + step < len(body):
                    time.sleep(pause)
        except OSError:
            connection.close()
            raise
        if reply.persistent and not kind:
            return lambda: self._hold(connection, *reply.persistent)
        return lambda: _finish(connection)

    def _finishing(self, record):
        """The reply's last bytes go out next: the log is not read until its record is in."""
        if not record.get("_finishing"):
            record["_finishing"] = True
            self.log.finishing()

    def _hold(self, connection, computer_id, frequency):
        """Keeps a persistent connection open; its end is logged as a record of its own."""
        how = self.persistent.hold(connection, computer_id, frequency)
        self.log.add({"event": "persistent-closed", "tls": True, "error": how,
                      "path": "/", "method": "GET"})

    def _silence(self, connection, limit):
        """Sends nothing until the client closes, the relay stops or `limit` seconds pass; then
        closes the connection."""
        deadline = time.monotonic() + limit
        connection.settimeout(0.2)
        while not self.stopping.is_set() and time.monotonic() < deadline:
            try:
                if not connection.recv(65536):
                    break
            except socket.timeout:
                continue
            except OSError:
                break
        connection.close()


def write_state(path, relay):
    """Writes the state file whole (a temporary file renamed over it)."""
    lines = [f"{key}={wire.encode(str(value))}" for key, value in
             (("pid", os.getpid()), ("address", relay.address), ("port", relay.port),
              ("control_port", relay.control_port),
              ("control_socket", relay.control_socket or ""),
              ("tls", relay.tls_mode), ("log", relay.log.path),
              ("deployment", relay.deployment.folder))]
    temporary = f"{path}.{os.getpid()}.tmp"
    with open(temporary, "w", encoding="utf-8") as stream:
        stream.write("\n".join(lines) + "\n")
        stream.flush()
        os.fsync(stream.fileno())
    os.replace(temporary, path)
