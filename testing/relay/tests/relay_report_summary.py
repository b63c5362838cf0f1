"""report-summary: the sites of each posted report and their relevant messages, and the lines it
gives for requests that are no readable report."""

import json
import os
import subprocess
import tempfile
import unittest

from tests import support

SUMMARY = os.path.join(os.path.dirname(support.ZELRELAY), "report-summary")

REPORT = ("ResultsMessageVersion: 1.4\r\nComputerID: 7\r\n\r\n===\r\n"
          "SiteName: actionsite\r\nSiteVersion: 2\r\nSiteType: Dravin\r\n\r\n=1\r\n=3\r\n"
          "===\r\nSiteName: site-a\r\nSiteVersion: 5\r\nSiteType: Questions\r\n\r\n"
          "===\r\nSiteName: actionsite\r\nSiteVersion: 2\r\nSiteType: Questions\r\n"
          "SiteSubType: ActionResults\r\n\r\n"
          "100: :pending=1:id=100:constrained=0:fac=1:ac=1:act=0:s=Executed:pr=0:pl=0:ec=0:"
          "relevant=False:\r\n"
          "101: :pending=1:id=101:constrained=1:constraint=0:s=Waiting:pr=0:pl=0:\r\n"
          "102: no tagged text\r\n===\r\n")


class ReportSummaryTest(unittest.TestCase):
    def setUp(self):
        self._work = tempfile.TemporaryDirectory(prefix="report-summary-")
        self.work = self._work.name

    def tearDown(self):
        self._work.cleanup()

    def summary_of(self, records):
        log = os.path.join(self.work, "state.log")
        with open(log, "w", encoding="utf-8") as out:
            for record in records:
                out.write(json.dumps(record) + "\n")
            out.write("not json\n")
        done = subprocess.run([support.PYTHON, SUMMARY, log], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode("utf-8").splitlines()

    def test_each_site_of_a_report_its_relevant_messages_and_its_actions(self):
        body = os.path.join(self.work, "4.body")
        with open(body, "wb") as out:
            out.write(REPORT.encode("utf-8"))
        lines = self.summary_of([
            {"event": "request", "number": 3, "path": "/cgi-bin/vavoravozovu/clientregister.exe"},
            {"event": "request", "number": 4, "path": "/cgi-bin/vavoravozovu/PostResults.exe",
             "body_file": body}])
        self.assertEqual(lines, ["report 4: site actionsite version 2 (Dravin): relevant 1 3",
                                 "report 4: site site-a version 5 (Questions): relevant none",
                                 "report 4: action 100 Executed (exit 0)",
                                 "report 4: action 101 Waiting"])

    def test_a_fast_query_report_and_its_answers(self):
        body = os.path.join(self.work, "7.body")
        with open(body, "wb") as out:
            out.write(b"ResultsMessageVersion: 1.4\r\n\r\n===\r\nSiteName: Query\r\n"
                      b"SiteVersion: 1\r\nSiteType: Questions\r\nDravinContext: 7\r\n\r\n"
                      b"1i: string\r\n1: 2\r\n2e: bad\r\n===\r\n")
        lines = self.summary_of([{"event": "request", "number": 7,
                                  "path": "/cgi-bin/vavoravozovu/PostResults.exe",
                                  "body_file": body}])
        self.assertEqual(lines, ["report 7: query 7: 1i: string | 1: 2 | 2e: bad"])

    def test_a_report_without_a_readable_body_says_so(self):
        binary = os.path.join(self.work, "5.body")
        with open(binary, "wb") as out:
            out.write(b"\xff\xfe\x00encrypted")
        lines = self.summary_of([
            {"event": "request", "number": 5, "path": "/cgi-bin/vavoravozovu/PostResults.exe",
             "body_file": binary},
            {"event": "request", "number": 6, "path": "/cgi-bin/vavoravozovu/PostResults.exe"}])
        self.assertEqual(lines, [
            "report 5: no readable body (kept encrypted or not kept)",
            "report 6: no readable body (kept encrypted or not kept)"])


if __name__ == "__main__":
    unittest.main()
