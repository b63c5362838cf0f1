"""The relay's TLS modes: in auto a client that verifies the relay against the test root gets
HTTPS on the same port as plain HTTP; in off a ClientHello is closed unanswered and plain HTTP
then works; in only plain HTTP is closed."""

import os
import socket
import ssl

from tests import support

REGISTER = b"GET /cgi-bin/vavoravozovu/clientregister.exe?RequestType=RegisterMe HTTP/1.0\r\n\r\n"


def client_hello():
    """The first bytes a TLS client sends (its ClientHello record), taken from Python's own TLS
    client without a peer."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    connection = ssl.create_default_context().wrap_bio(incoming, outgoing,
                                                        server_hostname="127.0.0.1")
    try:
        connection.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


class AutoModeTest(support.RelayCase):
    tls = "auto"

    def test_a_verifying_client_gets_https_and_plain_http_shares_the_port(self):
        context = support.verifying_context()
        secure = support.request(self.port, "GET", "/sites/actionsite", context=context)
        self.assertEqual(secure.status, 200)
        self.assertEqual(secure.body, self.read_deployment("sites/actionsite/2/list"))
        record = self.last_record()
        self.assertTrue(record["tls"])
        self.assertEqual(record["raw_head"], "GET /sites/actionsite HTTP/1.0\r\n\r\n")
        plain = support.Response(support.exchange(self.port, REGISTER))
        self.assertEqual(plain.status, 200)
        self.assertFalse(self.last_record()["tls"])

    def test_the_relay_certificate_is_the_server_signing_certificate(self):
        context = support.verifying_context()
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as raw:
            with context.wrap_socket(raw, server_hostname="127.0.0.1") as connection:
                subject = dict(item[0] for item in connection.getpeercert()["subject"])
                connection.sendall(REGISTER)
                self.assertTrue(support.receive_all(connection).startswith(b"HTTP/1.0 200"))
        self.assertEqual(subject["commonName"], "ServerSigningCertificate 127.0.0.1")

    def test_a_client_trusting_another_root_refuses_the_relay(self):
        context = ssl.create_default_context(cafile=os.path.join(support.ca_folder(),
                                                                 "foreign-root.pem"))
        before = len(self.relay.log.records())
        with self.assertRaises(ssl.SSLCertVerificationError):
            support.exchange(self.port, REGISTER, context=context)
        self.assertEqual(self.wait_record(before)["event"], "tls-error")


class OffModeTest(support.RelayCase):
    tls = "off"

    def test_a_client_hello_gets_nothing_and_plain_http_then_works(self):
        hello = client_hello()
        self.assertEqual(hello[0], 0x16)
        self.assertEqual(support.exchange(self.port, hello), b"")
        self.assertEqual(self.last_record()["event"], "tls-refused")
        with self.assertRaises((ssl.SSLError, ConnectionError)):
            support.exchange(self.port, REGISTER, context=support.verifying_context())
        plain = support.Response(support.exchange(self.port, REGISTER))
        self.assertEqual(plain.status, 200)
        self.assertEqual(plain.header("x-tarnel-ridezevi-computerid"), "12345,4,52311")


class OnlyModeTest(support.RelayCase):
    tls = "only"

    def test_plain_http_is_closed_and_https_works(self):
        self.assertEqual(support.exchange(self.port, REGISTER), b"")
        self.assertEqual(self.last_record()["event"], "plain-refused")
        secure = support.request(self.port, "GET", "/relay-chain-version",
                                 context=support.verifying_context())
        self.assertEqual(secure.header("x-tarnel-ridezevi-status"), "1")
