"""Shared pieces of the generator's tests: the build's test CA, the generator run as a program,
openssl, and a reader of the MIME documents that is written here from the formats, apart from
the generator's own writer."""

import base64
import os
import re
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ZELDEPLOY = os.path.join(os.path.dirname(HERE), "zeldeploy")
PYTHON = os.environ.get("ZEL_PYTHON3", "/usr/bin/python3")
OPENSSL = os.environ.get("ZEL_OPENSSL", "openssl")


def ca_folder():
    """The CA that the build makes once per build tree (never made by a test)."""
    folder = os.environ.get("ZEL_TEST_CA_DIR", "")
    if not os.path.isfile(os.path.join(folder, "ca.json")):
        raise RuntimeError(f"ZEL_TEST_CA_DIR={folder!r} is not the build's test CA")
    return folder


def zeldeploy(*arguments, cwd=None):
    return subprocess.run([PYTHON, ZELDEPLOY, *arguments], capture_output=True, cwd=cwd,
                          timeout=120)


def openssl(*arguments, data=None):
    return subprocess.run([OPENSSL, *arguments], input=data, capture_output=True, timeout=60)


class Folder(unittest.TestCase):
    """A test case with its own temporary folder."""

    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="zeldeploy-test-")
        self.folder = self._folder.name

    def tearDown(self):
        self._folder.cleanup()


def make_deployment(folder, *arguments, port=48080):
    out = os.path.join(folder, "deployment")
    result = zeldeploy("make", "--ca", ca_folder(), "--out", out, "--port", str(port), *arguments)
    if result.returncode != 0:
        raise AssertionError(f"zeldeploy make failed: {result.stderr.decode()}")
    return out


def split_signed(document):
    """(first part bytes, signature DER bytes) of a multipart/signed document, found by its
    boundary lines: the first part runs from after the first delimiter line to before the
    CR LF that precedes the second."""
    head, _, body = document.partition(b"\r\n\r\n")
    boundary = re.search(rb'boundary="([^"]+)"', head).group(1)
    delimiter = b"--" + boundary
    start = body.index(delimiter + b"\r\n") + len(delimiter) + 2
    end = body.index(b"\r\n" + delimiter, start)
    signature_part = body[end + 2 + len(delimiter) + 2:]
    signature_text = signature_part.partition(b"\r\n\r\n")[2].split(b"\r\n" + delimiter)[0]
    return body[start:end], base64.b64decode(b"".join(signature_text.split()))


def message_digest(signature):
    """The messageDigest attribute (1.2.840.113549.1.9.4) of a DER PKCS#7 signature."""
    oid = bytes.fromhex("06092A864886F70D010904")
    at = signature.index(oid) + len(oid)
    if signature[at] != 0x31 or signature[at + 2] != 0x04:
        raise AssertionError("the messageDigest attribute is not a SET of an OCTET STRING")
    length = signature[at + 3]
    return signature[at + 4:at + 4 + length]



def parse_entity(data):
    """(header fields as (lower-case name, value) pairs, body) of an entity whose lines end in
    CR LF."""
    head, separator, body = data.partition(b"\r\n\r\n")
    if not separator:
        raise AssertionError("an entity without an empty line")
    fields = []
    for line in head.split(b"\r\n"):
        name, colon, value = line.partition(b":")
        if not colon:
            raise AssertionError(f"a header line without a colon: {line!r}")
        fields.append((name.decode("ascii").lower(), value.strip().decode("utf-8")))
    return fields, body


def field(fields, name):
    found = [value for key, value in fields if key == name]
    if len(found) != 1:
        raise AssertionError(f"{name} occurs {len(found)} times")
    return found[0]


def parts(body, content_type):
    """The part entities of a multipart body, by the boundary of `content_type`."""
    boundary = re.search(r'boundary="([^"]+)"', content_type).group(1).encode("ascii")
    delimiter = b"--" + boundary
    pieces = body.split(b"\r\n" + delimiter)
    first = pieces[0]
    if not first.startswith(delimiter + b"\r\n"):
        raise AssertionError("the body does not start with its delimiter")
    pieces[0] = first[len(delimiter):]
    if not pieces[-1].startswith(b"--"):
        raise AssertionError("the body does not end with the close delimiter")
    return [piece[2:] for piece in pieces[:-1]]


def bare_line_feeds(data):
    """The number of LF bytes not preceded by CR."""
    return data.count(b"\n") - data.count(b"\r\n")
