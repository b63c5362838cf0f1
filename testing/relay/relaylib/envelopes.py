"""The report bodies the relay opens: "##SE001", a NUL byte and PKCS#7 enveloped data for the
deployment's encryption certificate, whose content is the compressed-file form ("##SC001", NUL,
a checksum, then zlib) of the report; and S/MIME multipart/signed reports, whose signature the
crypto library's command-line tool checks against the deployment's roots and client
authorities. What is left is the plain report, as the agent wrote it.

The envelope is read with a BER reader of its own (indefinite lengths and constructed strings
included) and decrypted with the RSA and AES primitives of the cryptography package."""

import os
import shutil
import subprocess
import tempfile
import zlib

from cryptography import x509
from cryptography.hazmat.primitives import padding as symmetric_padding, serialization
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

ENCRYPTED = b"##SE001\x00"
COMPRESSED = b"##SC001\x00"
COMPRESSED_HEAD = 12
ENVELOPED_DATA = bytes.fromhex("2A864886F70D010703")
AES_256_CBC = bytes.fromhex("60864801650304012A")


class EnvelopeError(Exception):
    """A body that does not open."""


class Element:
    """One BER element: its tag, whether it is constructed, its content (for a primitive one)
    and its children (for a constructed one)."""

    def __init__(self, tag, constructed, content, children):
        self.tag, self.constructed, self.content, self.children = tag, constructed, content, children

    def octets(self):
        """The bytes of a string, joined from its chunks when it is constructed."""
        if not self.constructed:
            return self.content
        return b"".join(child.octets() for child in self.children)


def _read(data, at, depth=0):
    """The element at `at` and the offset after it."""
    if depth > 64 or at + 2 > len(data):
        raise EnvelopeError("truncated or too deeply nested BER")
    tag = data[at]
    if tag & 0x1F == 0x1F:
        raise EnvelopeError("a multi-byte tag")
    constructed = bool(tag & 0x20)
    length, at = data[at + 1], at + 2
    if length == 0x80:
        if not constructed:
            raise EnvelopeError("an indefinite primitive element")
        children = []
        while True:
            if data[at:at + 2] == b"\x00\x00":
                return Element(tag, True, b"", children), at + 2
            child, at = _read(data, at, depth + 1)
            children.append(child)
    if length & 0x80:
        count = length & 0x7F
        if count == 0 or count > 4 or at + count > len(data):
            raise EnvelopeError("a bad length")
        length, at = int.from_bytes(data[at:at + count], "big"), at + count
    end = at + length
    if end > len(data):
        raise EnvelopeError("an element beyond the data")
    if not constructed:
        return Element(tag, False, data[at:end], []), end
    children = []
    while at < end:
        child, at = _read(data, at, depth + 1)
        children.append(child)
    return Element(tag, True, b"", children), end


def _issuer_and_serial(certificate):
    serial = certificate.serial_number
    size = max(1, (serial.bit_length() + 8) // 8)
    return certificate.issuer.public_bytes(), serial.to_bytes(size, "big", signed=True)


def decrypt(envelope, certificate, key):
    """The content of enveloped data for `certificate` (its private `key`)."""
    content_info, end = _read(envelope, 0)
    if end != len(envelope):
        raise EnvelopeError("bytes after the envelope")
    oid, explicit = content_info.children[:2]
    if oid.content != ENVELOPED_DATA:
        raise EnvelopeError("not enveloped data")
    enveloped = explicit.children[0]
    recipients, encrypted = enveloped.children[1], enveloped.children[2]
    wanted = _issuer_and_serial(certificate)
    session = None
    for info in recipients.children:
        identifier = info.children[1]
        issuer = _der_of(identifier.children[0])
        serial = identifier.children[1].content
        if (issuer, serial) == wanted:
            session = key.decrypt(info.children[3].octets(), padding.PKCS1v15())
    if session is None:
        raise EnvelopeError("no recipient info for the encryption certificate")
    algorithm = encrypted.children[1]
    if algorithm.children[0].content != AES_256_CBC:
        raise EnvelopeError("a content cipher other than AES-256-CBC")
    iv = algorithm.children[1].content
    ciphertext = encrypted.children[2].octets()
    decryptor = Cipher(algorithms.AES(session), modes.CBC(iv)).decryptor()
    padded = decryptor.update(ciphertext) + decryptor.finalize()
    unpadder = symmetric_padding.PKCS7(128).unpadder()
    return unpadder.update(padded) + unpadder.finalize()


def _der_of(element):
    """The DER bytes of a definite-length element read back (names are definite DER)."""
    if element.constructed:
        content = b"".join(_der_of(child) for child in element.children)
    else:
        content = element.content
    if len(content) < 0x80:
        length = bytes([len(content)])
    else:
        size = len(content).to_bytes((len(content).bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(size)]) + size
    return bytes([element.tag]) + length + content


def verify_signed(message, trust):
    """The first part of a multipart/signed message whose signature the command-line tool
    accepts against `trust` (a PEM file), or None when it refuses it."""
    openssl = shutil.which("openssl") or "/usr/bin/openssl"
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "signed")
        content = os.path.join(folder, "content")
        with open(source, "wb") as stream:
            stream.write(message)
        done = subprocess.run([openssl, "smime", "-verify", "-binary", "-purpose", "any",
                               "-in", source, "-CAfile", trust, "-out", content],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        if done.returncode != 0:
            return None
        with open(content, "rb") as stream:
            return stream.read()


def open_report(body, encryption, trust):
    """The plain report of a posted body and what was done to reach it: a dict of "encrypted",
    "signed" and "signature" ("verified" or "refused"). `encryption` is (certificate PEM, key
    PEM) or None, `trust` the PEM file of signature roots or None."""
    details = {"encrypted": False, "signed": False}
    plain = body
    if plain.startswith(ENCRYPTED):
        if encryption is None:
            raise EnvelopeError("an encrypted report, and no encryption key")
        certificate = x509.load_pem_x509_certificate(encryption[0])
        key = serialization.load_pem_private_key(encryption[1], None)
        plain = decrypt(plain[len(ENCRYPTED):], certificate, key)
        details["encrypted"] = True
        if plain.startswith(COMPRESSED):
            plain = zlib.decompress(plain[COMPRESSED_HEAD:])
    head = plain[:1024].split(b"\n\n", 1)[0].split(b"\r\n\r\n", 1)[0]
    if plain.startswith(b"MIME-Version:") and b"multipart/signed" in head:
        details["signed"] = True
        content = verify_signed(plain, trust) if trust else None
        details["signature"] = "verified" if content is not None else "refused"
        if content is not None:
            plain = content
    return plain, details
