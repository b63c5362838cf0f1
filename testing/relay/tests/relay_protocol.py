"""What the relay answers: registration and the relay questions, command polls, directories at
the site URLs and through the mirror, the deployment's files, reports and uploads; and what its
log keeps of each request."""

import email.utils
import hashlib
import json
import os
import socket
import time
import urllib.parse

from tests import support

REGISTRATION = "/cgi-bin/vavoravozovu/clientregister.exe"

# A first registration as the agent sends it: the query of the registration URL and the extra
# request header lines, each ended by CR LF.
REGISTER_HEAD = (
    b"GET /cgi-bin/vavoravozovu/clientregister.exe?RequestType=RegisterMe60"
    b"&ClientVersion=10.0.16.61&Body=0&SequenceNumber=0&MinRelayVersion=6.0.0.0"
    b"&CanHandleMVPings=1&Root=http://127.0.0.1%3A52311&AdapterInfo=00-11-22-33-44-55_"
    b"127.0.0.0%2F8_127.0.0.1_0%2C HTTP/1.0\r\n"
    b"User-Agent: Tarnel ZELClient\r\n"
    b"Host: 127.0.0.1\r\n"
    b"x-tarnel-ridezevi-deployment-serial-number: 4242\r\n"
    b"x-tarnel-ridezevi-register-mac-list: 00%3A11%3A22%3A33%3A44%3A55\r\n"
    b"x-tarnel-ridezevi-register-hardware-type: 0\r\n"
    b"x-tarnel-ridezevi-relay-chain: 1\r\n"
    b"x-zel-persistent-address: 127.0.0.1\r\n"
    b"\r\n")


