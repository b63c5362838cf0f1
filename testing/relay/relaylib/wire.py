"""The text form of the relay's state file and control protocol.

A value is written with every byte outside "!" to "~", and "%" itself, as "%" and two upper-case
hexadecimal digits, so that any bytes fit in one blank-free token. A record is a line of tokens
"key=value" separated by single blanks; a command line starts with the command's name:

  queue line=x-zel-command-register:%205 where=both

A reply is "ok" or "error" followed by the reply's pairs; a reply that carries records (the
request log) gives their number as count=N and one record line follows for each. The state file
holds one "key=value" line per value."""

_PLAIN = frozenset(range(0x21, 0x7F)) - {ord("%")}


class WireError(Exception):
    """A token or line that does not follow the form above."""


def encode(value):
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    return "".join(chr(b) if b in _PLAIN else f"%{b:02X}" for b in value)


def decode(token):
    out = bytearray()
    i = 0
    while i < len(token):
        c = token[i]
        if c == "%":
            pair = token[i + 1:i + 3]
            if len(pair) != 2 or any(h not in "0123456789abcdefABCDEF" for h in pair):
                raise WireError(f"bad escape in {token!r}")
            out.append(int(pair, 16))
            i += 3
        else:
            if ord(c) not in _PLAIN:
                raise WireError(f"bad character in {token!r}")
            out.append(ord(c))
            i += 1
    return bytes(out)


def decode_text(token):
    return decode(token).decode("utf-8", "surrogateescape")


def record(pairs):
    """One line of key=value tokens for an ordered mapping of texts, bytes or numbers."""
    return " ".join(f"{key}={encode(_bytes(value))}" for key, value in pairs.items())


def _bytes(value):
    if isinstance(value, bool):
        return b"1" if value else b"0"
    if isinstance(value, int):
        return str(value).encode("ascii")
    if value is None:
        return b""
    return value


def parse_record(line):
    """The key -> text mapping of a record line (values decoded as UTF-8)."""
    pairs = {}
    for token in line.split(" "):
        if not token:
            continue
        key, equals, value = token.partition("=")
        if not equals or not key:
            raise WireError(f"{token!r} is not key=value")
        pairs[key] = decode_text(value)
    return pairs


def parse_command(line):
    name, _, rest = line.strip().partition(" ")
    if not name:
        raise WireError("an empty command")
    return name, parse_record(rest)
