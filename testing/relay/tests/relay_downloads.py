"""Download files of the deployment as the relay serves them: by ordinal and by hash, from an
offset with "Range: bytes=N-", paced at the rate the agent asks for, and with the faults that
change a byte, answer the wrong range or cut the body."""

import atexit
import hashlib
import json
import os
import shutil
import socket
import tempfile
import time

from tests import support

CONTENT = bytes((i * 7919 + 13) % 251 for i in range(30000))
SOURCE = os.path.join(tempfile.mkdtemp(prefix="zelrelay-download-"), "Content1.txt")
# The files (a large one among them) go with the test run.
atexit.register(shutil.rmtree, os.path.dirname(SOURCE), True)
with open(SOURCE, "wb") as _stream:
    _stream.write(CONTENT)
BY_ORDINAL = "/tnmirror/downloads/5/1"
BY_HASH = "/tnmirror/downloads/sha256/" + hashlib.sha256(CONTENT).hexdigest()


class DownloadFilesTest(support.RelayCase):
    make_arguments = ("--download", f"5:1:{SOURCE}")

    def tearDown(self):
        self.control("clear-faults")

    def test_the_manifest_lists_the_file_with_its_size_and_hashes(self):
        manifest = json.loads(self.read_deployment("manifest.json"))
        (download,) = [d for d in manifest["downloads"] if d["action"] == 5]
        self.assertEqual((download["action"], download["ordinal"], download["size"]), (5, 1, 30000))
        self.assertEqual(download["sha256"], hashlib.sha256(CONTENT).hexdigest())
        self.assertEqual(download["sha1"], hashlib.sha1(CONTENT).hexdigest())
        self.assertEqual(download["url"], f"http://127.0.0.1:{self.port}{BY_ORDINAL}")

    def test_a_range_from_an_offset_gets_the_rest(self):
        for target in (BY_ORDINAL, BY_HASH):
            with self.subTest(target):
                whole = self.get(target, [("Range", "bytes=0-")])
                self.assertEqual(whole.status, 200)
                self.assertEqual(whole.body, CONTENT)
                rest = self.get(target, [("Range", "bytes=20000-")])
                self.assertEqual(rest.status, 206)
                self.assertEqual(rest.header("Content-Range"), "bytes 20000-29999/30000")
                self.assertEqual(rest.body, CONTENT[20000:])
        beyond = self.get(BY_ORDINAL, [("Range", "bytes=30000-")])
        self.assertEqual((beyond.status, beyond.body), (200, CONTENT))

    def test_the_asked_rate_paces_the_body_and_is_logged(self):
        before = len(self.relay.log.records())
        started = time.monotonic()
        reply = self.get(BY_ORDINAL, [("Range", "bytes=10000-"),
                                      ("x-zel-download-bytespersecond", "20000")])
        self.assertGreaterEqual(time.monotonic() - started, 0.85)
        self.assertEqual(reply.body, CONTENT[10000:])
        self.assertEqual(self.wait_record(before)["paced_rate"], 20000)

    def test_faults_change_a_byte_answer_from_zero_or_cut_the_body(self):
        self.control(f"fault match={BY_ORDINAL} kind=tamper")
        tampered = self.get(BY_ORDINAL)
        self.assertEqual(len(tampered.body), len(CONTENT))
        self.assertNotEqual(tampered.body, CONTENT)
        self.assertEqual(sum(a != b for a, b in zip(tampered.body, CONTENT)), 1)
        self.control(f"fault match={BY_ORDINAL} kind=bad-range")
        wrong = self.get(BY_ORDINAL, [("Range", "bytes=20000-")])
        self.assertEqual(wrong.status, 206)
        self.assertEqual(wrong.header("Content-Range"), "bytes 0-29999/30000")
        self.assertEqual(wrong.body, CONTENT)
        self.control(f"fault match={BY_ORDINAL} kind=truncate")
        cut = self.get(BY_ORDINAL)
        self.assertEqual(cut.body, CONTENT[:15000])

    def test_the_downloads_of_an_action_are_available_as_one_byte(self):
        self.assertEqual(self.get("/tnmirror/downloads/5/0").body, b"1")
        # An action without files, and the setting off, get an empty body.
        self.assertEqual(self.get("/tnmirror/downloads/6/0").body, b"")
        self.control("set downloads-available=false")
        try:
            self.assertEqual(self.get("/tnmirror/downloads/5/0").body, b"")
        finally:
            self.control("set downloads-available=true")
        self.control("fault match=/tnmirror/downloads/5/0 kind=status status=507")
        self.assertEqual(self.get("/tnmirror/downloads/5/0").status, 507)


