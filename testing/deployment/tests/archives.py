"""Readers of the archive formats written here from the format tables, apart from the generator's
writer: the compressed-file form, archive entries and difference streams."""

import struct
import zlib


class FormatError(AssertionError):
    pass


def uncompressed(data):
    """(checksum field, content) of a compressed-file form."""
    if data[:8] != b"##SC001\x00":
        raise FormatError(f"the signature is {data[:8]!r}")
    return struct.unpack(">I", data[8:12])[0], zlib.decompress(data[12:])


def entries(archive, sizes="_"):
    """The (name bytes, date text, content) entries of an uncompressed archive, checking that
    nothing follows the end marker."""
    result, at = [], 0
    while True:
        if archive[at:at + 1] == b"2":
            at += 1
        kind = archive[at:at + 1]
        if kind not in sizes.encode("ascii") or not kind:
            raise FormatError(f"type byte {kind!r} at {at}")
        name_length = archive[at + 1]
        at += 2
        if name_length == 0:
            if at != len(archive):
                raise FormatError("bytes after the end marker")
            return result
        name = archive[at:at + name_length]
        at += name_length
        date_length = archive[at]
        if date_length == 0:
            raise FormatError("a date length of 0")
        date = archive[at + 1:at + 1 + date_length].decode("ascii")
        at += 1 + date_length
        width = 4 if kind == b"_" else 8
        size = int.from_bytes(archive[at:at + width], "little")
        at += width
        result.append((name, date, archive[at:at + size]))
        at += size


def undifference(old, stream):
    """Applies a difference stream to `old`."""
    out, position, at = bytearray(), 0, 0
    while at < len(stream):
        operation, count = stream[at] >> 4, stream[at] & 0x0F
        if not 1 <= count <= 4:
            raise FormatError(f"operation byte {stream[at]:#x}")
        length = int.from_bytes(stream[at + 1:at + 1 + count], "little")
        at += 1 + count
        if length > 0x7FFFFFFF:
            raise FormatError("a length above 0x7FFFFFFF")
        if operation == 0x1:
            if at + length > len(stream):
                raise FormatError("an insert past the end of the stream")
            out += stream[at:at + length]
            at += length
        elif operation == 0x2:
            position += length
        elif operation == 0x4:
            if position + length > len(old):
                raise FormatError("a copy past the end of the old file")
            out += old[position:position + length]
            position += length
        else:
            raise FormatError(f"operation {operation}")
    return bytes(out)
