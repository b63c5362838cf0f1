"""Persistent connections: the opening request over TLS, the answer head, heartbeats on the open
stream, notices written on it with `notify ... via=persistent`, and its ends (the agent's close,
the persistent-close fault)."""

import socket
import ssl
import struct
import time

from tests import support

OPEN = support.request_bytes("GET", "/", [("x-zel-persistent-header", "1"),
                                          ("x-tarnel-ridezevi-computerid", "12345"),
                                          ("Connection", "Keep-Alive")])


class PersistentTest(support.RelayCase):
    settings = {"persistent-heartbeat": "1"}

    def setUp(self):
        self.relay.faults.clear()

    def open(self):
        """A persistent connection over TLS and its answer head."""
        raw = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        secure = support.verifying_context().wrap_socket(raw, server_hostname="127.0.0.1")
        secure.sendall(OPEN)
        data = b""
        while b"\r\n\r\n" not in data:
            piece = secure.recv(65536)
            self.assertTrue(piece, data)
            data += piece
        head, _, rest = data.partition(b"\r\n\r\n")
        return secure, support.Response(head + b"\r\n\r\n"), rest

    def read_message(self, stream, pending, size):
        while len(pending) < size:
            piece = stream.recv(65536)
            self.assertTrue(piece, "the relay closed the connection")
            pending += piece
        return pending[:size], pending[size:]

    def ends(self):
        """The relay's log records of persistent connections that ended, in order."""
        return [r for r in self.relay.log.records() if r["event"] == "persistent-closed"]

    def wait_open(self, count):
        deadline = time.monotonic() + 10
        while self.relay.persistent.count() != count and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(self.relay.persistent.count(), count)

    def test_the_answer_keeps_the_connection_open_and_carries_heartbeats_and_notices(self):
        # The relay runs for the whole class: ends that earlier tests logged are not this one's.
        ended_before = self.ends()
        stream, head, pending = self.open()
        with stream:
            self.assertEqual(head.status, 200)
            self.assertEqual(head.header("x-tarnel-ridezevi-status"), "1")
            self.assertEqual(head.header("x-tarnel-persistent-hb-frequency"), "1")
            self.assertEqual(head.header("Content-Length"), "0")
            self.assertEqual(head.header("Connection"), "Keep-Alive")
            self.wait_open(1)
            # Heartbeats: ZEL10, type 27, the frequency as the argument.
            beat, pending = self.read_message(stream, pending, 21)
            self.assertEqual(beat[:5], b"ZEL10")
            self.assertEqual(struct.unpack(">II", beat[9:17]), (27, 1))
            self.assertEqual(beat[17:], b"DONE")
            # A notice goes on the stream, not to the UDP port; heartbeats may come between.
            reply = self.control("notify via=persistent type=7 arg=5 seq=77")
            self.assertIn("connections=1", reply[0])
            while True:
                message, pending = self.read_message(stream, pending, 21)
                if struct.unpack(">I", message[9:13])[0] != 27:
                    break
            self.assertEqual(message, b"ZEL10" + struct.pack(">III", 77, 7, 5) + b"DONE")
            record = next(r for r in self.relay.log.records() if r.get("raw_head", "")
                          .startswith("GET / "))
            self.assertTrue(record["tls"])
            self.assertEqual(record["status"], 200)
        # The agent's close ends it, and the end is logged.
        self.wait_open(0)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and len(self.ends()) == len(ended_before):
            time.sleep(0.02)
        self.assertEqual([r["error"] for r in self.ends()[len(ended_before):]],
                         ["closed by the agent"])

    def test_the_persistent_close_fault_ends_an_open_connection(self):
        stream, head, pending = self.open()
        with stream:
            self.wait_open(1)
            # An ordinary request does not use the fault up.
            self.control("fault match=* kind=persistent-close")
            self.wait_open(0)
            stream.settimeout(5)
            data = pending
            try:
                while True:
                    piece = stream.recv(65536)
                    if not piece:
                        break
                    data += piece
            except (ssl.SSLError, ConnectionError):
                pass
        self.assertEqual(self.relay.faults.armed(), [])

    def test_a_fault_armed_before_any_is_open_closes_the_next_one(self):
        self.control("fault match=* kind=persistent-close")
        self.assertEqual(self.get("/nothing-here").status, 404)
        self.assertEqual(len(self.relay.faults.armed()), 1)
        stream, head, _ = self.open()
        with stream:
            self.assertEqual(head.status, 200)
            self.wait_open(0)
        self.assertEqual(self.relay.faults.armed(), [])

    def test_refusals(self):
        # In clear text the request is refused; without a connection a notice has nowhere to go.
        plain = support.request(self.port, "GET", "/", [("x-zel-persistent-header", "1")])
        self.assertEqual(plain.status, 403)
        self.wait_open(0)
        for line in ("notify via=persistent type=7", "notify via=carrier type=7"):
            with self.subTest(line=line):
                self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))


class SilentPersistentTest(support.RelayCase):
    settings = {"persistent-heartbeat": "0"}

    def test_frequency_zero_sends_no_heartbeats(self):
        raw = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        with support.verifying_context().wrap_socket(raw, server_hostname="127.0.0.1") as stream:
            stream.sendall(OPEN)
            data = b""
            while b"\r\n\r\n" not in data:
                data += stream.recv(65536)
            self.assertIn(b"x-tarnel-persistent-hb-frequency: 0\r\n", data)
            stream.settimeout(1.5)
            with self.assertRaises(socket.timeout):
                stream.recv(65536)
