"""Bad input to the relay: paths that climb out or are absolute (encoded or not), bad request
lines and headers, a 100 KB head, bad bodies, clients that go away mid-request. Each gets 400, a
404 or a close, is logged, never reaches a file outside what the deployment serves, and the
relay goes on answering."""

import os
import socket

from tests import support

REGISTER = b"GET /cgi-bin/vavoravozovu/clientregister.exe?RequestType=RegisterMe HTTP/1.0\r\n\r\n"


class BadInputTest(support.RelayCase):
    def setUp(self):
        # Secrets beside and above the deployment that no request may reach.
        self.secrets = [self.read_deployment("relay/tls.key"),
                        self.read_deployment("manifest.json")]
        with open(os.path.join(self.work, "outside.txt"), "wb") as stream:
            stream.write(b"OUTSIDE-SECRET")
        self.secrets.append(b"OUTSIDE-SECRET")

    def assert_alive(self):
        response = support.Response(support.exchange(self.port, REGISTER))
        self.assertEqual(response.status, 200)

    def assert_refused(self, raw, statuses=(400, 404)):
        before = len(self.relay.log.records())
        answer = support.exchange(self.port, raw)
        if answer:
            self.assertIn(support.Response(answer).status, statuses, answer[:200])
        for secret in self.secrets:
            self.assertNotIn(secret[:40], answer)
        records = self.relay.log.records()[before:]
        self.assertEqual(len(records), 1)
        return records[0]

    def test_paths_outside_the_deployment(self):
        targets = {
            b"/../../etc/passwd": 400,
            b"/sites/../manifest.json": 400,
            b"/%2e%2e/%2e%2e/etc/passwd": 400,
            b"/sites/%2E%2E/%2E%2E/outside.txt": 400,
            b"/sites/actionsite/2/files/..%2f..%2f..%2fmanifest.json": 400,
            b"/sites/actionsite/2/files/a%2f..%2f..%2fReadme.txt": 400,
            b"/sites/actionsite/2/files/%2e%2e": 400,
            b"//etc/passwd": 400,
            b"/%2Fetc/passwd": 400,
            b"/sites/./actionsite": 400,
            b"/sites\\..\\manifest.json": 400,
            b"/sites/actionsite/1/files/Readme.txt%00.key": 400,
            b"/%zz": 400,
            b"http://127.0.0.1/etc/passwd": 400,
            b"C:/etc/passwd": 400,
            b"*": 400,
            b"/etc/passwd": 404,
            b"/manifest.json": 404,
            b"/relay/tls.key": 404,
            b"/actionsite.azqm": 404,
            b"/settings.json": 404,
            b"/sites/actionsite/2": 404,
            b"/sites/actionsite/2/files/": 404,
        }
        for target, status in targets.items():
            with self.subTest(target=target):
                record = self.assert_refused(b"GET " + target + b" HTTP/1.0\r\n\r\n", (status,))
                self.assertIn(record["event"], ("bad-request", "request"))
                self.assertEqual(record["status"], status)
        self.assert_alive()

    def test_bad_request_lines_and_headers(self):
        cases = [
            b"GARBAGE\r\n\r\n",
            b"GET /\r\n\r\n",
            b"GET / HTTP/1.0 extra\r\n\r\n",
            b"GET  / HTTP/1.0\r\n\r\n",
            b"get / HTTP/1.0\r\n\r\n",
            b"GET / HTTP/x.y\r\n\r\n",
            b"GET /\x01 HTTP/1.0\r\n\r\n",
            b"GET /\xc3\xa9 HTTP/1.0\r\n\r\n",
            b"\r\n\r\n",
            b"GET / HTTP/1.0\r\nno colon here\r\n\r\n",
            b"GET / HTTP/1.0\r\nbad name: x\r\n\r\n",
            b"POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\n\r\n",
            b"POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\nContent-Length: x\r\n\r\n",
            b"POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\nContent-Length: 1\r\n"
            b"Content-Length: 2\r\n\r\nab",
            b"POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\n"
            b"Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n",
            b"POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\n"
            b"Content-Length: 99999999999\r\n\r\n",
        ]
        for raw in cases:
            with self.subTest(raw=raw[:60]):
                record = self.assert_refused(raw, (400,))
                self.assertEqual(record["event"], "bad-request")
                self.assertTrue(record["error"])
        self.assert_alive()

    def test_a_100_kb_head_is_refused(self):
        raw = b"GET / HTTP/1.0\r\n" + b"x-filler: " + b"a" * (100 * 1024) + b"\r\n\r\n"
        record = self.assert_refused(raw, (400,))
        self.assertIn("head", record["error"])
        self.assert_alive()

    def test_clients_gone_mid_request(self):
        partial = [
            b"",
            b"GET /sites/actionsite HTTP/1.0\r\nHost: x",
            b"POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\nContent-Length: 100\r\n\r\n"
            b"only ten b",
        ]
        for raw in partial:
            with self.subTest(raw=raw[:40]):
                before = len(self.relay.log.records())
                with socket.create_connection(("127.0.0.1", self.port)) as connection:
                    connection.sendall(raw)
                    connection.shutdown(socket.SHUT_WR)
                    self.assertEqual(support.receive_all(connection), b"")
                record = self.wait_record(before)
                self.assertEqual(record["event"], "client-gone")
        # A client that resets its connection mid-body.
        before = len(self.relay.log.records())
        connection = socket.create_connection(("127.0.0.1", self.port))
        connection.sendall(b"POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\n"
                           b"Content-Length: 100\r\n\r\nabc")
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00"
                              b"\x00\x00")
        connection.close()
        self.assertEqual(self.wait_record(before)["event"], "client-gone")
        self.assert_alive()
