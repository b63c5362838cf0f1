"""The test certificate authority: every certificate and key that a test deployment signs with.

`make_authority` writes a CA folder once (the build makes one per build tree, because RSA 4096
key generation takes seconds); `Authority` reads it back. The folder holds, each as PEM (and the
root and registrar also as DER), with its key as unencrypted PKCS#8 PEM readable by the owner
only:

  root             self-signed, RSA 4096, SHA-256, CA:TRUE
  registrar        "ActionSite Registrar: Test", RSA 4096, SHA-256, issued by the root, CA:TRUE
  owner            the site owner: organization, a serial number other than 0 and the subject
                   entry "Server:127.0.0.1" (type name, 2.5.4.41); issued by the registrar, CA:TRUE
  operator         an administrator certified by the owner ("Type:Administrator"); its serial
                   number is the operator's sequence number in the masthead's operator list
  relay-tls        the relay's TLS certificate, "ServerSigningCertificate 127.0.0.1" with the IP
                   address 127.0.0.1 as subject alternative name, issued by the root: no site
                   owner stands above it, so that nothing it signs is authorised to publish for a
                   site; relay-tls-chain.pem holds it alone (the root completes it)
  test-registrar   "Test ActionSite Registrar: Test" under the root
  test-owner       an owner like the owner above, issued by the test registrar: mastheads
                   signed through it must be refused
  foreign-*        a second, unrelated root, registrar and owner: a signer from another deployment
  legacy-root      the older kind of root: self-signed, RSA 1024, SHA-1, CA:TRUE
  legacy-registrar "ActionSite Registrar: Legacy", RSA 1024, SHA-1, under the legacy root
  legacy-owner     an owner like the owner above, issued by the legacy registrar
  expired-registrar
                   the registrar's twin (same subject, key and issuer) whose validity ended in
                   2001: the owner's chain also verifies through it, time ignored
  reissued-owner   the owner issued again: same subject, serial number and key, other validity
  secure-registrar "ActionSite Registrar:Secure License" under the root: the registrar whose
                   owner's public key is the base of the masthead-derived keys
  secure-owner     the owner (same subject, serial number and key) issued by the secure
                   registrar: a masthead signed through it is an action masthead whose texts
                   "+ZEL+..." every agent of the deployment decrypts
  expired-secure-owner
                   the secure owner's twin whose validity ended in 2001
  operator-typed   a signer certified by the owner with "Type:Operator" (serial 2)
  operator-untyped a signer certified by the owner without any "Type:" entry (serial 3)
  site-owner-a, site-user-a, site-user-b, site-user-critical
                   signers certified by the owner with "Type:Operator" (serials 5 to 8), who hold
                   custom-site roles through the role certificates below

  encryption       the deployment's report encryption certificate, issued by the owner; its key
                   decrypts what the agent encrypts for it
  expired-encryption
                   the encryption certificate's twin (same subject and key) whose validity ended
                   in 2001
  other-owner      a certificate authority like an owner, issued by the registrar, whose subject
                   is no masthead owner's
  client-ca        "Client Certificate Authority", issued by the root, CA:TRUE: it issues the
                   agents' client certificates and, like relay-tls, publishes for no site
  foreign-client-ca
                   "Client Certificate Authority" under the foreign root
  foreign-relay-tls
                   a relay TLS certificate like relay-tls, under the foreign root
  unrecognised-relay-tls
                   a TLS certificate for 127.0.0.1 under the root that names no relay
                   ("ZEL Test Other Server"); both with their chains, as relay-tls

  companion-product
                   "Client Product Certificate: Test", issued by the owner: the companion agent's
                   product certificate on the local channel
  companion-client-id
                   "Client ID: 12345", issued by the owner: the companion's client-id certificate
  companion-foreign-product
                   "Client Product Certificate: Test", issued by foreign-owner: a companion that
                   the deployment does not vouch for

Peer agents' client certificates, each with its key and <role>-chain.pem (the certificate, then
its issuers below the root), for the tests of the agent's HTTPS server:

  peer             issued by client-ca
  peer-expired     issued by client-ca, valid only in 2000
  peer-expired-v1  the same with the client-certificate-version extension (1.3.6.1.4.1.30517.13)
                   of value 1, which makes its expiry count
  peer-future      issued by client-ca, valid from 2048
  peer-revoked     issued by client-ca and listed in crl-peer-revoked, client-ca's own list
  peer-withdrawn   issued by client-ca and withdrawn by the indirect lists crl-peer-withdrawn
                   (by the owner, with its supporting certificates) and crl-peer-unsupported
                   (the same without them)
  peer-by-owner    issued by the owner itself
  peer-foreign     issued by foreign-client-ca

Role certificates: for a holder's own subject and key, issued by the grantor, carrying the
custom-site owner role (1.3.6.1.4.1.30517.6.1) or user role (.6.2) extension, not critical,
whose value is an OCTET STRING of the site name:

  role-owner-a           owner role for "CustomSite_a", issued by the owner to site-owner-a
  role-user-a            user role for "CustomSite_a", issued by site-owner-a to site-user-a
  role-owner-a-by-holder owner role for "CustomSite_a", issued by site-owner-a to site-user-b
                         (an owner-role holder may grant the user role only)
  role-user-b            user role for "CustomSite_b", issued by the owner to site-user-b
  role-user-a-critical   user role for "CustomSite_a", issued by the owner to site-user-critical,
                         with an unknown critical extension as well

Indirect revocation lists (PEM, as "_crl.dat" site files carry them), each with the indirect
revocation extension (.4: the TBSCertList of a list in the name of site-owner-a revoking
role-user-a) and the supporting certificates extension (.7: [1] IMPLICIT SET OF Certificate of
the issuer and its chain up to the owner):

  crl-owner-indirect     issued and signed by the owner, who may withdraw the grant
  crl-operator-indirect  issued and signed by operator-typed, who may not

and four lists withdrawing the encryption certificate in the name of the owner, which only the
first of them may do: crl-encryption-owner (by the owner, a chain of three), crl-encryption-
registrar (by the registrar, two), crl-encryption-operator (by operator-typed, four) and
crl-encryption-other-owner (by other-owner, three, but no masthead owner).

None of them carries an extended key usage. equivalent-subjects.txt holds four pairs of site
certificates issued by the registrar, one certificate a line as Base64 of its DER bytes, the two
of a pair on consecutive lines: same issuer, serial number and start of validity, subjects that
differ (common name; e-mail address; locality and organization; a trailing entry).

ca.json describes the folder: for each role its files, subject, serial number, issuer role and
key size."""

