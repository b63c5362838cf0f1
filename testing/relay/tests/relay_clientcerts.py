"""The relay's client certificate authority and the reports it opens: key exchanges that issue
from the deployment's client authority for the registered computer only, the manual forms behind
Basic authorization, updates only for a TLS client certificate of that authority, the answers a
test sets, and encrypted and signed report bodies opened to their plain text."""

import base64
import datetime
import os
import socket
import ssl
import struct
import subprocess
import tempfile
import zlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa

from tests import support

NAME = x509.ObjectIdentifier("2.5.4.41")
VERSION = x509.ObjectIdentifier("1.3.6.1.4.1.30517.13")
OPENSSL = os.environ.get("ZEL_OPENSSL", "/usr/bin/openssl")
KEY_EXCHANGE = "/key-exchange?CertificateRefreshCapable=1"
UPDATE = "/update-client-certificate?computer-id=12345&CertificateRefreshCapable=1"


def certificate_request(key, subject="ComputerID:12345", identifier="ComputerID: 12345"):
    csr = (x509.CertificateSigningRequestBuilder()
           .subject_name(x509.Name([x509.NameAttribute(NAME, subject)]))
           .sign(key, hashes.SHA256()))
    return (csr.public_bytes(serialization.Encoding.PEM) + b"-----BEGIN IDENTIFIER-----\r\n" +
            f"{identifier}\r\nHostname: h\r\n".encode() + b"-----END IDENTIFIER-----")


def certificates(body):
    pems = [b"-----BEGIN CERTIFICATE-----" + piece.split(b"-----END CERTIFICATE-----")[0] +
            b"-----END CERTIFICATE-----" for piece in body.split(b"-----BEGIN CERTIFICATE-----")[1:]]
    return [x509.load_pem_x509_certificate(pem) for pem in pems]


def basic(password):
    return ("Authorization", "Basic " + base64.b64encode(f"agent:{password}".encode()).decode())