class RegistrationTest(support.RelayCase):
    settings = {"agent-udp-port": "40123"}

    def test_a_registration_request_gets_the_computer_id_and_the_log_keeps_its_head(self):
        before = len(self.relay.log.records())
        response = support.Response(support.exchange(self.port, REGISTER_HEAD))
        self.assertEqual(response.status, 200)
        self.assertEqual(response.header("x-tarnel-ridezevi-computerid"), "12345,4,40123")
        self.assertEqual(response.header("x-tarnel-clientregister-version"), "8.5.594.0")
        self.assertEqual(response.header("x-tarnel-localrelay-version"), "8.5.594.0")
        self.assertEqual(response.header("x-tarnel-server"), "1;main")
        self.assertEqual(response.header("Content-Length"), "0")
        self.assertTrue(response.head.startswith(b"HTTP/1.0 200 OK\r\n"))
        served = email.utils.parsedate_to_datetime(response.header("Date")).timestamp()
        self.assertLess(abs(served - time.time()), 60)
        records = self.relay.log.records()
        self.assertEqual(len(records), before + 1)
        record = records[-1]
        self.assertEqual(record["raw_head"].encode("latin-1"), REGISTER_HEAD)
        self.assertEqual(record["request_type"], "RegisterMe60")
        self.assertEqual(record["headers"][2],
                         ["x-tarnel-ridezevi-deployment-serial-number", "4242"])
        self.assertEqual(record["status"], 200)
        self.assertFalse(record["tls"])
        with open(self.relay.log.path, encoding="utf-8") as stream:
            logged = [json.loads(line) for line in stream]
        self.assertEqual(logged[-1]["raw_head"].encode("latin-1"), REGISTER_HEAD)

    def test_settings_shape_the_registration_reply(self):
        cases = [
            ({"computer-id": "77"}, "x-tarnel-ridezevi-computerid", "77,4,40123"),
            ({"report-part": "1,17"}, "x-tarnel-ridezevi-computerid", "12345,4,40123,1,17"),
            ({"computerid-value": "123;4,5"}, "x-tarnel-ridezevi-computerid", "123;4,5"),
            ({"version": "8.5.862.0"}, "x-tarnel-localrelay-version", "8.5.862.0"),
            ({"relay-version": "9.5.0.1"}, "x-tarnel-localrelay-version", "9.5.0.1"),
            ({"status": "Invalid Sequence Number"}, "x-tarnel-clientregister-status",
             "Invalid Sequence Number"),
            ({"server": "7;other"}, "x-tarnel-server", "7;other"),
            ({"authenticating": "true"}, "x-tarnel-authenticating", "true"),
            ({"forcerefresh": "true"}, "x-zel-command-forcerefresh", "true"),
            ({"persistent": "0"}, "x-zel-persistent-connection", "0"),
            ({"relay-chain": "r:1(zelrelay)"}, "x-tarnel-ridezevi-relay-chain", "r:1(zelrelay)"),
            ({"adapter-info": "00-11-22-33-44-55_10.1.0.0/16_10.1.2.3_1"},
             "x-zel-wakeonlan-adapterinfo", "00-11-22-33-44-55_10.1.0.0/16_10.1.2.3_1"),
        ]
        for setting, header, value in cases:
            with self.subTest(setting=setting):
                try:
                    self.relay.settings.update(setting)
                    response = self.get(f"{REGISTRATION}?RequestType=RegisterMe")
                    self.assertEqual(response.header(header), value)
                finally:
                    self.relay.settings.update({k: "" for k in setting})
        self.assertIsNone(self.get(f"{REGISTRATION}?RequestType=RegisterMe").header(
            "x-tarnel-clientregister-status"))

    def test_markers_and_skew(self):
        self.control("set marker=Error:%20Different%20Deployment skew=-3600")
        try:
            response = self.get(f"{REGISTRATION}?RequestType=InvalidateAndReRegisterMe")
        finally:
            self.control("set marker= skew=0")
        self.assertEqual(response.body, b"Error: Different Deployment\r\n")
        served = email.utils.parsedate_to_datetime(response.header("Date")).timestamp()
        self.assertLess(abs(served - (time.time() - 3600)), 60)

    def test_relay_questions(self):
        cases = [
            ("?RequestType=Version", [("x-tarnel-ridezevi-status", "1"),
                                      ("x-dravin-site-gather-url",
                                       f"http://127.0.0.1:{self.port}/sites/actionsite")]),
            ("?RequestType=GetComputerID", [("x-tarnel-ridezevi-getcomputerid-result", "1")]),
            ("?RequestType=IsDescendant&ComputerID=12345",
             [("x-tarnel-ridezevi-isdescendant-result", "false")]),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                response = self.get(REGISTRATION + query)
                self.assertEqual(response.status, 200)
                for name, value in expected:
                    self.assertEqual(response.header(name), value)
        chain = self.get("/relay-chain-version?Version=10.0.7")
        self.assertEqual(chain.header("x-tarnel-ridezevi-status"), "1")
        unknown = self.get(REGISTRATION + "?RequestType=Frobnicate")
        self.assertEqual((unknown.status, unknown.body), (200, b"Error: unknown request type\r\n"))
        self.assertEqual(self.get(REGISTRATION).status, 400)


    def test_a_reply_read_to_its_length_finds_its_record_in_the_log(self):
        # The client stops reading at the reply's length, without waiting for the close, and
        # asks for the log at once, while the relay is slow to add the record.
        log = self.relay.log
        add = log.add

        def slow_add(*arguments, **keywords):
            time.sleep(0.5)
            return add(*arguments, **keywords)

        cases = [("no body", REGISTER_HEAD, b""),
                 ("a body", support.request_bytes("GET", REGISTRATION + "?RequestType=Frobnicate"),
                  b"Error: unknown request type\r\n")]
        for name, sent, expected in cases:
            with self.subTest(name):
                before = len(log.records())
                log.add = slow_add
                try:
                    with socket.create_connection(("127.0.0.1", self.port), timeout=10) as raw:
                        raw.sendall(sent)
                        reply = b""
                        while b"\r\n\r\n" not in reply:
                            reply += raw.recv(65536)
                        response = support.Response(reply)
                        while len(response.body) < int(response.header("Content-Length")):
                            response.body += raw.recv(65536)
                        found = self.control(f"requests from={before + 1}")
                finally:
                    log.add = add
                self.assertEqual(response.body, expected)
                self.assertEqual(found[0], "ok count=1")
                self.assertIn("RequestType=", found[1])


class PollTest(support.RelayCase):
    POLL = REGISTRATION + "?RequestType=FetchCommands&ComputerID=12345&CanHandleMVPings=1"

    def test_a_queued_register_command_comes_once_in_head_and_body(self):
        self.control("queue line=x-zel-command-register:%205")
        first = self.get(self.POLL)
        self.assertEqual(first.status, 200)
        self.assertEqual(first.header("x-tarnel-ridezevi-status"), "1")
        self.assertEqual(first.head.count(b"\r\nx-zel-command-register: 5\r\n"), 1)
        self.assertEqual(first.body, b"x-zel-command-register: 5\r\n")
        second = self.get(self.POLL)
        self.assertNotIn(b"x-zel-command-register", second.raw)

    def test_lines_go_where_they_are_queued(self):
        self.control("queue line=x-zel-command-siteversion:%20http://a/actionsite%203 where=head")
        self.control("queue line=x-zel-command-resendreport:%205%201%202 where=body")
        response = self.get(self.POLL)
        self.assertIn(b"\r\nx-zel-command-siteversion: http://a/actionsite 3\r\n", response.head)
        self.assertNotIn(b"siteversion", response.body)
        self.assertEqual(response.body, b"x-zel-command-resendreport: 5 1 2\r\n")
        self.assertNotIn(b"resendreport", response.head)

    def test_a_queued_line_must_be_one_line(self):
        for line in ("queue line=a%0D%0Ab", "queue line=", "queue line=no-colon where=head",
                     "queue line=x:%201 where=everywhere"):
            with self.subTest(line=line):
                self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))