import base64
import datetime
import ipaddress
import json
import os
import warnings

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

from . import folders

MARKER = "ca.json"
ORGANIZATION = "ZEL Test Organization"
REGISTRAR_NAME = "ActionSite Registrar: Test"
TEST_REGISTRAR_NAME = "Test ActionSite Registrar: Test"
FOREIGN_REGISTRAR_NAME = "ActionSite Registrar: Foreign"
SERVER_ENTRY = "Server:127.0.0.1"
OWNER_SERIAL = 4242
OPERATOR_SERIAL = 1
PAIRS_FILE = "equivalent-subjects.txt"

# The subject attribute type "name" (2.5.4.41) that carries "Head:value" entries.
NAME_OID = x509.ObjectIdentifier("2.5.4.41")

NOT_BEFORE = datetime.datetime(2024, 1, 1, 0, 0, 0)
NOT_AFTER = datetime.datetime(2049, 12, 31, 23, 59, 59)
LEGACY_REGISTRAR_NAME = "ActionSite Registrar: Legacy"
SECURE_REGISTRAR_NAME = "ActionSite Registrar:Secure License"

# Roles that differ from the plain ones: the role whose key they share (and whose subject, when
# they have no entries of their own), their signature digest and their validity.
_SPECIAL = {
    "legacy-root": {"digest": hashes.SHA1},
    "legacy-registrar": {"digest": hashes.SHA1},
    "expired-registrar": {"key_of": "registrar",
                          "validity": (datetime.datetime(2000, 1, 1), datetime.datetime(2001, 1, 1))},
    "reissued-owner": {"key_of": "owner",
                       "validity": (datetime.datetime(2025, 6, 1), NOT_AFTER)},
    "secure-owner": {"key_of": "owner"},
    "expired-secure-owner": {"key_of": "owner",
                             "validity": (datetime.datetime(2000, 1, 1),
                                          datetime.datetime(2001, 1, 1))},
    "expired-encryption": {"key_of": "encryption",
                           "validity": (datetime.datetime(2000, 1, 1),
                                        datetime.datetime(2001, 1, 1))},
    "peer-expired": {"validity": (datetime.datetime(2000, 1, 1), datetime.datetime(2001, 1, 1))},
    "peer-expired-v1": {"validity": (datetime.datetime(2000, 1, 1),
                                     datetime.datetime(2001, 1, 1)),
                        "client_version": 1},
    "peer-future": {"validity": (datetime.datetime(2048, 1, 1), NOT_AFTER)},
}
CLIENT_CA_NAME = "Client Certificate Authority"