class DownloadRequestTest(support.RelayCase):
    """POST /DownloadRequest: one answer line per asked file, by ordinal or by digest."""
    make_arguments = ("--download", f"5:1:{SOURCE}")

    def tearDown(self):
        self.control("set download-request-missing=NotAvailable")
        self.control("set download-request-body=")

    def ask(self, *lines):
        body = "".join(line + "\n" for line in ("0",) + lines).encode()
        return self.post("/DownloadRequest", body)

    def test_held_files_are_available_and_others_take_the_missing_state(self):
        sha256 = hashlib.sha256(CONTENT).hexdigest()
        sha1 = hashlib.sha1(CONTENT).hexdigest()
        other = "ab" * 32
        before = len(self.relay.log.records())
        reply = self.ask(
            "aid=5,index=1,sha1=null,size=30000,url=http%3a%2f%2fexample%2fa",
            "aid=5,index=2,sha1=null,size=1,url=http%3a%2f%2fexample%2fb",
            f"aid=5,index=null,sha1=null,size=30000,url=http%3a%2f%2fexample%2fc,sha256={sha256}",
            f"aid=5,index=null,sha1={sha1},size=30000,url=http%3a%2f%2fexample%2fd",
            f"aid=5,index=null,sha1=null,size=1,url=http%3a%2f%2fexample%2fe,sha256={other}")
        self.assertEqual(reply.status, 200)
        expected = ["0",
                    "aid=5,index=1,sha1=null,state=Available",
                    "aid=5,index=2,sha1=null,state=NotAvailable",
                    f"aid=null,index=null,sha256={sha256},state=Available",
                    f"aid=null,index=null,sha1={sha1},state=Available",
                    f"aid=null,index=null,sha256={other},state=NotAvailable"]
        self.assertEqual(reply.body.decode().split("\n"), expected + [""])
        self.assertEqual(self.wait_record(before)["download_answers"], expected)

    def test_the_settings_choose_the_missing_state_or_the_whole_answer(self):
        self.control("set download-request-missing=ActiveDownloadsNoSpace")
        reply = self.ask("aid=5,index=9,sha1=null,size=1,url=http%3a%2f%2fexample%2fa")
        self.assertEqual(reply.body, b"0\naid=5,index=9,sha1=null,state=ActiveDownloadsNoSpace\n")
        self.control("set download-request-body=0;aid=1,index=1,sha1=null,state=Available")
        reply = self.ask()
        self.assertEqual(reply.body, b"0\naid=1,index=1,sha1=null,state=Available\n")

    def test_a_body_without_version_or_file_is_refused(self):
        for body in (b"", b"aid=5,index=1\n", b"0\naid=5,index=null,sha1=null,size=1\n",
                     b"0\nno fields\n"):
            with self.subTest(body):
                self.assertEqual(self.post("/DownloadRequest", body).status, 400)
        self.assertEqual(self.get("/DownloadRequest").status, 405)


LARGE_SIZE = 192 << 20
LARGE_BLOCK = bytes((i * 131 + 7) % 256 for i in range(1 << 20))
LARGE = os.path.join(os.path.dirname(SOURCE), "Content2.bin")
with open(LARGE, "wb") as _stream:
    for _ in range(LARGE_SIZE // len(LARGE_BLOCK)):
        _stream.write(LARGE_BLOCK)


def peak_resident_bytes():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM in /proc/self/status")


class LargeDownloadTest(support.RelayCase):
    """A download file far larger than what the relay should hold in memory: it is served whole
    and from an offset without the relay reading it into memory (the relay runs in this
    process, whose peak resident memory is reset before each request)."""
    make_arguments = ("--download", f"7:1:{LARGE}")

    def fetch(self, headers):
        """Status, head text, byte count and SHA-256 of the body, read as it comes."""
        digest, count, head, in_body = hashlib.sha256(), 0, b"", False
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as connection:
            connection.sendall(support.request_bytes("GET", "/tnmirror/downloads/7/1", headers))
            while True:
                piece = connection.recv(1 << 20)
                if not piece:
                    break
                if not in_body:
                    head += piece
                    if b"\r\n\r\n" not in head:
                        continue
                    head, _, piece = head.partition(b"\r\n\r\n")
                    in_body = True
                digest.update(piece)
                count += len(piece)
        return int(head.split(b" ")[1]), head.decode("latin-1"), count, digest.hexdigest()

    def test_a_large_file_is_served_whole_and_from_an_offset_without_being_held(self):
        whole = hashlib.sha256()
        for _ in range(LARGE_SIZE // len(LARGE_BLOCK)):
            whole.update(LARGE_BLOCK)
        rest = hashlib.sha256()
        for index in range(LARGE_SIZE // len(LARGE_BLOCK)):
            rest.update(LARGE_BLOCK if index else LARGE_BLOCK[1000:])
        for headers, status, count, digest in (
                ((), 200, LARGE_SIZE, whole.hexdigest()),
                ((("Range", "bytes=1000-"),), 206, LARGE_SIZE - 1000, rest.hexdigest())):
            with self.subTest(headers):
                with open("/proc/self/clear_refs", "w") as clear:
                    clear.write("5")
                before = peak_resident_bytes()
                got_status, head, got_count, got_digest = self.fetch(headers)
                self.assertEqual((got_status, got_count, got_digest), (status, count, digest))
                self.assertIn(f"Content-Length: {count}\r\n", head)
                self.assertLess(peak_resident_bytes() - before, 32 << 20)
