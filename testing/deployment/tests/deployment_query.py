"""zeldeploy query: the signed fast-query document, verified by openssl under the test root, its
fields and parts, the signers' chains, the faults, and the refusals of bad arguments."""

import os
import unittest

from tests import support


class QueryTest(support.Folder):
    def write(self, *arguments):
        out = os.path.join(self.folder, "query.txt")
        result = support.zeldeploy("query", "--ca", support.ca_folder(), "--out", out,
                                   *arguments)
        return result, out

    def document(self, *arguments):
        result, out = self.write(*arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as stream:
            return stream.read(), out

    def verify(self, path):
        root = os.path.join(support.ca_folder(), "root.pem")
        return support.openssl("smime", "-verify", "-CAfile", root, "-in", path, "-out",
                               os.devnull, "-purpose", "any")

    def test_fields_and_questions_signed_by_the_operator(self):
        data, path = self.document("--id", "7", "--applicability", "true", "--question", "1+1",
                                   "--question", "a\nb", "--field", "x-extra=1")
        self.assertEqual(self.verify(path).returncode, 0)
        for line in (b"query-id: 7\r\n", b"query-issuer-name: operator\r\n",
                     b"query-issuer-ismo: 1\r\n", b"x-applicable-when: true\r\n",
                     b"x-extra: 1\r\n", b"Content-Type: multipart/digest; boundary=",
                     b"\r\n\r\n1+1\r\n", b"\r\n\r\na\r\nb\r\n"):
            self.assertIn(line, data)
        self.assertNotIn(b"query-context-islc", data)
        for line in data.split(b"\r\n"):
            self.assertNotIn(b"\n", line)

    def test_every_signer_verifies_under_the_root_and_a_tampered_one_does_not(self):
        for signer in ("operator", "owner", "long-chain"):
            with self.subTest(signer=signer):
                _, path = self.document("--id", "7", "--signer", signer)
                self.assertEqual(self.verify(path).returncode, 0)
        _, path = self.document("--id", "7", "--fault", "tampered")
        self.assertNotEqual(self.verify(path).returncode, 0)
        data, _ = self.document("--id", "7", "--fault", "wrong-id")
        self.assertIn(b"query-id: 8\r\n", data)

    def test_bad_arguments_write_nothing(self):
        for arguments in (("--id", "x"), ("--id", "7", "--field", "novalue"),
                          ("--id", "7", "--signer", "nobody")):
            with self.subTest(arguments=arguments):
                result, out = self.write(*arguments)
                self.assertNotEqual(result.returncode, 0)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