def _name(*entries):
    return x509.Name([x509.NameAttribute(oid, value) for oid, value in entries])


# (role, issuer role or None for a self-signed root, key bits, serial, subject entries, is a CA)
_ROLES = [
    ("root", None, 4096, 1,
     [(NameOID.COMMON_NAME, "ZEL Test Root"), (NameOID.ORGANIZATION_NAME, ORGANIZATION)], True),
    ("registrar", "root", 4096, 2,
     [(NameOID.COMMON_NAME, REGISTRAR_NAME), (NameOID.ORGANIZATION_NAME, ORGANIZATION)], True),
    ("owner", "registrar", 2048, OWNER_SERIAL,
     [(NameOID.COMMON_NAME, "ZEL Test Site Owner"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, SERVER_ENTRY)], True),
    ("operator", "owner", 2048, OPERATOR_SERIAL,
     [(NameOID.COMMON_NAME, "ZEL Test Operator"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "Type:Administrator")], False),
    ("relay-tls", "root", 2048, 5,
     [(NameOID.COMMON_NAME, "ServerSigningCertificate 127.0.0.1"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION)], False),
    ("test-registrar", "root", 2048, 3,
     [(NameOID.COMMON_NAME, TEST_REGISTRAR_NAME), (NameOID.ORGANIZATION_NAME, ORGANIZATION)],
     True),
    ("test-owner", "test-registrar", 2048, OWNER_SERIAL + 1,
     [(NameOID.COMMON_NAME, "ZEL Test Site Owner"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, SERVER_ENTRY)], True),
    ("foreign-root", None, 2048, 1,
     [(NameOID.COMMON_NAME, "ZEL Foreign Root"), (NameOID.ORGANIZATION_NAME, "ZEL Foreign")],
     True),
    ("foreign-registrar", "foreign-root", 2048, 2,
     [(NameOID.COMMON_NAME, FOREIGN_REGISTRAR_NAME), (NameOID.ORGANIZATION_NAME, "ZEL Foreign")],
     True),
    ("foreign-owner", "foreign-registrar", 2048, OWNER_SERIAL,
     [(NameOID.COMMON_NAME, "ZEL Test Site Owner"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, SERVER_ENTRY)], True),
    ("legacy-root", None, 1024, 1,
     [(NameOID.COMMON_NAME, "ZEL Test Legacy Root"), (NameOID.ORGANIZATION_NAME, ORGANIZATION)],
     True),
    ("legacy-registrar", "legacy-root", 1024, 2,
     [(NameOID.COMMON_NAME, LEGACY_REGISTRAR_NAME), (NameOID.ORGANIZATION_NAME, ORGANIZATION)],
     True),
    ("legacy-owner", "legacy-registrar", 2048, OWNER_SERIAL + 2,
     [(NameOID.COMMON_NAME, "ZEL Test Site Owner"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, SERVER_ENTRY)], True),
    ("expired-registrar", "root", 4096, 2, None, True),
    ("reissued-owner", "registrar", 2048, OWNER_SERIAL, None, True),
    ("secure-registrar", "root", 2048, 4,
     [(NameOID.COMMON_NAME, SECURE_REGISTRAR_NAME), (NameOID.ORGANIZATION_NAME, ORGANIZATION)],
     True),
    ("secure-owner", "secure-registrar", 2048, OWNER_SERIAL, None, True),
    ("expired-secure-owner", "secure-registrar", 2048, OWNER_SERIAL, None, True),
    ("operator-typed", "owner", 2048, 2,
     [(NameOID.COMMON_NAME, "ZEL Test Typed Operator"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "Type:Operator")], False),
    ("operator-untyped", "owner", 2048, 3,
     [(NameOID.COMMON_NAME, "ZEL Test Untyped Operator"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION)], False),
    ("site-owner-a", "owner", 2048, 5,
     [(NameOID.COMMON_NAME, "ZEL Test Site Owner A"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "Type:Operator")], False),
    ("site-user-a", "owner", 2048, 6,
     [(NameOID.COMMON_NAME, "ZEL Test Site User A"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "Type:Operator")], False),
    ("site-user-b", "owner", 2048, 7,
     [(NameOID.COMMON_NAME, "ZEL Test Site User B"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "Type:Operator")], False),
    ("site-user-critical", "owner", 2048, 8,
     [(NameOID.COMMON_NAME, "ZEL Test Site User Critical"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION), (NAME_OID, "Type:Operator")], False),
    ("encryption", "owner", 2048, 9,
     [(NameOID.COMMON_NAME, "ZEL Test Report Encryption"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION)], False),
    ("expired-encryption", "owner", 2048, 10, None, False),
    ("other-owner", "registrar", 2048, OWNER_SERIAL + 3,
     [(NameOID.COMMON_NAME, "ZEL Other Site Owner"), (NameOID.ORGANIZATION_NAME, "ZEL Other"),
      (NAME_OID, SERVER_ENTRY)], True),
    ("client-ca", "root", 2048, 11,
     [(NameOID.COMMON_NAME, CLIENT_CA_NAME), (NameOID.ORGANIZATION_NAME, ORGANIZATION)], True),
    ("foreign-client-ca", "foreign-root", 2048, 12,
     [(NameOID.COMMON_NAME, CLIENT_CA_NAME), (NameOID.ORGANIZATION_NAME, "ZEL Foreign")], True),
    ("foreign-relay-tls", "foreign-root", 2048, 13,
     [(NameOID.COMMON_NAME, "ServerSigningCertificate 127.0.0.1"),
      (NameOID.ORGANIZATION_NAME, "ZEL Foreign")], False),
    ("companion-foreign-product", "foreign-owner", 2048, 14,
     [(NameOID.COMMON_NAME, "Client Product Certificate: Test"),
      (NameOID.ORGANIZATION_NAME, "ZEL Foreign")], False),
    ("unrecognised-relay-tls", "root", 2048, 14,
     [(NameOID.COMMON_NAME, "ZEL Test Other Server"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION)], False),
    ("companion-product", "owner", 2048, 15,
     [(NameOID.COMMON_NAME, "Client Product Certificate: Test"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION)], False),
    ("companion-client-id", "owner", 2048, 16,
     [(NameOID.COMMON_NAME, "Client ID: 12345"), (NameOID.ORGANIZATION_NAME, ORGANIZATION)],
     False),
] + [
    (role, issuer, 2048, serial,
     [(NameOID.COMMON_NAME, f"ZEL Test Peer {role}"), (NameOID.ORGANIZATION_NAME, ORGANIZATION)],
     False)
    for role, issuer, serial in [
        ("peer", "client-ca", 301), ("peer-expired", "client-ca", 302),
        ("peer-expired-v1", "client-ca", 303), ("peer-future", "client-ca", 304),
        ("peer-revoked", "client-ca", 305), ("peer-withdrawn", "client-ca", 306),
        ("peer-by-owner", "owner", 307), ("peer-foreign", "foreign-client-ca", 308)]
]
# The TLS certificates a relay may present, with the roles of their chains after them (each is
# issued by its root).
RELAY_TLS_CHAINS = {"relay-tls": (), "foreign-relay-tls": (), "unrecognised-relay-tls": ()}
# The client certificates of peer agents, with their chains.
PEER_CHAINS = {
    role: ("client-ca",)
    for role in ("peer", "peer-expired", "peer-expired-v1", "peer-future", "peer-revoked",
                 "peer-withdrawn")
}
PEER_CHAINS["peer-by-owner"] = ("owner", "registrar")
PEER_CHAINS["peer-foreign"] = ("foreign-client-ca",)
# The client-certificate-version extension: an INTEGER.
CLIENT_CERTIFICATE_VERSION = x509.ObjectIdentifier("1.3.6.1.4.1.30517.13")

