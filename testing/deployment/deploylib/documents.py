"""The signed documents of a test deployment: the action site's masthead and the site file lists.

Masthead: a multipart/signed document (mime.signed_message) whose signed entity carries the
masthead's header fields, named in lower case as the agent's vocabulary names them, and a
multipart/related body (type "Application/x-Dravin-Site-Masthead") of two text/plain parts: the
description, and the operator list with the Content-ID "Operator-List" (without angle brackets)
whose lines all end in CR LF; with an encryption certificate, a third text/plain part of its PEM
with the Content-ID "Encryption-Certificate".

File list: a multipart/x-directory2 entity whose header carries the list's fields ("Version",
"FullSiteURL", "FullSiteURLSize", "SiteDiffBaseURL", "SiteDiffList", "ActionSiteEpoch" on the
action site, "SiteDisplayName") and whose parts are text/plain entries of upper-case fields
("URL", "NAME", "UTF8NAME", "SIZE", "TYPE", "MODIFIED", "HASH", "HASHINFO", "HAURLNAME"). It is
signed like the masthead, or left unsigned, and may be wrapped in the compressed-file form."""

import datetime
import hashlib
import urllib.parse

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization

from . import mime

MASTHEAD_TYPE = "Application/x-Dravin-Site-Masthead"
OPERATOR_LIST_ID = "Operator-List"
ENCRYPTION_CERTIFICATE_ID = "Encryption-Certificate"


def operator_list(operators):
    """The operator-list text of (sequence, common name, type, database name) entries, every
    operator allowed to take actions."""
    lines = [b"version=2"]
    for sequence, common_name, kind, database in operators:
        lines.append(f":seq={sequence}:cn={common_name}:type={kind}:dbname={database}"
                     f":actions=Enable:".encode("utf-8"))
    return b"".join(line + mime.CRLF for line in lines)


def masthead_entity(fields, description, operators, encryption_certificate=None):
    """The signed entity of a masthead: `fields` as header lines, then the body parts, the
    encryption certificate's PEM (with the Content-ID "Encryption-Certificate") last when one is
    given."""
    parts = [mime.entity([("Content-Type", "text/plain")], description),
             mime.entity([("Content-Type", "text/plain"), ("Content-ID", OPERATOR_LIST_ID)],
                         operator_list(operators))]
    if encryption_certificate is not None:
        pem = encryption_certificate.replace(b"\r\n", b"\n").replace(b"\n", mime.CRLF)
        parts.append(mime.entity([("Content-Type", "text/plain"),
                                  ("Content-ID", ENCRYPTION_CERTIFICATE_ID)], pem))
    boundary = mime.new_boundary(*parts)
    content_type = f'multipart/related; type="{MASTHEAD_TYPE}"; boundary="{boundary}"'
    return mime.entity(list(fields) + [("Content-Type", content_type)],
                       mime.multipart_body(parts, boundary))


def percent_encoded(data):
    return urllib.parse.quote(data, safe="")


def list_entry(name, content, url, modified, name_charset):
    """The fields of one file-list entry for the file `name` (text) with the bytes `content`."""
    return [("URL", url),
            ("NAME", percent_encoded(name.encode(name_charset))),
            ("UTF8NAME", percent_encoded(name.encode("utf-8"))),
            ("SIZE", str(len(content))),
            ("TYPE", "FILE"),
            ("MODIFIED", modified),
            ("HASH", hashlib.sha1(content).hexdigest()),
            ("HASHINFO", "sha256," + hashlib.sha256(content).hexdigest()),
            ("HAURLNAME", percent_encoded(name.encode("utf-8")))]


def file_list_entity(fields, entries):
    """The multipart/x-directory2 entity of list header fields and entries (lists of fields);
    every entry part's lines end in CR LF."""
    parts = [mime.entity([("Content-Type", "text/plain")], mime.header_lines(entry))
             for entry in entries]
    boundary = mime.new_boundary(*parts, mime.header_lines(fields))
    return mime.entity([("Content-Type", f'multipart/x-directory2; boundary="{boundary}"')] +
                       list(fields), mime.multipart_body(parts, boundary))


def swap_case_after(document, prefix):
    """`document` with the letter case of the byte after the first `prefix` swapped: content
    altered after it was signed, its length unchanged."""
    return mime.alter(document, document.index(prefix) + len(prefix))


def revocations(authority, role):
    """The "Revocations.dat" document that revokes `role`'s certificate: a signed message of the
    owner whose signature carries the CRL of `role`'s issuer listing that certificate."""
    issuer_role = authority.roles[role]["issuer"]
    issuer, key = authority.certificate(issuer_role), authority.key(issuer_role)
    revoked = (x509.RevokedCertificateBuilder()
               .serial_number(authority.certificate(role).serial_number)
               .revocation_date(datetime.datetime(2024, 6, 1)).build())
    crl = (x509.CertificateRevocationListBuilder()
           .issuer_name(issuer.subject)
           .last_update(datetime.datetime(2024, 6, 1))
           .next_update(datetime.datetime(2049, 12, 31))
           .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(key.public_key()),
                          critical=False)
           .add_revoked_certificate(revoked)
           .sign(key, hashes.SHA256()))
    entity = mime.entity([("Content-Type", "text/plain")],
                         b"The revocations of a ZEL test deployment." + mime.CRLF)
    return mime.signed_message(entity, mime.Signer.of(authority, "owner"),
                               [crl.public_bytes(serialization.Encoding.DER)])
