"""zelrelay as a program: the state file, the deployment made after the start, ctl, stopping,
the log file and bad arguments."""

import json
import os
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import types
import unittest

from relaylib import control, wire
from tests import support


def zelrelay(*arguments, timeout=60):
    return subprocess.run([support.PYTHON, support.ZELRELAY, *arguments], capture_output=True,
                          timeout=timeout)


def wait_for(path, timeout=30.0):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError(f"{path} did not appear")
        time.sleep(0.05)


# Runs zelrelay's main with the relay's stop event replaced by one whose wait holds the event's
# lock while it waits: a main thread caught inside that lock when a signal comes, as a busy relay's
# main thread sometimes is for a moment.
HELD_WAIT_HARNESS = r"""
import importlib.machinery, importlib.util, sys, threading, time
loader = importlib.machinery.SourceFileLoader("zelrelay_program", sys.argv[1])
spec = importlib.util.spec_from_loader("zelrelay_program", loader)
program = importlib.util.module_from_spec(spec)
loader.exec_module(program)
from relaylib import server

class HeldWait(threading.Event):
    def wait(self, timeout=None):
        with self._cond:
            time.sleep(0.5 if timeout is None else timeout)
            return self._flag

made = server.Relay.__init__
def made_with_a_held_wait(self, *arguments, **keywords):
    made(self, *arguments, **keywords)
    self.stopping = HeldWait()
server.Relay.__init__ = made_with_a_held_wait
sys.exit(program.main(sys.argv[2:]))
"""