CUSTOM_SITE_OWNER_ROLE = x509.ObjectIdentifier("1.3.6.1.4.1.30517.6.1")
CUSTOM_SITE_USER_ROLE = x509.ObjectIdentifier("1.3.6.1.4.1.30517.6.2")
INDIRECT_REVOCATION = x509.ObjectIdentifier("1.3.6.1.4.1.30517.4")
SUPPORTING_CERTIFICATES = x509.ObjectIdentifier("1.3.6.1.4.1.30517.7")
# An extension no reader knows, marked critical.
UNKNOWN_CRITICAL = x509.ObjectIdentifier("1.3.6.1.4.1.30517.99")

# (name, holder, grantor, role extension, site, serial among the grantor's certificates,
# with the unknown critical extension)
_ROLE_CERTIFICATES = [
    ("role-owner-a", "site-owner-a", "owner", CUSTOM_SITE_OWNER_ROLE, "CustomSite_a", 101, False),
    ("role-user-a", "site-user-a", "site-owner-a", CUSTOM_SITE_USER_ROLE, "CustomSite_a", 201,
     False),
    ("role-owner-a-by-holder", "site-user-b", "site-owner-a", CUSTOM_SITE_OWNER_ROLE,
     "CustomSite_a", 202, False),
    ("role-user-b", "site-user-b", "owner", CUSTOM_SITE_USER_ROLE, "CustomSite_b", 102, False),
    ("role-user-a-critical", "site-user-critical", "owner", CUSTOM_SITE_USER_ROLE, "CustomSite_a",
     103, True),
]