class ClientCertificateTest(support.RelayCase):
    settings = {"manual-password": "sesame"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.key = rsa.generate_private_key(public_exponent=65537, key_size=2048)

    def setUp(self):
        self.control("set certificate-answer=both certificate-status=1 client-version= "
                     "client-start-days=1 client-validity-days=398")

    def authority(self):
        with open(os.path.join(support.ca_folder(), "client-ca.pem"), "rb") as stream:
            return x509.load_pem_x509_certificate(stream.read())

    def enrol(self):
        reply = self.post(KEY_EXCHANGE, certificate_request(self.key))
        self.assertEqual(reply.status, 200, reply.body)
        return reply

    def test_a_key_exchange_issues_from_the_client_authority_for_the_registered_id(self):
        self.control("set client-start-days=10 client-validity-days=5 client-version=1")
        reply = self.enrol()
        self.assertEqual(reply.header("x-tarnel-ridezevi-status"), "1")
        issued, authority = certificates(reply.body)
        self.assertEqual(authority, self.authority())
        self.assertEqual([a.value for a in issued.subject.get_attributes_for_oid(NAME)],
                         ["ComputerID:12345"])
        self.assertEqual(issued.issuer, authority.subject)
        self.assertEqual(issued.public_key().public_numbers(), self.key.public_key().public_numbers())
        self.assertEqual(issued.not_valid_after - issued.not_valid_before, datetime.timedelta(days=5))
        self.assertLess(issued.not_valid_after, datetime.datetime.utcnow())
        self.assertEqual(issued.extensions.get_extension_for_oid(VERSION).value.value,
                         b"\x02\x01\x01")

    def test_a_request_for_another_computer_is_refused(self):
        for request in (certificate_request(self.key, subject="ComputerID:9"),
                        certificate_request(self.key, identifier="ComputerID: 9"),
                        certificate_request(self.key, subject="Other:12345")):
            reply = self.post(KEY_EXCHANGE, request)
            self.assertEqual(reply.header("x-tarnel-ridezevi-status"), "0")
            self.assertEqual(certificates(reply.body), [])
        self.assertEqual(self.post(KEY_EXCHANGE, b"no request").status, 400)

    def test_with_ids_for_each_agent_every_address_registers_and_enrols_with_its_own(self):
        def from_address(address, target, body=b""):
            method = "POST" if body else "GET"
            with socket.create_connection(("127.0.0.1", self.port), timeout=10,
                                          source_address=(address, 0)) as raw:
                raw.sendall(support.request_bytes(method, target, (), body))
                return support.Response(support.receive_all(raw))

        register = "/cgi-bin/vavoravozovu/clientregister.exe?RequestType=RegisterMe60"
        self.control("set computer-ids=each computer-id=500")
        try:
            given = [from_address(a, register).header("x-tarnel-ridezevi-computerid")
                     for a in ("127.0.0.2", "127.0.0.3", "127.0.0.2")]
            self.assertEqual(given, ["500,4,52311", "501,4,52311", "500,4,52311"])
            mine = certificate_request(self.key, "ComputerID:501", "ComputerID: 501")
            self.assertEqual(
                from_address("127.0.0.3", KEY_EXCHANGE, mine).header("x-tarnel-ridezevi-status"),
                "1")
            # Another agent's id is still refused.
            self.assertEqual(
                from_address("127.0.0.2", KEY_EXCHANGE, mine).header("x-tarnel-ridezevi-status"),
                "0")
        finally:
            self.control("set computer-ids=one computer-id=")
        self.assertFalse(self.relay.control.execute("set computer-ids=some")[0].startswith("ok"))

    def test_the_manual_exchange_needs_the_agents_password(self):
        target = "/manual-key-exchange?CertificateRefreshCapable=1"
        request = certificate_request(self.key)
        refused = self.post(target, request)
        self.assertEqual(refused.status, 401)
        self.assertEqual(refused.header("WWW-Authenticate"), 'Basic realm="ZEL relay"')
        self.assertEqual(self.post(target, request, [basic("wrong")]).status, 401)
        reply = self.post(target, request, [basic("sesame")])
        self.assertEqual(reply.status, 200)
        self.assertEqual(len(certificates(reply.body)), 2)

    def test_the_answers_a_test_sets(self):
        self.control("set certificate-answer=one")
        self.assertEqual(len(certificates(self.enrol().body)), 1)
        self.control("set certificate-answer=other-id")
        issued = certificates(self.enrol().body)[0]
        self.assertEqual(issued.subject.get_attributes_for_oid(NAME)[0].value, "ComputerID:12346")
        self.control("set certificate-answer=both certificate-status=2")
        reply = self.enrol()
        self.assertEqual(reply.header("x-tarnel-ridezevi-status"), "2")
        self.assertEqual(reply.body, b"Error: the certificate is refused\r\n")
        self.control("set certificate-status=")
        self.assertIsNone(self.enrol().header("x-tarnel-ridezevi-status"))

    def client_context(self, folder, issued, authority):
        chain = os.path.join(folder, "chain.pem")
        key = os.path.join(folder, "key.pem")
        with open(chain, "wb") as stream:
            stream.write(issued.public_bytes(serialization.Encoding.PEM) +
                         authority.public_bytes(serialization.Encoding.PEM))
        with open(key, "wb") as stream:
            stream.write(self.key.private_bytes(serialization.Encoding.PEM,
                                                serialization.PrivateFormat.PKCS8,
                                                serialization.NoEncryption()))
        context = support.verifying_context()
        context.load_cert_chain(chain, key)
        return context

    def test_an_update_needs_a_client_certificate_of_the_authority(self):
        issued, authority = certificates(self.enrol().body)
        self.assertEqual(self.get(UPDATE, context=support.verifying_context()).status, 403)
        with tempfile.TemporaryDirectory() as folder:
            context = self.client_context(folder, issued, authority)
            self.control("set client-validity-days=100")
            reply = self.get(UPDATE, context=context)
            self.assertEqual(reply.status, 200, reply.body)
            renewed = certificates(reply.body)[0]
            self.assertEqual(renewed.public_key().public_numbers(),
                             issued.public_key().public_numbers())
            self.assertEqual(renewed.not_valid_after - renewed.not_valid_before,
                             datetime.timedelta(days=100))
            self.assertIn("ComputerID:12345", self.last_record()["tls_client_subject"])
            self.assertEqual(
                self.get(UPDATE.replace("12345", "9"), context=context).status, 403)
            manual = "/manual-" + UPDATE[1:]
            self.assertEqual(self.get(manual, context=context).status, 401)
            self.assertEqual(self.get(manual, [basic("sesame")], context=context).status, 200)

    def test_a_refresh_notice_is_answered(self):
        reply = self.get("/", [("x-zel-client-certificate-refreshed-notification", "1")])
        self.assertEqual(reply.status, 200)
        self.assertEqual(self.get("/").status, 404)


def compressed(data):
    return b"##SC001\x00" + struct.pack(">I", 0) + zlib.compress(data)


class ReportOpeningTest(support.RelayCase):
    make_arguments = ("--encryption-certificate",)
    report = "/cgi-bin/vavoravozovu/PostResults.exe"
    text = b"ResultsMessageVersion: 1.4\r\nComputerID: 12345\r\n\r\n===\r\n" * 300

    def openssl(self, *arguments, data):
        done = subprocess.run([OPENSSL, *arguments], input=data, capture_output=True, check=True)
        return done.stdout

    def encrypted(self, data):
        certificate = os.path.join(self.deployment, "relay", "encryption.pem")
        return b"##SE001\x00" + self.openssl("smime", "-encrypt", "-aes256", "-binary",
                                             "-outform", "DER", certificate, data=data)

    def signed(self, data):
        ca = support.ca_folder()
        return self.openssl("smime", "-sign", "-binary", "-md", "sha256",
                            "-signer", os.path.join(ca, "owner.pem"),
                            "-inkey", os.path.join(ca, "owner.key"), data=data)

    def opened(self, body):
        self.assertEqual(self.post(self.report, body).status, 200)
        record = self.last_record()
        plain = None
        if record.get("plain_file"):
            with open(record["plain_file"], "rb") as stream:
                plain = stream.read()
        return record, plain

    def test_an_encrypted_report_is_decrypted_and_decompressed(self):
        record, plain = self.opened(self.encrypted(compressed(self.text)))
        self.assertTrue(record["encrypted"])
        self.assertFalse(record["signed"])
        self.assertEqual(plain, self.text)

    def test_a_signed_report_is_checked_and_unwrapped_also_inside_the_envelope(self):
        record, plain = self.opened(self.signed(self.text))
        self.assertEqual((record["signed"], record["signature"]), (True, "verified"))
        self.assertEqual(plain, self.text)
        record, plain = self.opened(self.encrypted(compressed(self.signed(self.text))))
        self.assertEqual((record["encrypted"], record["signature"]), (True, "verified"))
        self.assertEqual(plain, self.text)
        altered = self.signed(self.text).replace(b"ComputerID: 12345", b"ComputerID: 12346", 1)
        record, _ = self.opened(altered)
        self.assertEqual((record["signed"], record["signature"]), (True, "refused"))

    def test_a_damaged_envelope_is_logged_and_still_answered(self):
        body = self.encrypted(compressed(self.text))
        for damaged in (body[:len(body) // 2], b"##SE001\x00" + b"\x30\x80" * 40,
                        body[:20] + b"\xff" + body[21:]):
            record, plain = self.opened(damaged)
            self.assertIn("report_error", record)
            self.assertIsNone(plain)

    def test_a_plain_report_is_kept_as_it_came(self):
        record, plain = self.opened(self.text)
        self.assertEqual(plain, self.text)
        self.assertFalse(record["encrypted"])