class GatherTest(support.RelayCase):
    def manifest(self):
        return json.loads(self.read_deployment("manifest.json"))

    def test_the_site_url_answers_the_current_list_and_an_empty_body_when_valid(self):
        current = self.read_deployment("sites/actionsite/2/list")
        response = self.get("/sites/actionsite?Time=01Jan12:00:00&rand=0a1b2c3d&ManyVersionSha1=x")
        self.assertEqual((response.status, response.body), (200, current))
        self.assertEqual(response.header("x-tarnel-directory-server-site-version"), "2")
        email.utils.parsedate_to_datetime(response.header("x-tarnel-directory-server-date"))
        self.assertIsNone(response.header("x-zelgather-fullsite-url"))
        valid = [("x_tarnel_client_site_version", "2"), ("x_tarnel_client_valid", "true")]
        unchanged = self.get("/sites/actionsite?Time=x", valid)
        self.assertEqual((unchanged.status, unchanged.body), (200, b""))
        self.assertEqual(unchanged.header("Content-Length"), "0")
        older = self.get("/sites/actionsite", [("x_tarnel_client_site_version", "1"),
                                                ("x_tarnel_client_valid", "true")])
        self.assertEqual(older.body, current)
        not_valid = self.get("/sites/actionsite", [("x_tarnel_client_site_version", "2")])
        self.assertEqual(not_valid.body, current)

    def test_the_mirror_answers_the_site_with_the_relays_gather_headers(self):
        base = f"http://127.0.0.1:{self.port}"
        target = (f"/cgi-bin/vavoravozovu/ZELGatherMirror.exe?url={base}/sites/actionsite"
                  "&Time=01Jan12:00:00&rand=0a1b2c3d&ManyVersionSha1=x")
        response = self.get(target, [("x_tarnel_client_site_version", "1")])
        self.assertEqual(response.body, self.read_deployment("sites/actionsite/2/list"))
        self.assertEqual(response.header("x-zelgather-fullsite-url"),
                         f"{base}/sites/actionsite/2/fullsite")
        self.assertEqual(response.header("x-zelgather-fullsite-size"),
                         str(len(self.read_deployment("sites/actionsite/2/fullsite"))))
        self.assertEqual(response.header("x-zelgather-diffsite-url"),
                         f"{base}/sites/actionsite/2/diff/1")
        self.assertEqual(response.header("x-zel-http-local-addr"),
                         f"{base}/sites/actionsite/2/files/")
        # What the relay announces is served, also in the lower case the agent asks for.
        for header in ("x-zelgather-fullsite-url", "x-zelgather-diffsite-url"):
            path = urllib.parse.urlsplit(response.header(header).lower()).path
            self.assertEqual(self.get(path).status, 200)
        unknown = self.get("/cgi-bin/vavoravozovu/ZELGatherMirror.exe?url=http://x/sites/nosite")
        self.assertEqual(unknown.status, 404)

    def test_announce_and_fullsite_size_narrow_the_mirror_headers(self):
        target = ("/cgi-bin/vavoravozovu/ZELGatherMirror.exe?url="
                  f"http://127.0.0.1:{self.port}/sites/actionsite")
        held = [("x_tarnel_client_site_version", "1")]
        self.control("set announce=fullsite fullsite-size=0")
        try:
            response = self.get(target, held)
            self.assertEqual(response.header("x-zelgather-fullsite-size"), "0")
            self.assertIsNone(response.header("x-zelgather-diffsite-url"))
            self.assertIsNone(response.header("x-zel-http-local-addr"))
            self.control("set announce=diff,local fullsite-size=")
            response = self.get(target, held)
            self.assertIsNone(response.header("x-zelgather-fullsite-url"))
            self.assertIsNotNone(response.header("x-zelgather-diffsite-url"))
            self.assertIsNotNone(response.header("x-zel-http-local-addr"))
        finally:
            self.control("set announce=fullsite,diff,local fullsite-size=")
        self.control("set server-date=not%20a%20date")
        try:
            self.assertEqual(self.get(target, held).header("x-tarnel-directory-server-date"),
                             "not a date")
        finally:
            self.control("set server-date=")
        for line in ("set announce=fullsite,list", "set fullsite-size=big"):
            self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))

    def test_a_rewritten_deployment_file_is_served_with_its_new_bytes(self):
        relative = "sites/actionsite/2/fullsite"
        original = self.read_deployment(relative)
        path = os.path.join(self.deployment, *relative.split("/"))
        self.assertEqual(self.get("/" + relative).body, original)
        try:
            changed = bytes([original[0] ^ 1]) + original[1:]
            with open(path, "r+b") as stream:
                stream.write(changed[:1])
            self.assertEqual(self.get("/" + relative).body, changed)
        finally:
            with open(path, "wb") as stream:
                stream.write(original)
        self.assertEqual(self.get("/" + relative).body, original)

    def test_site_version_chooses_the_version_the_directory_answers(self):
        self.control("site-version site=actionsite version=1")
        try:
            response = self.get("/sites/actionsite")
            self.assertEqual(response.body, self.read_deployment("sites/actionsite/1/list"))
            self.assertEqual(response.header("x-tarnel-directory-server-site-version"), "1")
        finally:
            self.control("site-version site=actionsite version=2")
        for line in ("site-version site=actionsite version=3", "site-version site=no version=1"):
            self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))

    def test_list_entries_match_the_files_served(self):
        for tag, site in self.manifest()["sites"].items():
            for version, description in site["versions"].items():
                listed = self.read_deployment(description["list"])
                entries = [block for block in listed.split(b"\r\n\r\n") if b"\r\nSIZE: " in block]
                self.assertTrue(entries)
                for block in entries:
                    fields = dict(line.split(": ", 1) for line in
                                  block.decode().split("\r\n") if ": " in line)
                    with self.subTest(tag=tag, version=version, url=fields["URL"]):
                        response = self.get(urllib.parse.urlsplit(fields["URL"]).path)
                        self.assertEqual(response.status, 200)
                        self.assertEqual(fields["SIZE"], str(len(response.body)))
                        self.assertEqual(fields["HASHINFO"],
                                         "sha256," + hashlib.sha256(response.body).hexdigest())

    def test_every_manifest_file_is_served_byte_for_byte_in_any_letter_case(self):
        for path, relative in self.manifest()["files"].items():
            with self.subTest(path=path):
                quoted = urllib.parse.quote(path)
                expected = self.read_deployment(relative)
                self.assertEqual(self.get(quoted).body, expected)
                self.assertEqual(self.get(quoted.upper().replace("%", "%")).body, expected)

    def test_head_requests_get_the_head_alone(self):
        response = support.Response(support.exchange(
            self.port, b"HEAD /sites/actionsite/1/fullsite HTTP/1.0\r\n\r\n"))
        self.assertEqual(response.status, 200)
        self.assertEqual(response.body, b"")
        self.assertEqual(response.header("Content-Length"),
                         str(len(self.read_deployment("sites/actionsite/1/fullsite"))))