class ProgramTest(unittest.TestCase):
    def setUp(self):
        self._work = tempfile.TemporaryDirectory(prefix="zelrelay-cli-")
        self.work = os.path.join(self._work.name, "relay é")
        os.mkdir(self.work)
        self.state = os.path.join(self.work, "state")
        self.process = None

    def tearDown(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._work.cleanup()

    def start(self, *arguments):
        with open(os.path.join(self.work, "stderr"), "wb") as errors:
            self.process = subprocess.Popen(
                [support.PYTHON, support.ZELRELAY, "serve", "--deployment",
                 os.path.join(self.work, "deployment"), "--state", self.state, *arguments],
                stdout=subprocess.DEVNULL, stderr=errors)
        wait_for(self.state)
        with open(self.state, encoding="utf-8") as stream:
            return {key: wire.decode_text(value) for key, value in
                    (line.rstrip("\n").split("=", 1) for line in stream)}

    def ctl(self, *arguments):
        return zelrelay("ctl", "--state", self.state, *arguments)

    def test_serve_writes_its_state_answers_a_later_deployment_and_stops_on_sigterm(self):
        state = self.start("--set", "relay-id=99")
        self.assertEqual(int(state["pid"]), self.process.pid)
        self.assertEqual(state["tls"], "auto")
        self.assertEqual(state["log"], self.state + ".log")
        port = int(state["port"])
        self.assertNotEqual(port, int(state["control_port"]))
        early = support.request(port, "GET", "/sites/actionsite")
        self.assertEqual(early.status, 404)
        support.make_deployment(os.path.join(self.work, "deployment"), port)
        self.assertEqual(support.request(port, "GET", "/sites/actionsite").status, 200)
        self.assertEqual(support.request(
            port, "GET", "/cgi-bin/vavoravozovu/clientregister.exe?RequestType=GetComputerID"
        ).header("x-tarnel-ridezevi-getcomputerid-result"), "99")
        result = self.ctl("requests")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"ok count=3\n"))
        self.assertEqual(self.ctl("errors").stdout, b"ok count=0\n")
        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=30), 0)
        with open(self.state + ".log", encoding="utf-8") as stream:
            records = [json.loads(line) for line in stream]
        self.assertEqual([r["status"] for r in records], [404, 200, 200])

    def test_a_signal_stops_the_relay_while_its_main_thread_holds_a_lock(self):
        """SIGTERM and SIGINT stop the relay wherever its main thread is when they come: the
        signal's handler waits for nothing, so a main thread interrupted inside a lock goes on
        and stops."""
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number):
                if os.path.exists(self.state):
                    os.unlink(self.state)
                with open(os.path.join(self.work, "stderr"), "wb") as errors:
                    self.process = subprocess.Popen(
                        [support.PYTHON, "-c", HELD_WAIT_HARNESS, support.ZELRELAY, "serve",
                         "--deployment", os.path.join(self.work, "deployment"),
                         "--state", self.state],
                        stdout=subprocess.DEVNULL, stderr=errors,
                        env=dict(os.environ, PYTHONPATH=support.RELAY))
                wait_for(self.state)
                time.sleep(0.3)
                sent = time.monotonic()
                self.process.send_signal(number)
                try:
                    code = self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
                    self.fail("the relay did not leave within 10 s of the signal")
                self.assertEqual(code, 0)
                self.assertLess(time.monotonic() - sent, 8)

    def test_ctl_commands_and_stop(self):
        self.start("--tls", "off", "--control-port", "0")
        self.assertEqual(self.ctl("ping").stdout, b"ok\n")
        self.assertEqual(self.ctl("set", "marker=Error: (ForwardRegisterMe)").returncode, 0)
        self.assertIn(b"marker=Error:%20(ForwardRegisterMe)", self.ctl("get").stdout)
        self.assertEqual(self.ctl("queue", "line=x-zel-command-register: 5").returncode, 0)
        refused = self.ctl("site-version", "site=actionsite", "version=1")
        self.assertNotEqual(refused.returncode, 0)
        self.assertTrue(refused.stdout.startswith(b"error message="))
        self.assertNotEqual(self.ctl("frobnicate").returncode, 0)
        self.assertNotEqual(self.ctl("set", "novalue").returncode, 0)
        self.assertEqual(self.ctl("stop").returncode, 0)
        self.assertEqual(self.process.wait(timeout=30), 0)

    def test_another_address_and_a_control_socket(self):
        control = os.path.join(self.work, "control")
        state = self.start("--address", "127.0.0.2", "--control-socket", control)
        self.assertEqual(state["address"], "127.0.0.2")
        self.assertEqual(state["control_socket"], control)
        self.assertEqual(state["control_port"], "0")
        mode = os.stat(control).st_mode
        self.assertTrue(stat.S_ISSOCK(mode))
        self.assertEqual(stat.S_IMODE(mode) & 0o077, 0)
        port = int(state["port"])
        support.make_deployment(os.path.join(self.work, "deployment"), port,
                                "--host", "127.0.0.2")
        base = f"http://127.0.0.2:{port}"
        target = (f"/cgi-bin/vavoravozovu/ZELGatherMirror.exe?url={base}/sites/actionsite"
                  "&Time=01Jan12:00:00&rand=0a1b2c3d&ManyVersionSha1=x")
        with socket.create_connection(("127.0.0.2", port), timeout=10) as raw:
            raw.sendall(support.request_bytes("GET", target))
            mirrored = support.Response(support.receive_all(raw))
        self.assertEqual(mirrored.status, 200)
        self.assertEqual(mirrored.header("x-zelgather-fullsite-url"),
                         f"{base}/sites/actionsite/2/fullsite")
        # Nothing of the relay answers on 127.0.0.1. Another program may hold the same port
        # number there (the ports of two addresses are apart); whatever answers is not this
        # relay, which logs every connection it takes: the count below stays at one.
        try:
            socket.create_connection(("127.0.0.1", port), timeout=10).close()
        except ConnectionRefusedError:
            pass
        time.sleep(0.5)
        self.assertEqual(self.ctl("ping").stdout, b"ok\n")
        self.assertTrue(self.ctl("requests").stdout.startswith(b"ok count=1\n"))
        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=30), 0)
        self.assertFalse(os.path.lexists(control))

    def test_bad_arguments_print_a_message_and_exit_non_zero(self):
        missing = os.path.join(self.work, "no", "state")
        taken = os.path.join(self.work, "taken")
        with open(taken, "w", encoding="utf-8") as stream:
            stream.write("keep")
        cases = {
            "no command": [],
            "serve without state": ["serve", "--deployment", self.work],
            "serve without deployment": ["serve", "--state", self.state],
            "bad port": ["serve", "--deployment", self.work, "--state", self.state, "--port",
                         "65536"],
            "bad tls": ["serve", "--deployment", self.work, "--state", self.state, "--tls",
                        "maybe"],
            "bad setting": ["serve", "--deployment", self.work, "--state", self.state, "--set",
                            "colour=blue"],
            "state folder missing": ["serve", "--deployment", self.work, "--state", missing],
            "address with a port": ["serve", "--deployment", self.work, "--state", self.state,
                                    "--address", "127.0.0.2:80"],
            "address name": ["serve", "--deployment", self.work, "--state", self.state,
                             "--address", "localhost"],
            "address not here": ["serve", "--deployment", self.work, "--state", self.state,
                                 "--address", "192.0.2.1"],
            "control socket taken": ["serve", "--deployment", self.work, "--state", self.state,
                                     "--control-socket", taken],
            "ctl without relay": ["ctl", "--state", self.state, "ping"],
        }
        for label, arguments in cases.items():
            with self.subTest(case=label):
                result = zelrelay(*arguments)
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.strip())
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(self.state))
        with open(taken, encoding="utf-8") as stream:
            self.assertEqual(stream.read(), "keep")

    def test_help_lists_settings_and_faults(self):
        serve = zelrelay("serve", "--help")
        self.assertEqual(serve.returncode, 0)
        for word in (b"agent-udp-port", b"Content-Length", b"--tls"):
            self.assertIn(word, serve.stdout)
        self.assertIn(b"reset-accept", zelrelay("ctl", "--help").stdout)


class ControlStopTest(unittest.TestCase):
    """A stop takes effect only once its reply is on its way: the relay's main thread ends the
    process as soon as it sees the stop, which would cut off a reply written after it."""

    def test_the_reply_to_stop_is_sent_before_the_relay_is_told_to_stop(self):
        ours, theirs = socket.socketpair()
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(ours.close)
        self.addCleanup(listener.close)
        sent_when_stopped = []

        class Stopping(threading.Event):
            def set(inner):
                ours.setblocking(False)
                try:
                    sent_when_stopped.append(ours.recv(100))
                except BlockingIOError:
                    sent_when_stopped.append(b"")
                super().set()

        relay = types.SimpleNamespace(stopping=Stopping())
        ours.sendall(b"ping\nstop\n")
        ours.shutdown(socket.SHUT_WR)
        control.ControlServer(relay, listener)._converse(theirs)
        self.assertTrue(relay.stopping.is_set())
        self.assertEqual(sent_when_stopped, [b"ok\nok\n"])


