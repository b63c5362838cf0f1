"""Persistent connections: an agent that sends GET / over TLS with "x-zel-persistent-header: 1"
is answered 200 with "x-tarnel-ridezevi-status: 1" and "x-tarnel-persistent-hb-frequency" (the
persistent-heartbeat setting), and the connection stays open. The relay then writes on it, as a
stream, the same messages it sends as datagrams: a ZEL10 heartbeat (type 27, the frequency as its
argument) every persistent-heartbeat seconds (none when 0), and each `ctl notify ... via=persistent`.
An armed persistent-close fault closes the open connections (or the next one to open).

The connection's thread alone reads and writes its TLS socket; other threads queue messages for
it and wait until they are written."""

import queue
import select
import socket
import ssl
import threading
import time

from . import notify

HEARTBEAT = 27
POLL = 0.1


class _Held:
    def __init__(self, computer_id):
        self.computer_id = computer_id
        self.outgoing = queue.Queue()


class Connections:
    def __init__(self, relay):
        self.relay = relay
        self._lock = threading.Lock()
        self._held = []

    def count(self):
        with self._lock:
            return len(self._held)

    def send(self, message, timeout=10.0):
        """Writes `message` on every open connection; returns how many took it."""
        with self._lock:
            held = list(self._held)
        if not held:
            raise notify.NotifyError("no persistent connection is open")
        waits = []
        for connection in held:
            written = threading.Event()
            connection.outgoing.put((message, written))
            waits.append(written)
        return sum(1 for written in waits if written.wait(timeout))

    def hold(self, connection, computer_id, frequency):
        """Keeps `connection` open until the agent closes it, a fault or the relay's stop ends
        it; returns how it ended."""
        held = _Held(computer_id)
        with self._lock:
            self._held.append(held)
        try:
            return self._run(connection, held, frequency)
        finally:
            with self._lock:
                self._held.remove(held)
            while not held.outgoing.empty():
                held.outgoing.get_nowait()[1].set()
            try:
                connection.close()
            except OSError:
                pass

    def _run(self, connection, held, frequency):
        connection.setblocking(False)
        next_beat = time.monotonic() + frequency if frequency else None
        while not self.relay.stopping.is_set():
            if self.relay.faults.take_persistent_close():
                return "persistent-close"
            pending = isinstance(connection, ssl.SSLSocket) and connection.pending()
            if pending or select.select([connection], [], [], POLL)[0]:
                try:
                    if not connection.recv(65536):
                        return "closed by the agent"
                except (ssl.SSLWantReadError, BlockingIOError):
                    pass
                except (OSError, ssl.SSLError):
                    return "closed by the agent"
            if next_beat is not None and time.monotonic() >= next_beat:
                next_beat += frequency
                sequence, message = self.relay.notifier.make(
                    {"type": str(HEARTBEAT), "arg": str(frequency)})
                held.outgoing.put((message, None))
            while not held.outgoing.empty():
                message, written = held.outgoing.get_nowait()
                try:
                    self._write(connection, message)
                except OSError:
                    return "closed by the agent"
                finally:
                    if written is not None:
                        written.set()
        return "relay stopped"

    @staticmethod
    def _write(connection, message):
        connection.setblocking(True)
        try:
            connection.sendall(message)
        finally:
            connection.setblocking(False)