# (name, issuer, the issuer's chain below the root as supporting certificates, the certificate
# withdrawn in the name of its issuer)
_INDIRECT_CRLS = [
    ("crl-owner-indirect", "owner", ["owner"], "role-user-a"),
    ("crl-operator-indirect", "operator-typed", ["operator-typed", "owner"], "role-user-a"),
    ("crl-encryption-owner", "owner", ["owner"], "encryption"),
    ("crl-encryption-registrar", "registrar", ["registrar"], "encryption"),
    ("crl-encryption-operator", "operator-typed", ["operator-typed", "owner"], "encryption"),
    ("crl-encryption-other-owner", "other-owner", ["other-owner"], "encryption"),
    ("crl-peer-withdrawn", "owner", ["owner"], "peer-withdrawn"),
    ("crl-peer-unsupported", "owner", [], "peer-withdrawn"),
]
# (name, issuer, the certificates it revokes): plain revocation lists of an issuer of its own.
_DIRECT_CRLS = [("crl-peer-revoked", "client-ca", ["peer-revoked"])]

# Four pairs of one site certificate issued twice; the second subject of each pair differs from
# the first as its comment says.
_PAIR_SERIALS = [101, 102, 103, 104]
_PAIRS = [
    # the common name
    ([(NameOID.COMMON_NAME, "ZEL Pair Site One"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "Sitename:pairone"), (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairone")],
     [(NameOID.COMMON_NAME, "ZEL Pair Site One Renamed"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "Sitename:pairone"), (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairone")]),
    # the e-mail address
    ([(NameOID.COMMON_NAME, "ZEL Pair Site Two"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NameOID.EMAIL_ADDRESS, "owner@two.example"),
      (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairtwo")],
     [(NameOID.COMMON_NAME, "ZEL Pair Site Two"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NameOID.EMAIL_ADDRESS, "publisher@two.example"),
      (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairtwo")]),
    # the locality and the organisation
    ([(NameOID.COMMON_NAME, "ZEL Pair Site Three"), (NameOID.LOCALITY_NAME, "Emeryville"),
      (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairthree")],
     [(NameOID.COMMON_NAME, "ZEL Pair Site Three"), (NameOID.LOCALITY_NAME, "Dublin"),
      (NameOID.ORGANIZATION_NAME, "ZEL Test Organisation Ltd"),
      (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairthree")]),
    # one trailing entry more
    ([(NameOID.COMMON_NAME, "ZEL Pair Site Four"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NameOID.ORGANIZATIONAL_UNIT_NAME, "Content"),
      (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairfour")],
     [(NameOID.COMMON_NAME, "ZEL Pair Site Four"), (NameOID.ORGANIZATION_NAME, ORGANIZATION),
      (NameOID.ORGANIZATIONAL_UNIT_NAME, "Content"),
      (NAME_OID, "GatherURL:http://127.0.0.1/sites/pairfour"),
      (NAME_OID, "CustomActions:Enable")]),
]


def _build(subject, issuer_name, issuer_key, public_key, serial, is_ca, extra=(),
           digest=hashes.SHA256, validity=(NOT_BEFORE, NOT_AFTER)):
    builder = (x509.CertificateBuilder()
               .subject_name(subject).issuer_name(issuer_name).public_key(public_key)
               .serial_number(serial).not_valid_before(validity[0])
               .not_valid_after(validity[1])
               .add_extension(x509.BasicConstraints(ca=is_ca, path_length=None), critical=True)
               .add_extension(x509.SubjectKeyIdentifier.from_public_key(public_key),
                              critical=False)
               .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                   issuer_key.public_key()), critical=False))
    for extension in extra:
        builder = builder.add_extension(extension, critical=False)
    with warnings.catch_warnings():
        # The legacy pair is SHA-1 on purpose: the agent still trusts such a root.
        warnings.simplefilter("ignore")
        return builder.sign(issuer_key, digest())


def _der_length(length):
    if length < 0x80:
        return bytes([length])
    encoded = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(encoded)]) + encoded


def _octet_string(data):
    return b"\x04" + _der_length(len(data)) + data


def _role_certificate(certificates, keys, holder, grantor, role, site, serial, critical):
    """A certificate for the holder's own subject and key, issued by the grantor, granting
    `role` for `site`."""
    extra = [x509.UnrecognizedExtension(role, _octet_string(site.encode("utf-8")))]
    certificate = _build(certificates[holder].subject, certificates[grantor].subject,
                         keys[grantor], keys[holder].public_key(), serial, False, extra)
    if not critical:
        return certificate
    builder = (x509.CertificateBuilder().subject_name(certificate.subject)
               .issuer_name(certificate.issuer).public_key(certificate.public_key())
               .serial_number(serial).not_valid_before(NOT_BEFORE).not_valid_after(NOT_AFTER))
    for extension in certificate.extensions:
        builder = builder.add_extension(extension.value, critical=extension.critical)
    builder = builder.add_extension(x509.UnrecognizedExtension(UNKNOWN_CRITICAL, b"\x05\x00"),
                                    critical=True)
    return builder.sign(keys[grantor], hashes.SHA256())


def _indirect_crl(certificates, keys, issuer, supporting, withdrawn):
    """A revocation list of `issuer` carrying the indirect revocation of the certificate
    `withdrawn` (in the name of its issuer) and the supporting certificates."""
    revoked = (x509.RevokedCertificateBuilder().serial_number(withdrawn.serial_number)
               .revocation_date(NOT_BEFORE).build())
    inner = (x509.CertificateRevocationListBuilder().issuer_name(withdrawn.issuer)
             .last_update(NOT_BEFORE).next_update(NOT_AFTER).add_revoked_certificate(revoked)
             .sign(keys[issuer], hashes.SHA256()))
    support = b"".join(certificates[role].public_bytes(serialization.Encoding.DER)
                       for role in supporting)
    builder = (x509.CertificateRevocationListBuilder().issuer_name(certificates[issuer].subject)
               .last_update(NOT_BEFORE).next_update(NOT_AFTER)
               .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                   keys[issuer].public_key()), critical=False)
               .add_extension(x509.UnrecognizedExtension(INDIRECT_REVOCATION,
                                                         inner.tbs_certlist_bytes),
                              critical=False))
    if supporting:
        builder = builder.add_extension(x509.UnrecognizedExtension(
            SUPPORTING_CERTIFICATES, b"\xa1" + _der_length(len(support)) + support),
            critical=False)
    return builder.sign(keys[issuer], hashes.SHA256())


def _direct_crl(certificates, keys, issuer, revoked_roles):
    """A plain revocation list of `issuer` listing the serial numbers of `revoked_roles`."""
    builder = (x509.CertificateRevocationListBuilder().issuer_name(certificates[issuer].subject)
               .last_update(NOT_BEFORE).next_update(NOT_AFTER)
               .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                   keys[issuer].public_key()), critical=False))
    for role in revoked_roles:
        builder = builder.add_revoked_certificate(
            x509.RevokedCertificateBuilder().serial_number(certificates[role].serial_number)
            .revocation_date(NOT_BEFORE).build())
    return builder.sign(keys[issuer], hashes.SHA256())


def _pem(certificate):
    return certificate.public_bytes(serialization.Encoding.PEM)


def _key_pem(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def make_authority(target):
    """Makes a new CA folder at `target` (replacing an earlier CA folder)."""
    with folders.whole_folder(target, MARKER) as folder:
        certificates, keys, description = {}, {}, {}
        for role, issuer, bits, serial, entries, is_ca in _ROLES:
            special = _SPECIAL.get(role, {})
            twin = special.get("key_of")
            key = (keys[twin] if twin else
                   rsa.generate_private_key(public_exponent=65537, key_size=bits))
            subject = certificates[twin].subject if entries is None else _name(*entries)
            issuer_name = subject if issuer is None else certificates[issuer].subject
            issuer_key = key if issuer is None else keys[issuer]
            extra = []
            if role in RELAY_TLS_CHAINS:
                extra.append(x509.SubjectAlternativeName(
                    [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]))
            if "client_version" in special:
                extra.append(x509.UnrecognizedExtension(
                    CLIENT_CERTIFICATE_VERSION, b"\x02\x01" + bytes([special["client_version"]])))
            certificate = _build(subject, issuer_name, issuer_key, key.public_key(), serial,
                                 is_ca, extra, special.get("digest", hashes.SHA256),
                                 special.get("validity", (NOT_BEFORE, NOT_AFTER)))
            certificates[role], keys[role] = certificate, key
            files = {"certificate": f"{role}.pem", "key": f"{role}.key"}
            folders.write_file(os.path.join(folder, files["certificate"]), _pem(certificate))
            folders.write_file(os.path.join(folder, files["key"]), _key_pem(key), 0o600)
            if role in ("root", "registrar", "legacy-root", "legacy-registrar"):
                files["der"] = f"{role}.der"
                folders.write_file(os.path.join(folder, files["der"]),
                                   certificate.public_bytes(serialization.Encoding.DER))
            description[role] = {"files": files, "subject": subject.rfc4514_string(),
                                 "serial": serial, "issuer": issuer or role, "bits": bits}
        for name, holder, grantor, role, site, serial, critical in _ROLE_CERTIFICATES:
            certificate = _role_certificate(certificates, keys, holder, grantor, role, site,
                                            serial, critical)
            certificates[name] = certificate
            folders.write_file(os.path.join(folder, f"{name}.pem"), _pem(certificate))
            description[name] = {"files": {"certificate": f"{name}.pem"},
                                 "subject": certificate.subject.rfc4514_string(),
                                 "serial": serial, "issuer": grantor, "holder": holder,
                                 "site": site, "bits": description[holder]["bits"]}
        crls = {}
        for name, issuer, supporting, withdrawn in _INDIRECT_CRLS:
            crl = _indirect_crl(certificates, keys, issuer, supporting,
                                certificates[withdrawn])
            folders.write_file(os.path.join(folder, f"{name}.pem"),
                               crl.public_bytes(serialization.Encoding.PEM))
            crls[name] = {"file": f"{name}.pem", "issuer": issuer, "withdraws": withdrawn}
        for name, issuer, revoked_roles in _DIRECT_CRLS:
            crl = _direct_crl(certificates, keys, issuer, revoked_roles)
            folders.write_file(os.path.join(folder, f"{name}.pem"),
                               crl.public_bytes(serialization.Encoding.PEM))
            crls[name] = {"file": f"{name}.pem", "issuer": issuer, "revokes": revoked_roles}
        for relay, issuers in {**RELAY_TLS_CHAINS, **PEER_CHAINS}.items():
            chain = b"".join(_pem(certificates[r]) for r in (relay,) + issuers)
            folders.write_file(os.path.join(folder, f"{relay}-chain.pem"), chain)
            description[relay]["files"]["chain"] = f"{relay}-chain.pem"
        lines = []
        for serial, (first, second) in zip(_PAIR_SERIALS, _PAIRS):
            key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
            for entries in (first, second):
                certificate = _build(_name(*entries), certificates["registrar"].subject,
                                     keys["registrar"], key.public_key(), serial, False)
                der = certificate.public_bytes(serialization.Encoding.DER)
                lines.append(base64.b64encode(der).decode("ascii"))
        folders.write_file(os.path.join(folder, PAIRS_FILE), ("\n".join(lines) + "\n").encode())
        document = {"format": 1, "roles": description, "crls": crls,
                    "equivalent_subjects": PAIRS_FILE}
        folders.write_file(os.path.join(folder, MARKER),
                           (json.dumps(document, indent=2, sort_keys=True) + "\n").encode())


class AuthorityError(Exception):
    """A CA folder that cannot be read."""


class Authority:
    """A CA folder made by make_authority, read back."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        try:
            with open(os.path.join(self.folder, MARKER), "rb") as stream:
                self.description = json.loads(stream.read().decode("utf-8"))
            self.roles = self.description["roles"]
        except (OSError, ValueError, KeyError) as error:
            raise AuthorityError(f"{folder!r} is not a test CA folder: {error}") from None
        self._certificates = {}
        self._keys = {}

    def path(self, role, kind="certificate"):
        return os.path.join(self.folder, self.roles[role]["files"][kind])

    def certificate(self, role):
        if role not in self._certificates:
            with open(self.path(role), "rb") as stream:
                self._certificates[role] = x509.load_pem_x509_certificate(stream.read())
        return self._certificates[role]

    def key(self, role):
        if role not in self._keys:
            with open(self.path(role, "key"), "rb") as stream:
                self._keys[role] = serialization.load_pem_private_key(stream.read(), None)
        return self._keys[role]

    def has_certificate(self, role):
        return role in self.roles

    def can_sign(self, role):
        return role in self.roles and "key" in self.roles[role]["files"]

    def crl_path(self, name):
        return os.path.join(self.folder, self.description["crls"][name]["file"])

    def issuers(self, role):
        """The certificates above `role`, nearest first, without the root."""
        chain = []
        while True:
            issuer = self.roles[role]["issuer"]
            if issuer == role or self.roles[issuer]["issuer"] == issuer:
                return chain
            chain.append(self.certificate(issuer))
            role = issuer
