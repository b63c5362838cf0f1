"""The relay's faults, as a raw client sees them, and how they match requests and run out."""

import socket
import threading
import time

from tests import support

POLL = "/cgi-bin/vavoravozovu/clientregister.exe?RequestType=FetchCommands&ComputerID=1"
FULLSITE = "/sites/actionsite/2/fullsite"


class Seen:
    """What a raw client saw: the bytes, the error that ended the reading, the time taken."""

    def __init__(self, port, target, timeout=10.0):
        started = time.monotonic()
        self.data, self.error = b"", None
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
                connection.sendall(support.request_bytes("GET", target))
                while True:
                    piece = connection.recv(65536)
                    if not piece:
                        break
                    self.data += piece
        except OSError as error:
            self.error = error
        self.elapsed = time.monotonic() - started
        self.head, _, self.body = self.data.partition(b"\r\n\r\n")

    @property
    def response(self):
        return support.Response(self.data)


class FaultTableTest(support.RelayCase):
    def tearDown(self):
        self.control("clear-faults")

    def test_each_fault_as_a_raw_client_sees_it(self):
        fullsite = self.read_deployment("sites/actionsite/2/fullsite")
        normal_poll = Seen(self.port, POLL).body

        def status(seen, code):
            self.assertEqual(seen.response.status, code)
            self.assertEqual(seen.body, f"fault: status {code}\r\n".encode())

        def truncated(seen):
            self.assertEqual(seen.response.header("Content-Length"), str(len(fullsite)))
            self.assertEqual(seen.body, fullsite[:len(fullsite) // 2])
            self.assertIsNone(seen.error)

        def delayed(seen):
            self.assertGreaterEqual(seen.elapsed, 0.3)
            self.assertEqual(seen.body, fullsite)

        def trickled(seen):
            self.assertEqual(seen.body, fullsite)
            # One pause between each two pieces, none after the last.
            self.assertGreaterEqual(seen.elapsed, (-(-len(fullsite) // 64) - 1) * 0.002)

        def reset_at_accept(seen):
            self.assertEqual(seen.data, b"")
            self.assertIsInstance(seen.error, (ConnectionResetError, BrokenPipeError))

        def reset_after_head(seen):
            self.assertTrue(seen.data.startswith(b"HTTP/1.0 200 OK\r\n"))
            self.assertEqual(seen.body, b"")
            self.assertIsInstance(seen.error, ConnectionResetError)

        def reset_mid_body(seen):
            self.assertEqual(seen.body, fullsite[:len(fullsite) // 2])
            self.assertIsInstance(seen.error, ConnectionResetError)

        def silent(seen):
            self.assertEqual(seen.data, b"")
            self.assertIsInstance(seen.error, socket.timeout)

        def bad_length(seen):
            lines = seen.head.split(b"\r\n")
            self.assertIn(b"Content-Length:1234", lines)
            self.assertFalse([line for line in lines if line.startswith(b"Content-Length: ")])
            self.assertEqual(seen.body, fullsite)

        def chunked(seen):
            self.assertIn(b"Transfer-Encoding: chunked", seen.head.split(b"\r\n"))
            self.assertIsNone(seen.response.header("Content-Length"))
            self.assertEqual(seen.body, f"{len(fullsite):x}\r\n".encode() + fullsite +
                             b"\r\n0\r\n\r\n")

        def big(size):
            def check(seen):
                self.assertEqual(seen.response.header("Content-Length"), str(size))
                self.assertEqual(len(seen.body), size)
                self.assertTrue(seen.body.startswith(normal_poll))
                self.assertEqual(seen.body[len(normal_poll):].strip(b" "), b"")
            return check

        def runs_on(size, announced):
            def check(seen):
                self.assertEqual(seen.response.header("Content-Length"), announced)
                self.assertEqual(seen.body, fullsite + b" " * size)
                self.assertIsNone(seen.error)
            return check

        table = [
            ("kind=status", FULLSITE, lambda seen: status(seen, 500)),
            ("kind=status status=404", FULLSITE, lambda seen: status(seen, 404)),
            ("kind=status status=503", POLL, lambda seen: status(seen, 503)),
            ("kind=truncate", FULLSITE, truncated),
            ("kind=delay-head ms=300", FULLSITE, delayed),
            ("kind=trickle ms=2 bytes=64", FULLSITE, trickled),
            ("kind=reset-head", FULLSITE, reset_after_head),
            ("kind=reset-body", FULLSITE, reset_mid_body),
            ("kind=bad-length", FULLSITE, bad_length),
            ("kind=chunked", FULLSITE, chunked),
            ("kind=big-body", POLL, big(1048576)),
            ("kind=big-body bytes=1048575", POLL, big(1048575)),
            ("kind=over-long-body", FULLSITE, runs_on(1048576, None)),
            ("kind=over-long-body bytes=5000", FULLSITE, runs_on(5000, None)),
            ("kind=lying-length bytes=5000", FULLSITE, runs_on(5000, str(len(fullsite)))),
        ]
        for arguments, target, check in table:
            with self.subTest(fault=arguments):
                match = "RequestType=FetchCommands" if target == POLL else FULLSITE
                self.control(f"fault match={match} {arguments}")
                before = len(self.relay.log.records())
                check(Seen(self.port, target))
                self.assertEqual(self.wait_record(before)["fault"],
                                 arguments.split()[0].split("=")[1])
                self.assertEqual(Seen(self.port, target).response.status, 200)
        self.control("fault match=* kind=reset-accept")
        reset_at_accept(Seen(self.port, POLL))
        self.control("fault match=* kind=silence")
        silent(Seen(self.port, POLL, timeout=0.5))
        self.assertEqual(Seen(self.port, POLL).response.status, 200)
        # A bounded silence closes the connection unanswered once its time is up.
        self.control("fault match=* kind=silence ms=400")
        bounded = Seen(self.port, POLL, timeout=5.0)
        self.assertEqual(bounded.data, b"")
        self.assertIsNone(bounded.error)
        self.assertGreaterEqual(bounded.elapsed, 0.35)
        self.assertLess(bounded.elapsed, 4.0)

    def test_requests_are_listed_in_the_order_they_were_read(self):
        # The first request's reply is held back; the second is read after it and answered
        # first. The log lists them as they came in, whichever reply ended first.
        self.control("fault match=/relay-chain-version kind=delay-head ms=3000 count=1")
        before = len(self.relay.log.records())
        held = threading.Thread(target=Seen, args=(self.port, "/relay-chain-version?Version=1"))
        held.start()
        deadline = time.monotonic() + 20
        while self.control("faults") != ["ok count=0"] and time.monotonic() < deadline:
            time.sleep(0.01)  # until the first request is read and its fault taken
        self.assertEqual(Seen(self.port, POLL).response.status, 200)
        held.join()
        records = self.relay.log.records()[before:]
        self.assertEqual([r["path"] for r in records],
                         ["/relay-chain-version", "/cgi-bin/vavoravozovu/clientregister.exe"])
        self.assertEqual([r.get("fault") for r in records], ["delay-head", None])
        self.assertLess(records[0]["number"], records[1]["number"])

    def test_faults_run_out_after_their_count_or_stay_always(self):
        self.control("fault match=RequestType=FetchCommands kind=status count=2")
        self.assertEqual([Seen(self.port, POLL).response.status for _ in range(3)],
                         [500, 500, 200])
        self.control("fault match=RequestType=FetchCommands kind=status status=502 count=always")
        self.assertEqual([Seen(self.port, POLL).response.status for _ in range(3)],
                         [502, 502, 502])
        listed = self.control("faults")
        self.assertEqual(listed[0], "ok count=1")
        self.assertIn("remaining=always", listed[1])
        self.control("clear-faults")
        self.assertEqual(Seen(self.port, POLL).response.status, 200)

    def test_a_fault_takes_only_the_requests_it_matches(self):
        self.control("fault match=/relay-chain-version kind=status count=always")
        self.control("fault match=RequestType=Version kind=status status=404 count=always")
        self.assertEqual(Seen(self.port, POLL).response.status, 200)
        self.assertEqual(Seen(self.port, "/RELAY-CHAIN-VERSION?Version=10.0.7").response.status,
                         500)
        registration = "/cgi-bin/vavoravozovu/clientregister.exe?RequestType="
        self.assertEqual(Seen(self.port, registration + "RegisterMe").response.status, 200)
        self.assertEqual(Seen(self.port, registration + "Version").response.status, 404)

    def test_bad_fault_requests_are_refused(self):
        for line in ("fault match=* kind=gremlins", "fault kind=status",
                     "fault match=* kind=status count=0", "fault match=* kind=status count=x",
                     "fault match=* kind=status status=99", "fault match=* kind=delay-head ms=-1",
                     "fault match=* kind=big-body bytes=lots"):
            with self.subTest(line=line):
                self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))
        self.assertEqual(self.control("faults"), ["ok count=0"])
