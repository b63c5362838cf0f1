"""The relay as the cloud instance-metadata services: each provider's path answers only with its
provider's header, the token and the documents a test sets, the faults on these paths, the
control command's refusals, and all of it without a deployment."""

import os
import shutil
import tempfile
import unittest

from relaylib import server
from tests import support

TOKEN = "/latest/api/token"
AWS = "/latest/dynamic/instance-identity/document"
AZURE = "/metadata/instance?api-version=2023-07-01"
GOOGLE = "/computeMetadata/v1/instance/?recursive=true"
TTL = ("X-aws-ec2-metadata-token-ttl-seconds", "3")
AZURE_HEADER = ("Metadata", "true")
GOOGLE_HEADER = ("Metadata-Flavor", "Google")


class MetadataTest(support.RelayCase):
    def setUp(self):
        for provider in ("aws", "azure", "google"):
            self.control(f"metadata provider={provider} document=")
        self.control("metadata token=")

    def tearDown(self):
        self.control("clear-faults")

    def put(self, target, headers=()):
        return support.request(self.port, "PUT", target, headers)

    def test_each_provider_answers_only_with_its_header(self):
        self.control('metadata provider=aws document={"p":"aws"}')
        self.control('metadata provider=azure document={"p":"azure"}')
        self.control('metadata provider=google document={"p":"google"}')
        cases = [(AWS, [], b'{"p":"aws"}'),
                 (AZURE, [AZURE_HEADER], b'{"p":"azure"}'),
                 (GOOGLE, [GOOGLE_HEADER], b'{"p":"google"}')]
        for target, headers, document in cases:
            with self.subTest(target=target):
                answer = self.get(target, headers)
                self.assertEqual(answer.status, 200)
                self.assertEqual(answer.body, document)
                for header in headers:
                    self.assertIn(list(header), self.last_record()["headers"])
        refused = [(AZURE, []), (AZURE, [("Metadata", "false")]), (GOOGLE, []),
                   (GOOGLE, [("Metadata-Flavor", "google")]), (GOOGLE, [AZURE_HEADER])]
        for target, headers in refused:
            with self.subTest(target=target, headers=headers):
                self.assertEqual(self.get(target, headers).status, 400)
                self.assertEqual(self.last_record()["event"], "bad-request")
        self.assertEqual(self.get("/computeMetadata/v1/instance/", [GOOGLE_HEADER]).status, 404)

    def test_a_document_or_token_not_set_answers_404(self):
        self.assertEqual(self.get(AWS).status, 404)
        self.assertEqual(self.get(AZURE, [AZURE_HEADER]).status, 404)
        self.assertEqual(self.get(GOOGLE, [GOOGLE_HEADER]).status, 404)
        self.assertEqual(self.put(TOKEN, [TTL]).status, 404)

    def test_the_token_is_put_for_with_a_validity_and_then_checked(self):
        self.control("metadata token=session-1")
        self.control('metadata provider=aws document={"p":"aws"}')
        self.assertEqual(self.put(TOKEN).status, 400)
        self.assertEqual(self.put(TOKEN, [("X-aws-ec2-metadata-token-ttl-seconds", "x")]).status,
                         400)
        answer = self.put(TOKEN, [TTL])
        self.assertEqual((answer.status, answer.body), (200, b"session-1"))
        self.assertEqual(self.last_record()["method"], "PUT")
        self.assertEqual(self.get(TOKEN).status, 405)
        self.assertEqual(self.put(AWS).status, 405)
        with_token = self.get(AWS, [("X-aws-ec2-metadata-token", "session-1")])
        self.assertEqual((with_token.status, with_token.body), (200, b'{"p":"aws"}'))
        self.assertEqual(self.get(AWS, [("X-aws-ec2-metadata-token", "other")]).status, 401)
        self.assertEqual(self.get(AWS).status, 200)
        self.control("metadata token=jeton-%C3%A9")
        self.assertEqual(self.get(AWS, [("X-aws-ec2-metadata-token", "jeton-\u00e9")]).status,
                         200)
        self.control("metadata token=")
        self.assertEqual(self.get(AWS, [("X-aws-ec2-metadata-token", "session-1")]).status, 401)

    def test_documents_are_served_byte_for_byte(self):
        self.control("metadata provider=google document=%FF%FE{}")
        self.assertEqual(self.get(GOOGLE, [GOOGLE_HEADER]).body, b"\xff\xfe{}")
        self.control("metadata token=a%0D%0AX-Evil:%201")
        self.assertEqual(self.put(TOKEN, [TTL]).body, b"a\r\nX-Evil: 1")

    def test_faults_shape_the_metadata_answers(self):
        self.control("metadata token=session-1")
        self.control("fault match=/latest/api/token kind=status status=403")
        self.assertEqual(self.put(TOKEN, [TTL]).status, 403)
        self.assertEqual(self.put(TOKEN, [TTL]).status, 200)
        self.control('metadata provider=azure document={"long":"enough"}')
        self.control("fault match=/metadata/instance kind=truncate")
        cut = self.get(AZURE, [AZURE_HEADER])
        self.assertEqual(cut.body, b'{"long":"enough"}'[:8])
        self.assertEqual(cut.header("Content-Length"), "17")

    def test_the_control_command_refuses_what_it_cannot_set(self):
        for line in ("metadata", "metadata provider=other document=x", "metadata provider=aws",
                     "metadata token=x provider=aws", "metadata document=x"):
            with self.subTest(line=line):
                self.assertTrue(self.relay.control.execute(line)[0].startswith("error"))


class WithoutDeploymentTest(unittest.TestCase):
    def test_the_metadata_services_need_no_deployment(self):
        work = tempfile.mkdtemp(prefix="zelrelay-metadata-")
        relay = server.Relay(os.path.join(work, "none"), os.path.join(work, "relay.log"))
        relay.start()
        try:
            relay.control.execute("metadata provider=google document={}")
            answer = support.request(relay.port, "GET", GOOGLE, [GOOGLE_HEADER])
            self.assertEqual((answer.status, answer.body), (200, b"{}"))
            self.assertEqual(support.request(relay.port, "GET", "/sites/x").status, 404)
        finally:
            relay.stop()
            shutil.rmtree(work, ignore_errors=True)
        self.assertEqual(relay.log.errors(), [])


if __name__ == "__main__":
    unittest.main()
