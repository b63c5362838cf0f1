"""Notification datagrams from the control port to an agent's UDP port, read byte by byte."""

import socket
import struct

from tests import support


class NotifyTest(support.RelayCase):
    def setUp(self):
        self.agent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.agent.bind(("127.0.0.1", 0))
        self.agent.settimeout(5)
        self.agent_port = self.agent.getsockname()[1]
        self.relay.settings.update({"agent-udp-port": str(self.agent_port)})

    def tearDown(self):
        self.agent.close()

    def notify(self, arguments):
        reply = self.control("notify " + arguments)
        return {k: int(v) for k, v in (p.split("=") for p in reply[0].split()[1:])}

    def test_register_notifications_are_21_bytes_each_with_a_new_sequence(self):
        sequences = []
        for argument in (5, 6):
            sent = self.notify(f"type=7 arg={argument}")
            message = self.agent.recv(512)
            self.assertEqual(len(message), 21)
            self.assertEqual(sent["length"], 21)
            self.assertEqual(message[:5], b"ZEL10")
            sequence, kind, value = struct.unpack(">III", message[5:17])
            self.assertEqual((kind, value), (7, argument))
            self.assertEqual(message[17:], b"DONE")
            self.assertEqual(sequence, sent["seq"])
            sequences.append(sequence)
        self.assertNotEqual(sequences[0], sequences[1])
        self.assertEqual(self.notify("type=7 arg=5 seq=4294967295")["seq"], 4294967295)
        self.assertEqual(self.agent.recv(512)[5:9], b"\xff\xff\xff\xff")

    def test_two_argument_and_text_datagrams(self):
        self.notify("kind=ZEL11 type=12 arg=1 arg2=2 seq=9")
        self.assertEqual(self.agent.recv(512),
                         b"ZEL11" + struct.pack(">IIII", 9, 12, 1, 2) + b"DONE")
        self.notify("kind=ZEL13 type=21 text=site%20one data=%00%01 seq=10")
        message = self.agent.recv(512)
        self.assertEqual(message, b"ZEL13" + struct.pack(">IIII", 10, 21, 8, 2) +
                         b"site one\x00\x01DONE")
        self.assertEqual(len(message), 25 + 8 + 2)

    def test_a_port_can_be_named_and_bad_datagrams_are_refused(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as other:
            other.bind(("127.0.0.1", 0))
            other.settimeout(5)
            self.notify(f"type=9 arg=3 port={other.getsockname()[1]}")
            self.assertEqual(other.recv(512)[9:17], struct.pack(">II", 9, 3))
        for line in ("notify arg=1", "notify type=x", "notify type=1 kind=ZEL99",
                     "notify type=4294967296", "notify type=1 port=70000"):
            with self.subTest(line=line):
                self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))
