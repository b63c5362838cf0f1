"""Notification datagrams that the relay sends to an agent's UDP port on 127.0.0.1.

Every number is 32 bits, unsigned, big-endian; every datagram ends with "DONE":
  ZEL10  token, sequence, type, argument                                      (21 bytes)
  ZEL11  token, sequence, type, argument, second argument                     (25 bytes)
  ZEL13  token, sequence, type, text length T, data length D, text, data      (25 + T + D)
Each datagram takes a new sequence number unless the test gives one."""

import socket
import struct
import threading

KINDS = ("ZEL10", "ZEL11", "ZEL13")
UINT32 = 0xFFFFFFFF


class NotifyError(Exception):
    """A datagram that cannot be made."""


def datagram(kind, sequence, command, argument=0, second=0, text=b"", data=b""):
    if kind == "ZEL10":
        body = struct.pack(">III", sequence, command, argument)
    elif kind == "ZEL11":
        body = struct.pack(">IIII", sequence, command, argument, second)
    elif kind == "ZEL13":
        body = struct.pack(">IIII", sequence, command, len(text), len(data)) + text + data
    else:
        raise NotifyError(f"unknown datagram kind {kind!r} (one of {', '.join(KINDS)})")
    return kind.encode("ascii") + body + b"DONE"


def _number(pairs, name, default=None):
    value = pairs.get(name, default)
    if value is None or not str(value).isdigit() or int(value) > UINT32:
        raise NotifyError(f"{name}={value!r} is not a 32-bit number")
    return int(value)


class Notifier:
    def __init__(self):
        self._lock = threading.Lock()
        self._sequence = 0

    def send(self, pairs, default_port):
        """Sends the datagram the control pairs describe; returns its sequence number and bytes."""
        port = _number(pairs, "port", default_port)
        if not 1 <= port <= 65535:
            raise NotifyError(f"port={port} is not a port")
        sequence, message = self.make(pairs)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
            sender.sendto(message, ("127.0.0.1", port))
        return sequence, message

    def make(self, pairs):
        """The message the control pairs describe, with its sequence number."""
        kind = pairs.get("kind", "ZEL10")
        command = _number(pairs, "type")
        with self._lock:
            if "seq" in pairs:
                sequence = _number(pairs, "seq")
            else:
                self._sequence = self._sequence % UINT32 + 1
                sequence = self._sequence
        message = datagram(kind, sequence, command, _number(pairs, "arg", 0),
                           _number(pairs, "arg2", 0),
                           pairs.get("text", "").encode("utf-8", "surrogateescape"),
                           pairs.get("data", "").encode("utf-8", "surrogateescape"))
        return sequence, message
