"""Site archives in the compressed-file form, and the difference streams of difference archives.

Compressed-file form: the 8 bytes "##SC001" and NUL, the CRC-32/BZIP2 of the uncompressed bytes
(polynomial 0x04C11DB7, most significant bit first, register started at 0xFFFFFFFF, final
complement) as 4 bytes big-endian, then the uncompressed bytes as one zlib stream (RFC 1950) at
zlib's default level.

Archive entry, as written here: the name-encoding mark "2" (the name is UTF-8), the type "_"
(4-byte size), the name length (1 to 255), the name, the date length (1 to 255), the date text
(RFC 822), the size as 4 bytes little-endian and the content. The archive ends with the type
"_" followed by a name length of 0.

A difference archive holds the same entries; an entry named "__dif_" + name carries a difference
stream that turns the older version of that file into the newer one. Operations: a byte whose
high four bits are 1 (insert), 2 (skip) or 4 (copy) and whose low four bits give the number n of
length bytes (1 to 4), then the length (n bytes little-endian, at most 0x7FFFFFFF), then for an
insert that many bytes of data. Skip and copy move through the older file from offset 0."""

import struct
import zlib

SIGNATURE = b"##SC001\x00"
END = b"_\x00"
DIFFERENCE_PREFIX = "__dif_"
MAXIMUM_LENGTH = 0x7FFFFFFF

INSERT, SKIP, COPY = 0x1, 0x2, 0x4


def _crc_table():
    table = []
    for byte in range(256):
        register = byte << 24
        for _ in range(8):
            register = ((register << 1) ^ 0x04C11DB7) if register & 0x80000000 else register << 1
        table.append(register & 0xFFFFFFFF)
    return table


_TABLE = _crc_table()


def crc32_bzip2(data):
    register = 0xFFFFFFFF
    for byte in data:
        register = ((register << 8) & 0xFFFFFFFF) ^ _TABLE[(register >> 24) ^ byte]
    return register ^ 0xFFFFFFFF


def compressed(data):
    """`data` in the compressed-file form."""
    return SIGNATURE + struct.pack(">I", crc32_bzip2(data)) + zlib.compress(data)


def entry(name, date, content):
    """One archive entry; `name` is text (written as UTF-8) or bytes as they stand."""
    name = name.encode("utf-8") if isinstance(name, str) else name
    date = date.encode("ascii")
    if not 1 <= len(name) <= 255 or not 1 <= len(date) <= 255:
        raise ValueError(f"an archive entry name or date of {len(name)}/{len(date)} bytes")
    if len(content) > 0xFFFFFFFF:
        raise ValueError("an archive entry of 4 GiB or more")
    return (b"2_" + bytes([len(name)]) + name + bytes([len(date)]) + date +
            struct.pack("<I", len(content)) + content)


def archive(entries):
    """The uncompressed archive of (name, date, content) entries, with its end marker."""
    return b"".join(entry(*e) for e in entries) + END


def operation(kind, length, data=b""):
    count = max(1, (length.bit_length() + 7) // 8)
    return bytes([kind << 4 | count]) + length.to_bytes(count, "little") + data


def _split(kind, length, data=b""):
    out = b""
    while length > MAXIMUM_LENGTH:
        piece = data[:MAXIMUM_LENGTH] if kind == INSERT else b""
        out += operation(kind, MAXIMUM_LENGTH, piece)
        data, length = data[MAXIMUM_LENGTH:], length - MAXIMUM_LENGTH
    return out + (operation(kind, length, data) if length else b"")


def difference(old, new):
    """A difference stream that turns `old` into `new`: the common beginning and end are copied,
    the differing middle of `old` is skipped and that of `new` inserted."""
    limit = min(len(old), len(new))
    prefix = 0
    while prefix < limit and old[prefix] == new[prefix]:
        prefix += 1
    suffix = 0
    while suffix < limit - prefix and old[-1 - suffix] == new[-1 - suffix]:
        suffix += 1
    middle = new[prefix:len(new) - suffix]
    return (_split(COPY, prefix) + _split(SKIP, len(old) - prefix - suffix) +
            _split(INSERT, len(middle), middle) + _split(COPY, suffix))


def difference_entries(old_files, new_files, date_of):
    """The entries of the difference archive from the file set `old_files` to `new_files`
    (name -> bytes): a difference entry for each changed file, the whole file for each new one;
    unchanged and removed files are left out. `date_of(name)` gives an entry's date."""
    entries = []
    for name in sorted(new_files):
        content = new_files[name]
        if name not in old_files:
            entries.append((name, date_of(name), content))
        elif old_files[name] != content:
            entries.append((DIFFERENCE_PREFIX + name, date_of(name),
                            difference(old_files[name], content)))
    return entries
