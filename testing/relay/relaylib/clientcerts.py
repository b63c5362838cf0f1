"""The relay's client certificate authority: the key exchanges that issue an agent its client
certificate and the updates that renew it.

  POST key-exchange?CertificateRefreshCapable=1          a PEM certificate request, then
  POST manual-key-exchange?CertificateRefreshCapable=1   "-----BEGIN IDENTIFIER-----" CR LF,
                                                         "ComputerID: N" CR LF, "Hostname: H"
                                                         CR LF, "-----END IDENTIFIER-----"
  GET update-client-certificate?computer-id=N&CertificateRefreshCapable=1
  GET manual-update-client-certificate?...               over TLS with the current client
                                                         certificate

The request's subject (name "ComputerID:N", 2.5.4.41) and the identifier must name the computer id
the relay registers; an update must come with a TLS client certificate of the relay's client
authority for that id, and gets a certificate for the same key. The manual forms also need Basic
authorization of the user "agent" with the password of the setting "manual-password" (a 401
challenge otherwise, and always while the setting is empty).

A certificate answer carries "x-tarnel-ridezevi-status" (the setting "certificate-status", "1" by
default, left out when empty) and both PEM certificates, the new one first; a status other than
1 answers the setting "certificate-message" instead. Faults: "certificate-answer" "one" sends
only the client certificate, "other-id" a certificate for the next computer id. Issued
certificates begin "client-start-days" days ago, last "client-validity-days" days and carry the
version extension (1.3.6.1.4.1.30517.13) when "client-version" is set."""

import base64
import datetime
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding

from . import http

NAME_OID = x509.ObjectIdentifier("2.5.4.41")
VERSION_OID = x509.ObjectIdentifier("1.3.6.1.4.1.30517.13")
KEY_EXCHANGES = {b"/key-exchange": False, b"/manual-key-exchange": True}
UPDATES = {b"/update-client-certificate": False, b"/manual-update-client-certificate": True}
MANUAL_USER = "agent"
BEGIN_IDENTIFIER = b"-----BEGIN IDENTIFIER-----\r\n"
END_IDENTIFIER = b"-----END IDENTIFIER-----"


