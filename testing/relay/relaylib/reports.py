"""The reports agents posted, read back into their parts for the control command `reports`.

A report is lines ended by CR LF (a bare LF is taken too): the report's header fields
("Name: value"), then sections, each begun by a line "===", with header fields of its own up to
the first line that is not one (an empty line ends them and is dropped), then its lines. A signed
report (multipart/signed) is read from its first part, whatever its signature; an encrypted one is
only noted, never opened. Sections with neither fields nor lines (the closing "===") are left
out. Bytes that are not UTF-8 pass through unchanged."""

import re

from . import envelopes, wire

_FIELD = re.compile(r"^([A-Za-z][A-Za-z0-9_.-]*): ?(.*)$")
_BOUNDARY = re.compile(rb'boundary="?([^";\r\n]+)"?', re.IGNORECASE)


class ReportError(Exception):
    """A signed report whose first part cannot be found."""


def first_part(message):
    """The content of the first part of a multipart message, without the part's own headers."""
    head, body = _split_head(message)
    found = _BOUNDARY.search(head)
    if not found:
        raise ReportError("a signed report without a boundary")
    delimiter = b"--" + found.group(1)
    start = body.find(delimiter)
    if start < 0:
        raise ReportError("a signed report without its first part")
    start = body.find(b"\n", start)
    if start < 0:
        raise ReportError("a signed report cut in its first boundary")
    start += 1
    end = body.find(b"\n" + delimiter, start)
    if end < 0:
        raise ReportError("a signed report whose first part does not end")
    part = body[start:end]
    if part.endswith(b"\r"):
        part = part[:-1]
    if part[:8].lower() == b"content-":
        part = _split_head(part)[1]
    return part


def _split_head(message):
    for separator in (b"\r\n\r\n", b"\n\n"):
        at = message.find(separator)
        if at >= 0:
            return message[:at], message[at + len(separator):]
    return message, b""


def parse(text):
    """The header fields and sections of a plain report: {"fields": [(name, value)],
    "sections": [{"fields": [...], "lines": [...]}]}."""
    if isinstance(text, bytes):
        text = text.decode("utf-8", "surrogateescape")
    report = {"fields": [], "sections": []}
    current, in_fields = report, True
    for line in text.replace("\r\n", "\n").split("\n"):
        if line == "===":
            current = {"fields": [], "lines": []}
            report["sections"].append(current)
            in_fields = True
            continue
        if in_fields:
            match = _FIELD.match(line)
            if match:
                current["fields"].append((match.group(1), match.group(2)))
                continue
            in_fields = False
            if line == "":
                continue
        if current is report:
            continue  # the report's own part holds fields only
        current["lines"].append(line)
    for section in report["sections"]:
        while section["lines"] and section["lines"][-1] == "":
            section["lines"].pop()
    report["sections"] = [s for s in report["sections"] if s["fields"] or s["lines"]]
    return report


def read(body):
    """What the control command tells of one posted body: the report record's pairs and its
    sections."""
    pairs = {"encrypted": False, "signed": False, "note": ""}
    if body.startswith(envelopes.ENCRYPTED):
        pairs.update(encrypted=True, note="encrypted, not opened")
        return pairs, []
    plain = body
    head = plain[:1024].split(b"\n\n", 1)[0].split(b"\r\n\r\n", 1)[0]
    if plain.startswith(b"MIME-Version:") and b"multipart/signed" in head:
        pairs["signed"] = True
        try:
            plain = first_part(plain)
        except ReportError as error:
            pairs["note"] = str(error)
            return pairs, []
    report = parse(plain)
    pairs["fields"] = _field_text(report["fields"])
    return pairs, report["sections"]


def _field_text(fields):
    return "".join(f"{name}: {value}\r\n" for name, value in fields)


def records(log_records):
    """The reply records of `reports`: for each report post one "kind=report" record (number,
    encrypted, signed, note, fields, sections), followed by one "kind=section" record (number,
    index, fields, lines: each line ended by CR LF) for each of its sections."""
    out = []
    for record in log_records:
        if record.get("event") != "request" or not record.get("path", "").endswith(
                "PostResults.exe"):
            continue
        try:
            with open(record["body_file"], "rb") as stream:
                body = stream.read()
        except (KeyError, OSError):
            body = b""
        pairs, sections = read(body)
        out.append(wire.record(dict({"kind": "report", "number": record["number"]}, **pairs,
                                    sections=len(sections))))
        for index, section in enumerate(sections):
            out.append(wire.record({
                "kind": "section", "number": record["number"], "index": index,
                "fields": _field_text(section["fields"]),
                "lines": "".join(line + "\r\n" for line in section["lines"])}))
    return out
