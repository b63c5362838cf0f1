"""The relay's fast-query documents: a document served by id with the status header the
query-status setting gives (none when empty), read afresh for each request, 404 for an id
without one, and the control command's refusals."""

import os
import unittest

from tests import support

TARGET = "/retrieve-query-content?query-id={}"


class QueryTest(support.RelayCase):
    def tearDown(self):
        self.control("set query-status=1")

    def document(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as stream:
            stream.write(data)
        return path

    def test_a_document_is_served_by_id_with_its_status(self):
        path = self.document("seven.txt", b"query seven\r\n")
        self.control(f"query id=7 file={path}")
        answer = self.get(TARGET.format(7))
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.body, b"query seven\r\n")
        self.assertEqual(answer.header("x-tarnel-ridezevi-status"), "1")
        self.document("seven.txt", b"rewritten\r\n")
        self.assertEqual(self.get(TARGET.format(7)).body, b"rewritten\r\n")
        for status, expected in (("0", "0"), ("", None)):
            with self.subTest(status=status):
                self.control(f"set query-status={status}")
                self.assertEqual(self.get(TARGET.format(7)).header("x-tarnel-ridezevi-status"),
                                 expected)

    def test_an_id_without_a_document_answers_404(self):
        for target in (TARGET.format(8), "/retrieve-query-content", TARGET.format("x")):
            with self.subTest(target=target):
                self.assertEqual(self.get(target).status, 404)

    def test_refusals(self):
        path = self.document("refused.txt", b"x")
        for line in ("query id=7", f"query file={path}", f"query id=-1 file={path}",
                     f"query id=4294967296 file={path}", "query id=7 file=/nonexistent"):
            with self.subTest(line=line):
                self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))


if __name__ == "__main__":
    unittest.main()