def _der_integer(value):
    size = max(1, (value.bit_length() + 8) // 8)
    encoded = value.to_bytes(size, "big", signed=True)
    return b"\x02" + bytes([len(encoded)]) + encoded


def computer_ids(name):
    """The values after "ComputerID:" of the name's 2.5.4.41 entries."""
    return [a.value[len("ComputerID:"):] for a in name.get_attributes_for_oid(NAME_OID)
            if a.value.startswith("ComputerID:")]


class Authority:
    """The deployment's client authority, read from the files its manifest names."""

    def __init__(self, snapshot):
        files = snapshot.manifest.get("client_ca")
        if not files:
            raise http.BadRequest("the deployment has no client authority")
        with open(snapshot.relative(files["certificate"]), "rb") as stream:
            self.certificate_pem = stream.read()
        self.certificate = x509.load_pem_x509_certificate(self.certificate_pem)
        with open(snapshot.relative(files["key"]), "rb") as stream:
            self.key = serialization.load_pem_private_key(stream.read(), None)

    def issued(self, certificate):
        """Whether this authority signed `certificate`."""
        if certificate.issuer != self.certificate.subject:
            return False
        try:
            self.certificate.public_key().verify(certificate.signature,
                                                 certificate.tbs_certificate_bytes,
                                                 padding.PKCS1v15(),
                                                 certificate.signature_hash_algorithm)
            return True
        except Exception:
            return False

    def issue(self, computer_id, public_key, settings):
        now = datetime.datetime.utcnow()
        start = now - datetime.timedelta(days=int(settings["client-start-days"]))
        builder = (x509.CertificateBuilder()
                   .subject_name(x509.Name([x509.NameAttribute(NAME_OID,
                                                               f"ComputerID:{computer_id}")]))
                   .issuer_name(self.certificate.subject).public_key(public_key)
                   .serial_number(int.from_bytes(os.urandom(8), "big") >> 1)
                   .not_valid_before(start)
                   .not_valid_after(start + datetime.timedelta(
                       days=int(settings["client-validity-days"])))
                   .add_extension(x509.BasicConstraints(ca=False, path_length=None),
                                  critical=True))
        if settings["client-version"]:
            builder = builder.add_extension(
                x509.UnrecognizedExtension(VERSION_OID,
                                           _der_integer(int(settings["client-version"]))),
                critical=False)
        return builder.sign(self.key, hashes.SHA256())


def _basic_allowed(request, settings):
    password = settings["manual-password"]
    value = request.header("Authorization") or ""
    if not password or not value.startswith("Basic "):
        return False
    try:
        user, _, given = base64.b64decode(value[6:].strip()).decode("utf-8").partition(":")
    except (ValueError, UnicodeDecodeError):
        return False
    return user == MANUAL_USER and given == password


def _challenge():
    return http.Reply(401, headers=[("WWW-Authenticate", 'Basic realm="ZEL relay"')],
                      body=b"Error: authorization required\r\n")


def _refusal(message, status=200):
    return http.Reply(status, headers=[("x-tarnel-ridezevi-status", "0")],
                      body=f"Error: {message}\r\n".encode("utf-8"))


def _answer(authority, computer_id, public_key, settings):
    status = settings["certificate-status"]
    headers = [("x-tarnel-ridezevi-status", status)] if status else []
    if status != "1":
        return http.Reply(headers=headers,
                          body=(settings["certificate-message"] + "\r\n").encode("utf-8"))
    answer = settings["certificate-answer"]
    issued_id = computer_id + 1 if answer == "other-id" else computer_id
    pem = authority.issue(issued_id, public_key, settings).public_bytes(
        serialization.Encoding.PEM)
    body = pem if answer == "one" else pem + authority.certificate_pem
    return http.Reply(headers=headers, body=body)


def key_exchange(request, snapshot, settings, registered_id, manual):
    """The answer to a key exchange."""
    if request.method != "POST":
        return http.Reply(405, body=b"POST only\r\n")
    if manual and not _basic_allowed(request, settings):
        return _challenge()
    body = request.body
    at = body.find(BEGIN_IDENTIFIER)
    end = body.find(END_IDENTIFIER, at + 1)
    if at < 0 or end < 0 or not body.endswith(END_IDENTIFIER):
        return _refusal("no identifier block", 400)
    try:
        csr = x509.load_pem_x509_csr(body[:at])
    except ValueError:
        return _refusal("no certificate request", 400)
    lines = body[at + len(BEGIN_IDENTIFIER):end].decode("utf-8", "replace").split("\r\n")
    named = computer_ids(csr.subject)
    if not csr.is_signature_valid or named != [str(registered_id)] or \
            f"ComputerID: {registered_id}" not in lines or \
            not any(line.startswith("Hostname: ") for line in lines):
        return _refusal(f"the request does not name computer {registered_id}")
    return _answer(Authority(snapshot), registered_id, csr.public_key(), settings)


def update(request, snapshot, settings, registered_id, manual):
    """The answer to a certificate update."""
    if manual and not _basic_allowed(request, settings):
        return _challenge()
    peer = getattr(request, "peer_certificate", None)
    if peer is None:
        return _refusal("a client certificate is required", 403)
    authority = Authority(snapshot)
    certificate = x509.load_der_x509_certificate(peer)
    if not authority.issued(certificate):
        return _refusal("the client certificate is not one of this relay's", 403)
    if request.query("computer-id") != str(registered_id) or \
            computer_ids(certificate.subject) != [str(registered_id)]:
        return _refusal(f"the update does not name computer {registered_id}", 403)
    return _answer(authority, registered_id, certificate.public_key(), settings)
