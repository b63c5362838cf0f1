"""The control command `reports`: each plain report post read into its header fields and its
sections with their lines, a signed one by its first part, an encrypted one only noted, and
damaged posts that give what they hold and never an error."""

import unittest

from relaylib import envelopes, reports, wire
from tests import support

REPORT = (b"ResultsMessageVersion: 1.4\r\nComputerID: 7\r\n\r\n===\r\n"
          b"SiteName: actionsite\r\nSiteVersion: 2\r\nSiteSubType: ActionResults\r\n\r\n"
          b"=100\r\n:s=Executed\r\n:ec=3\r\n===\r\n"
          b"SiteName: site-a\r\nSiteVersion: 5\r\n\r\n1i: string\r\n\r\nkept: after a gap\r\n"
          b"===\r\n")

SIGNED = (b"MIME-Version: 1.0\r\nContent-Type: multipart/signed; protocol=\"application/pkcs7-"
          b"signature\"; micalg=sha-256; boundary=\"----B0UND\"\r\n\r\n"
          b"This is an S/MIME signed message\r\n\r\n------B0UND\r\n"
          b"Content-Type: application/octet-stream\r\n\r\n" + REPORT +
          b"\r\n------B0UND\r\nContent-Type: application/pkcs7-signature\r\n\r\nAAAA\r\n"
          b"------B0UND--\r\n")


def fields(text):
    return [tuple(line.split(": ", 1)) for line in text.split("\r\n") if line]


class ParseTest(unittest.TestCase):
    def test_fields_sections_and_lines(self):
        report = reports.parse(REPORT)
        self.assertEqual(report["fields"], [("ResultsMessageVersion", "1.4"), ("ComputerID", "7")])
        self.assertEqual([s["fields"] for s in report["sections"]], [
            [("SiteName", "actionsite"), ("SiteVersion", "2"), ("SiteSubType", "ActionResults")],
            [("SiteName", "site-a"), ("SiteVersion", "5")]])
        self.assertEqual(report["sections"][0]["lines"], ["=100", ":s=Executed", ":ec=3"])
        self.assertEqual(report["sections"][1]["lines"],
                         ["1i: string", "", "kept: after a gap"],
                         "a field-like line after the fields is a line")

    def test_damaged_reports_give_what_they_hold(self):
        cases = [
            (b"", [], []),
            (b"\xff\xfe\x00 not a report", [], []),
            (b"ResultsMessageVersion: 1.4\r\nComputerID: 7", [("ResultsMessageVersion", "1.4"),
                                                           ("ComputerID", "7")], []),
            (b"ResultsMessageVersion: 1.4\r\n\r\n===\r\nSiteName: cut",
             [("ResultsMessageVersion", "1.4")], [[("SiteName", "cut")]]),
            (b"===\n=12\n===\n===\n", [], [[]]),
            (b"A: 1\nline in the head\n===\nSiteName: \xc3\xa9\xff\n", [("A", "1")],
             [[("SiteName", "\u00e9\udcff")]]),
        ]
        for text, head, sections in cases:
            with self.subTest(text=text):
                report = reports.parse(text)
                self.assertEqual(report["fields"], head)
                self.assertEqual([s["fields"] for s in report["sections"]], sections)

    def test_a_signed_report_is_read_by_its_first_part(self):
        self.assertEqual(reports.first_part(SIGNED), REPORT)
        pairs, sections = reports.read(SIGNED)
        self.assertTrue(pairs["signed"])
        self.assertEqual(len(sections), 2)
        for broken in (SIGNED.replace(b"boundary=", b"b="), SIGNED.split(b"------B0UND\r\n")[0],
                       SIGNED[:SIGNED.index(b"\r\n------B0UND\r\nContent-Type: application/p")]):
            pairs, sections = reports.read(broken)
            self.assertTrue(pairs["signed"])
            self.assertNotEqual(pairs["note"], "")
            self.assertEqual(sections, [])

    def test_an_encrypted_report_is_only_noted(self):
        pairs, sections = reports.read(envelopes.ENCRYPTED + b"ResultsMessageVersion: 1.4\r\n")
        self.assertEqual(pairs, {"encrypted": True, "signed": False,
                                 "note": "encrypted, not opened"})
        self.assertEqual(sections, [])


class ReportsCommandTest(support.RelayCase):
    tls = "off"

    def test_each_post_becomes_a_report_record_and_its_section_records(self):
        before = len(self.relay.log.records())
        target = "/cgi-bin/vavoravozovu/PostResults.exe"
        for body in (REPORT, SIGNED, envelopes.ENCRYPTED + b"x", b"\x00\xff"):
            self.assertEqual(self.post(target, body).status, 200)
        self.get("/cgi-bin/vavoravozovu/Register.exe?RequestType=RegisterMe60")
        reply = self.control("reports")
        count = int(wire.parse_record(reply[0][3:])["count"])
        self.assertEqual(count, len(reply) - 1)
        records = [wire.parse_record(line) for line in reply[1:]]
        records = [r for r in records if int(r["number"]) > before]
        kinds = [(r["kind"], r.get("index")) for r in records]
        self.assertEqual(kinds, [("report", None), ("section", "0"), ("section", "1"),
                                 ("report", None), ("section", "0"), ("section", "1"),
                                 ("report", None), ("report", None)])
        plain = records[0]
        self.assertEqual((plain["encrypted"], plain["signed"], plain["sections"]), ("0", "0", "2"))
        self.assertEqual(fields(plain["fields"]), [("ResultsMessageVersion", "1.4"),
                                                   ("ComputerID", "7")])
        self.assertEqual(fields(records[1]["fields"])[2], ("SiteSubType", "ActionResults"))
        self.assertEqual(records[1]["lines"], "=100\r\n:s=Executed\r\n:ec=3\r\n")
        self.assertEqual(records[3]["signed"], "1")
        self.assertEqual(records[4]["lines"], records[1]["lines"])
        self.assertEqual((records[6]["encrypted"], records[6]["note"]),
                         ("1", "encrypted, not opened"))
        self.assertEqual((records[7]["sections"], records[7]["fields"]), ("0", ""))


if __name__ == "__main__":
    unittest.main()
