"""MIME documents of a test deployment, every line ended by CR LF.

An entity is built as bytes in its canonical form: header lines, an empty line, the body. A
multipart body places each part between delimiter lines; the line break in front of a delimiter
belongs to the delimiter (RFC 2046), so a part whose last line must keep its own line break (an
operator list) carries it in its body.

`signed_message` wraps an entity in an S/MIME multipart/signed document with a detached PKCS#7
signature (SHA-256, "micalg=sha256"): the signed content is the entity's bytes exactly as written
between the first delimiter line and the line break before the second, which is what a reader
digests (line breaks as CR LF, without the break that belongs to the delimiter)."""

import base64
import secrets

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.serialization import pkcs7

CRLF = b"\r\n"


def new_boundary(*contents):
    """A boundary text that occurs in none of the given byte strings."""
    while True:
        boundary = "zel-" + secrets.token_hex(12)
        if not any(boundary.encode("ascii") in content for content in contents):
            return boundary


def header_lines(fields):
    """The header lines of (name, value) pairs; values are text (UTF-8) or bytes."""
    out = b""
    for name, value in fields:
        if isinstance(value, str):
            value = value.encode("utf-8")
        if b"\r" in value or b"\n" in value:
            raise ValueError(f"the value of {name} holds a line break")
        out += name.encode("ascii") + b": " + value + CRLF
    return out


def entity(fields, body):
    """An entity: its header lines, an empty line and the body bytes."""
    return header_lines(fields) + CRLF + body


def multipart_body(parts, boundary):
    """A multipart body of the given part entities (without preamble or epilogue); it ends with
    the close delimiter and no line break after it."""
    delimiter = b"--" + boundary.encode("ascii")
    out = b""
    for index, part in enumerate(parts):
        out += (CRLF if index else b"") + delimiter + CRLF + part
    return out + CRLF + delimiter + b"--"


class Signer:
    """A certificate with its key and the certificates that go along in the signature (its
    issuers without the root)."""

    def __init__(self, certificate, key, issuers=()):
        self.certificate, self.key, self.issuers = certificate, key, list(issuers)

    @classmethod
    def of(cls, authority, role, extra=()):
        """The CA's signer `role`, carrying its issuers and then the certificates named by
        `extra`."""
        carried = authority.issuers(role) + [authority.certificate(name) for name in extra]
        return cls(authority.certificate(role), authority.key(role), carried)

    def signature(self, content, crls=()):
        """The DER bytes of a detached PKCS#7 SignedData over `content`, taken as binary; `crls`
        (DER bytes each) go into its revocation lists."""
        builder = pkcs7.PKCS7SignatureBuilder().set_data(content).add_signer(
            self.certificate, self.key, hashes.SHA256())
        for certificate in self.issuers:
            builder = builder.add_certificate(certificate)
        options = [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.Binary,
                   pkcs7.PKCS7Options.NoCapabilities]
        signed = builder.sign(serialization.Encoding.DER, options)
        return _with_crls(signed, crls) if crls else signed


def base64_lines(data):
    text = base64.b64encode(data)
    return b"".join(text[i:i + 64] + CRLF for i in range(0, len(text), 64))


def _der_element(data, at):
    """The tag byte, the content's start and the element's end of the DER element at `at`."""
    tag, length, start = data[at], data[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[start:start + count], "big")
        start += count
    return tag, start, start + length


def _der(tag, content):
    if len(content) < 0x80:
        return bytes([tag, len(content)]) + content
    size = len(content).to_bytes((len(content).bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size + content


def _with_crls(content_info, crls):
    """The PKCS#7 ContentInfo with `crls` as the revocation lists ([1]) of its SignedData,
    placed in front of the signer infos; the signatures do not cover them."""
    _, outer, _ = _der_element(content_info, 0)
    _, explicit, _ = _der_element(content_info, _der_element(content_info, outer)[2])
    _, fields_start, fields_end = _der_element(content_info, explicit)
    elements, at = [], fields_start
    while at < fields_end:
        end = _der_element(content_info, at)[2]
        elements.append(content_info[at:end])
        at = end
    elements.insert(len(elements) - 1, _der(0xA1, b"".join(crls)))
    signed_data = _der(0x30, b"".join(elements))
    oid = content_info[outer:_der_element(content_info, outer)[2]]
    return _der(0x30, oid + _der(0xA0, signed_data))


def signed_message(content, signer, crls=()):
    """The multipart/signed document whose first part is the entity `content` and whose second
    part is `signer`'s signature over it (carrying the DER revocation lists `crls`)."""
    if b"\n" in content.replace(CRLF, b""):
        raise ValueError("the signed content holds a line break other than CR LF")
    boundary = new_boundary(content)
    head = (b"MIME-Version: 1.0" + CRLF +
            b'Content-Type: multipart/signed; protocol="application/x-pkcs7-signature"; '
            b'micalg=sha256; boundary="' + boundary.encode("ascii") + b'"' + CRLF + CRLF +
            b"This is an S/MIME signed message" + CRLF + CRLF)
    signature_part = entity(
        [("Content-Type", 'application/x-pkcs7-signature; name="smime.p7s"'),
         ("Content-Transfer-Encoding", "base64"),
         ("Content-Disposition", 'attachment; filename="smime.p7s"')],
        base64_lines(signer.signature(content, crls)))
    return head + multipart_body([content, signature_part], boundary) + CRLF


def alter(document, at):
    """The document with the letter case of the byte at offset `at` swapped: content altered
    after it was signed, its length unchanged."""
    byte = document[at:at + 1]
    if byte.swapcase() == byte:
        raise ValueError("cannot alter the document there")
    return document[:at] + byte.swapcase() + document[at + 1:]
