"""Shared pieces of the relay's tests: a relay run in the test process on a deployment that
zeldeploy makes for its port, and a raw HTTP client that shows every byte the relay sends."""

import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import time
import unittest

from relaylib import server

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.dirname(HERE)
ZELRELAY = os.path.join(RELAY, "zelrelay")
ZELDEPLOY = os.path.join(os.path.dirname(RELAY), "deployment", "zeldeploy")
PYTHON = os.environ.get("ZEL_PYTHON3", "/usr/bin/python3")


def ca_folder():
    """The CA that the build makes once per build tree (never made by a test)."""
    folder = os.environ.get("ZEL_TEST_CA_DIR", "")
    if not os.path.isfile(os.path.join(folder, "ca.json")):
        raise RuntimeError(f"ZEL_TEST_CA_DIR={folder!r} is not the build's test CA")
    return folder


def make_deployment(out, port, *arguments):
    result = subprocess.run([PYTHON, ZELDEPLOY, "make", "--ca", ca_folder(), "--out", out,
                             "--port", str(port), *arguments], capture_output=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"zeldeploy make failed: {result.stderr.decode()}")


class Response:
    def __init__(self, raw):
        self.raw = raw
        head, _, self.body = raw.partition(b"\r\n\r\n")
        self.head = head
        lines = head.decode("latin-1").split("\r\n")
        self.status = int(lines[0].split(" ")[1]) if lines[0].startswith("HTTP/") else None
        self.headers = [tuple(part.strip() for part in line.split(":", 1))
                        for line in lines[1:] if ":" in line]

    def header(self, name):
        found = [value for key, value in self.headers if key.lower() == name.lower()]
        return found[0] if found else None

    def all(self, name):
        return [value for key, value in self.headers if key.lower() == name.lower()]


def receive_all(connection):
    data = b""
    while True:
        try:
            piece = connection.recv(65536)
        except ssl.SSLEOFError:
            return data
        if not piece:
            return data
        data += piece


def exchange(port, data, timeout=10.0, context=None):
    """Sends the bytes and returns every byte the relay sends until it closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as raw:
        if context is None:
            raw.sendall(data)
            return receive_all(raw)
        with context.wrap_socket(raw, server_hostname="127.0.0.1") as secure:
            secure.sendall(data)
            return receive_all(secure)


def request_bytes(method, target, headers=(), body=b""):
    lines = [f"{method} {target} HTTP/1.0"] + [f"{k}: {v}" for k, v in headers]
    if body or method == "POST":
        lines.append(f"Content-Length: {len(body)}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8") + body


def request(port, method, target, headers=(), body=b"", context=None):
    return Response(exchange(port, request_bytes(method, target, headers, body),
                             context=context))


def verifying_context():
    context = ssl.create_default_context(cafile=os.path.join(ca_folder(), "root.pem"))
    return context


class RelayCase(unittest.TestCase):
    """Tests against one relay (run in this process) and its deployment, made once per class;
    the class fails when the relay logged an error of its own."""
    tls = "auto"
    make_arguments = ()
    settings = {}

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zelrelay-test-")
        cls.deployment = os.path.join(cls.work, "deployment")
        cls.relay = server.Relay(cls.deployment, os.path.join(cls.work, "relay.log"),
                                 tls=cls.tls, settings=dict(cls.settings))
        cls.relay.start()
        cls.port = cls.relay.port
        try:
            make_deployment(cls.deployment, cls.port, *cls.make_arguments)
        except BaseException:
            cls.relay.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        errors = cls.relay.log.errors()
        cls.relay.stop()
        shutil.rmtree(cls.work, ignore_errors=True)
        if errors:
            raise AssertionError("the relay logged errors of its own:\n" + "\n".join(errors))

    def get(self, target, headers=(), context=None):
        return request(self.port, "GET", target, headers, context=context)

    def post(self, target, body, headers=()):
        return request(self.port, "POST", target, headers, body)

    def control(self, line):
        reply = self.relay.control.execute(line)
        self.assertTrue(reply[0].startswith("ok"), reply)
        return reply

    def last_record(self):
        return self.relay.log.records()[-1]

    def wait_record(self, before, timeout=20.0):
        """The first log record after the first `before` ones, once it is there (a connection
        the client has abandoned is logged when the relay notices)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            records = self.relay.log.records()
            if len(records) > before:
                return records[before]
            time.sleep(0.02)
        self.fail("no log record")

    def read_deployment(self, relative):
        with open(os.path.join(self.deployment, *relative.split("/")), "rb") as stream:
            return stream.read()