class ReportAndUploadTest(support.RelayCase):
    UPLOAD = "/cgi-bin/vavoravozovu/postfile.exe"

    def test_a_1000_byte_upload_in_two_ranges(self):
        data = os.urandom(1000)
        first = self.post(f"{self.UPLOAD}?sha256=report.bin&range=0,199,1000", data[:200])
        self.assertEqual(first.header("x-zel-upload-result"), "Success=200,0,0")
        second = self.post(f"{self.UPLOAD}?sha256=report.bin&range=200,999,1000", data[200:])
        self.assertEqual(second.header("x-zel-upload-result"), "Success=1000,0,0")
        with open(self.relay.uploads.path("sha256", "report.bin"), "rb") as stream:
            self.assertEqual(stream.read(), data)
        again = self.post(f"{self.UPLOAD}?sha256=report.bin&range=0,199,1000", data[:200])
        self.assertEqual(again.header("x-zel-upload-result"), "Success=1000,0,0")

    def test_a_probe_learns_where_to_go_on_and_rates_come_from_the_settings(self):
        data = bytes(range(256)) * 4
        self.post(f"{self.UPLOAD}?sha1=part.bin&range=0,199,1024", data[:200])
        self.control("set upload-rate=5000 upload-limit=2048")
        try:
            probe = self.post(f"{self.UPLOAD}?sha1=part.bin&range=0,199,1024", data[:200])
            self.assertEqual(probe.header("x-zel-upload-result"), "Success=200,5000,2048")
            gap = self.post(f"{self.UPLOAD}?sha1=part.bin&range=300,399,1024", data[300:400])
            self.assertEqual(gap.header("x-zel-upload-result"), "Success=200,5000,2048")
        finally:
            self.control("set upload-rate=0 upload-limit=0")
        rest = self.post(f"{self.UPLOAD}?sha1=part.bin&range=200,1023,1024", data[200:])
        self.assertEqual(rest.header("x-zel-upload-result"), "Success=1024,0,0")

    def test_bad_uploads_are_refused(self):
        cases = [f"{self.UPLOAD}?range=0,9,10", f"{self.UPLOAD}?sha1=f.bin",
                 f"{self.UPLOAD}?sha1=f.bin&range=0,9", f"{self.UPLOAD}?sha1=f.bin&range=9,0,10",
                 f"{self.UPLOAD}?sha1=f.bin&range=0,10,10", f"{self.UPLOAD}?sha1=..&range=0,9,10",
                 f"{self.UPLOAD}?sha1=a%2Fb&range=0,9,10", f"{self.UPLOAD}?..=f&range=0,9,10",
                 f"{self.UPLOAD}?sha1=f.bin&range=0,8,10"]
        for target in cases:
            with self.subTest(target=target):
                self.assertEqual(self.post(target, b"0123456789").status, 400)
        self.assertEqual(self.get(f"{self.UPLOAD}?sha1=f.bin&range=0,9,10").status, 405)
        self.assertFalse(os.path.exists(os.path.join(self.relay.uploads.folder, "..")
                                        + "/f"))

    def test_a_report_post_is_kept_and_acknowledged(self):
        body = b"ResultsMessageVersion: 1.4\r\nComputerID: 12345\r\n\r\n===\r\n" + os.urandom(64)
        response = self.post("/cgi-bin/vavoravozovu/PostResults.exe", body,
                             [("x-tarnel-ridezevi", "1"),
                              ("content-type", "application/x-tarnel-ridezevi-report")])
        self.assertEqual(response.header("x-tarnel-ridezevi-status"), "1")
        record = self.last_record()
        self.assertEqual(record["body_sha256"], hashlib.sha256(body).hexdigest())
        self.assertEqual(record["body_length"], len(body))
        with open(record["body_file"], "rb") as stream:
            self.assertEqual(stream.read(), body)

    def test_a_report_answer_carries_the_status_setting_or_no_status_header(self):
        for value, expected in (("0", "0"), ("2", "2"), ("", None)):
            with self.subTest(value=value):
                self.relay.settings.update({"report-status": value})
                try:
                    response = self.post("/cgi-bin/vavoravozovu/PostResults.exe", b"x", [])
                finally:
                    self.relay.settings.update({"report-status": "1"})
                self.assertEqual(response.status, 200)
                self.assertEqual(response.header("x-tarnel-ridezevi-status"), expected)
