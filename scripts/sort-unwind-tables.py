#!/usr/bin/env python3
"""Puts the unwind records (.eh_frame) of a linked program, and the language data they point at
(.gcc_except_table: the catch clauses and clean-ups of each function), in the order of its code,
and links the program first when it is given the link command.

The linker lays out the code in the order of cmake/hot-functions.txt, so that what a program runs
lies in one stretch of its code; it leaves the unwind records and the language data in the order
of the object files. An exception unwinds through the functions that run, so without this step
their records lie all over the sections, and the kernel, which maps a file's pages some 64 KiB at
a time around each page touched, keeps nearly all of them resident in a program that throws now
and then (an idle agent: about 1 MB of 1.2 MB of records, all 264 kB of language data). In the
order of the code those of the functions that run lie together at the front.

The records are only moved: each keeps its bytes but for the fields that are relative to its own
place (the pointer to its common record, the start of its code, its language data), which are
made again for the new place, and the search table of .eh_frame_hdr is made again from the moved
records. A block of language data keeps its bytes but for the entries of its type table that are
relative to their place. What the step does not know (another encoding, a relocation into the
sections, a table that does not match the records) leaves the program as the linker made it,
with a line that says why; language data it does not know stays in place while the records move.
The result is read back and compared with the original, record by record and block by block,
before it replaces the program.

    scripts/sort-unwind-tables.py PROGRAM            sorts PROGRAM in place
    scripts/sort-unwind-tables.py -- LINK COMMAND    runs the link command, then sorts its -o file
"""
import os
import struct
import subprocess
import sys
import tempfile

# Pointer encodings (DW_EH_PE_*).
PCREL_SDATA4 = 0x1B
DATAREL_SDATA4 = 0x3B
UDATA4 = 0x03
OMIT = 0xFF
INDIRECT = 0x80

SHT_RELA = 4
SHT_REL = 9
SHT_RELR = 19


class Unsupported(Exception):
    """A layout the step does not handle: the program stays as it is."""


def read_leb(data, offset, signed=False):
    """A LEB128 number at `offset`: its value and the offset after it."""
    value = shift = 0
    while True:
        byte = data[offset]
        offset += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            if signed and byte & 0x40:
                value -= 1 << shift
            return value, offset


def read_uleb(data, offset):
    return read_leb(data, offset)


def read_sleb(data, offset):
    return read_leb(data, offset, signed=True)


# The sizes of the fixed-size value formats (the low four bits of an encoding).
FORMAT_SIZES = {0x00: 8, 0x03: 4, 0x04: 8, 0x0B: 4, 0x0C: 8}


class Sections:
    """The section headers of a 64-bit little-endian ELF file: name -> (type, address, offset,
    size), and the list of (type, address, offset, size, entry size) for all."""

    def __init__(self, image):
        if image[:4] != b"\x7fELF" or image[4] != 2 or image[5] != 1:
            raise Unsupported("not a 64-bit little-endian ELF file")
        shoff = struct.unpack_from("<Q", image, 0x28)[0]
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", image, 0x3A)
        headers = []
        for index in range(shnum):
            name, kind, _flags, address, offset, size, _link, _info, _align, entsize = (
                struct.unpack_from("<IIQQQQIIQQ", image, shoff + index * shentsize))
            headers.append((name, kind, address, offset, size, entsize))
        names = headers[shstrndx][3]
        self.all = []
        self.by_name = {}
        for name, kind, address, offset, size, entsize in headers:
            end = image.index(b"\0", names + name)
            label = image[names + name:end].decode("ascii", "replace")
            self.all.append((label, kind, address, offset, size, entsize))
            self.by_name[label] = (kind, address, offset, size)


class Record:
    """One record of .eh_frame: its offset in the section, its bytes and, for a frame record, the
    section offsets of its common record and language data and the address of its code."""

    def __init__(self, offset, data):
        self.offset = offset
        self.data = data
        self.cie = None
        self.start = None
        self.lsda = None
        self.lsda_field = None
        self.personality = None
        self.personality_field = None


def parse(section, address):
    """The records of an .eh_frame section at `address`: (common records by offset, frame records
    in section order, bytes after the last record)."""
    commons = {}
    frames = []
    encodings = {}
    offset = 0
    while offset + 4 <= len(section):
        length = struct.unpack_from("<I", section, offset)[0]
        if length == 0:
            break
        if length == 0xFFFFFFFF:
            raise Unsupported("a 64-bit record length")
        end = offset + 4 + length
        if end > len(section):
            raise Unsupported("a record that runs past the section")
        record = Record(offset, bytes(section[offset:end]))
        pointer = struct.unpack_from("<I", section, offset + 4)[0]
        if pointer == 0:
            fde_encoding, lsda_encoding, augmented, personality = common_encodings(record.data)
            encodings[offset] = fde_encoding, lsda_encoding, augmented
            if personality is not None:
                record.personality_field = personality
                relative = struct.unpack_from("<i", section, offset + personality)[0]
                record.personality = address + offset + personality + relative
            commons[offset] = record
        else:
            record.cie = offset + 4 - pointer
            if record.cie not in commons:
                raise Unsupported(f"a frame record at {offset:#x} before its common record")
            fde_encoding, lsda_encoding, augmented = encodings[record.cie]
            if fde_encoding != PCREL_SDATA4:
                raise Unsupported(f"frame pointer encoding {fde_encoding:#x}")
            field = offset + 8
            record.start = address + field + struct.unpack_from("<i", section, field)[0]
            if augmented:
                length_at = field + 8
                augmentation, data_at = read_uleb(section, length_at)
                if lsda_encoding != OMIT and augmentation:
                    if lsda_encoding != PCREL_SDATA4:
                        raise Unsupported(f"language data encoding {lsda_encoding:#x}")
                    relative = struct.unpack_from("<i", section, data_at)[0]
                    record.lsda_field = data_at - offset
                    record.lsda = address + data_at + relative if relative else 0
            frames.append(record)
        offset = end
    return commons, frames, bytes(section[offset:])


def common_encodings(data):
    """The frame pointer encoding, the language data encoding, whether frame records carry
    augmentation data and the offset of the personality pointer (None without one), from a
    common record's bytes. A personality pointer must be relative to its place (4 bytes)."""
    if data[8] not in (1, 3):
        raise Unsupported(f"common record version {data[8]}")
    end = data.index(b"\0", 9)
    augmentation = data[9:end].decode("ascii", "replace")
    offset = end + 1
    _, offset = read_uleb(data, offset)  # code alignment
    while data[offset] & 0x80:  # data alignment (signed LEB128)
        offset += 1
    offset += 1
    if data[8] == 1:
        offset += 1
    else:
        _, offset = read_uleb(data, offset)
    fde_encoding = 0
    lsda_encoding = OMIT
    personality = None
    if not augmentation.startswith("z"):
        if augmentation:
            raise Unsupported(f"augmentation {augmentation!r}")
        return fde_encoding, lsda_encoding, False, personality
    _, offset = read_uleb(data, offset)
    for letter in augmentation[1:]:
        if letter == "R":
            fde_encoding = data[offset]
            offset += 1
        elif letter == "L":
            lsda_encoding = data[offset]
            offset += 1
        elif letter == "P":
            encoding = data[offset]
            if encoding & ~INDIRECT != PCREL_SDATA4:
                raise Unsupported(f"personality encoding {encoding:#x}")
            personality = offset + 1
            offset += 5
        elif letter == "S":
            pass
        else:
            raise Unsupported(f"augmentation {augmentation!r}")
    return fde_encoding, lsda_encoding, True, personality


def search_table(header, header_address, frame_address):
    """The (code address, record address) pairs of an .eh_frame_hdr section, and the offset of its
    table."""
    version, pointer_encoding, count_encoding, table_encoding = header[:4]
    if (version != 1 or pointer_encoding != PCREL_SDATA4 or count_encoding != UDATA4
            or table_encoding != DATAREL_SDATA4):
        raise Unsupported("an .eh_frame_hdr of another form")
    target = header_address + 4 + struct.unpack_from("<i", header, 4)[0]
    if target != frame_address:
        raise Unsupported(".eh_frame_hdr does not point at .eh_frame")
    count = struct.unpack_from("<I", header, 8)[0]
    if 12 + 8 * count > len(header):
        raise Unsupported("an .eh_frame_hdr table larger than its section")
    pairs = [struct.unpack_from("<ii", header, 12 + 8 * index) for index in range(count)]
    return [(header_address + start, header_address + record) for start, record in pairs], 12


def relocated_places(image, kind, offset, size, entsize):
    """The addresses that the relocations of one section change."""
    if kind in (SHT_RELA, SHT_REL) and entsize:
        for index in range(size // entsize):
            yield struct.unpack_from("<Q", image, offset + index * entsize)[0]
    elif kind == SHT_RELR:
        # An even entry is an address; an odd one a bitmap of the 63 words after the last.
        base = 0
        for index in range(size // 8):
            entry = struct.unpack_from("<Q", image, offset + index * 8)[0]
            if entry & 1 == 0:
                yield entry
                base = entry + 8
                continue
            for bit in range(63):
                if entry >> (bit + 1) & 1:
                    yield base + bit * 8
            base += 63 * 8


def check_no_relocations(image, sections, low, high):
    """Refuses a file with a relocation into the unwind sections: their bytes would move."""
    for _name, kind, _address, offset, size, entsize in sections.all:
        for place in relocated_places(image, kind, offset, size, entsize):
            if low <= place < high:
                raise Unsupported(f"a relocation at {place:#x} in the unwind sections")


def type_entries(data, start, end):
    """The offsets (from `start`) of the entries of the type table of the language data at
    `start` (a function's catch clauses, one pointer each) that are relative to their own
    place; the data must end by `end`. Raises Unsupported for a form it does not know."""
    at = start
    if data[at] != OMIT:
        raise Unsupported("language data with a landing-pad base")
    ttype = data[at + 1]
    at += 2
    base = None
    if ttype != OMIT:
        offset, at = read_uleb(data, at)
        base = at + offset
    calls_encoding = data[at]
    length, at = read_uleb(data, at + 1)
    calls_end = at + length
    actions = set()
    while at < calls_end:
        for _ in range(3):
            if calls_encoding == 0x01:
                _, at = read_uleb(data, at)
            elif calls_encoding in (0x03, 0x0B):
                at += 4
            else:
                raise Unsupported(f"call-site encoding {calls_encoding:#x}")
        action, at = read_uleb(data, at)
        if action:
            actions.add(calls_end + action - 1)
    if at != calls_end or calls_end > end:
        raise Unsupported("a call-site table that does not end where it says")
    types = 0
    seen = set()
    while actions:
        action = actions.pop()
        if action in seen:
            continue
        seen.add(action)
        if action >= end:
            raise Unsupported("an action past the language data")
        kind, next_at = read_sleb(data, action)
        displacement, _ = read_sleb(data, next_at)
        if kind < 0:
            # A list of the exceptions a function allows: type indices after the table's base.
            if base is None:
                raise Unsupported("a list of allowed exceptions without a type table")
            at = base - kind - 1
            while True:
                if at >= end:
                    raise Unsupported("a list of allowed exceptions past the language data")
                index, at = read_uleb(data, at)
                if not index:
                    break
                types = max(types, index)
        types = max(types, kind)
        if displacement:
            actions.add(next_at + displacement)
    if types == 0:
        return []
    if base is None or base > end:
        raise Unsupported("catch clauses without a type table")
    size = FORMAT_SIZES.get(ttype & 0x0F)
    application = ttype & 0x70
    if size is None or application not in (0x00, 0x10):
        raise Unsupported(f"type table encoding {ttype:#x}")
    if base - types * size < (max(seen) if seen else calls_end):
        raise Unsupported("a type table over its actions")
    if application == 0x00:
        return []
    if size != 4:
        raise Unsupported(f"type table encoding {ttype:#x}")
    return [base - index * size - start for index in range(1, types + 1)]


def language_data_blocks(table, address, frames):
    """The language data of the frame records cut from the section `table` at `address`: each
    block from its start to the next one's, by start address, with the offsets of its relative
    type entries. Raises Unsupported when the section holds anything else."""
    starts = sorted({record.lsda for record in frames if record.lsda})
    if not starts:
        return {}
    # The personality routine reads the blocks' values unaligned, so a block may move to any
    # place.
    if starts[0] != address or starts[-1] >= address + len(table):
        raise Unsupported("language data that does not fill its section")
    blocks = {}
    for index, start in enumerate(starts):
        end = starts[index + 1] if index + 1 < len(starts) else address + len(table)
        entries = type_entries(table, start - address, end - address)
        blocks[start] = (table[start - address:end - address], entries)
    return blocks


def moved_language_data(blocks, frames, address):
    """The language data section with the blocks in the order of the code that uses them, each
    relative type entry made again for its new place; and the new address of each block."""
    out = bytearray()
    moved = {}
    for record in sorted(frames, key=lambda r: (r.start, r.offset)):
        if not record.lsda or record.lsda in moved:
            continue
        data, entries = blocks[record.lsda]
        new = address + len(out)
        moved[record.lsda] = new
        data = bytearray(data)
        for entry in entries:
            relative = struct.unpack_from("<i", data, entry)[0]
            if relative:
                struct.pack_into("<i", data, entry, relative + record.lsda - new)
        out += data
    return bytes(out), moved


def describe_language_data(blocks):
    """What the personality routine reads of each block, independent of its place: its bytes
    with the relative type entries replaced by the addresses they resolve to."""
    described = {}
    for start, (data, entries) in blocks.items():
        data = bytearray(data)
        targets = []
        for entry in entries:
            relative = struct.unpack_from("<i", data, entry)[0]
            targets.append(start + entry + relative if relative else 0)
            data[entry:entry + 4] = b"\0\0\0\0"
        described[start] = (bytes(data), targets)
    return described


def sorted_section(commons, frames, tail, address, moved_data=None):
    """The section with the common records first, in their order, then the frame records in the
    order of their code, each field relative to its place made again; and the new offset of each
    frame record by its old offset."""
    out = bytearray()
    moved_commons = {}
    for offset in sorted(commons):
        common = commons[offset]
        new = len(out)
        moved_commons[offset] = new
        data = bytearray(common.data)
        if common.personality_field is not None:
            field = common.personality_field
            struct.pack_into("<i", data, field, common.personality - (address + new + field))
        out += data
    placed = {}
    for record in sorted(frames, key=lambda r: (r.start, r.offset)):
        new = len(out)
        placed[record.offset] = new
        data = bytearray(record.data)
        struct.pack_into("<I", data, 4, new + 4 - moved_commons[record.cie])
        struct.pack_into("<i", data, 8, record.start - (address + new + 8))
        if record.lsda:
            field = record.lsda_field
            target = (moved_data or {}).get(record.lsda, record.lsda)
            struct.pack_into("<i", data, field, target - (address + new + field))
        out += data
    out += tail
    return bytes(out), placed


def describe(commons, frames):
    """What the unwinder reads of the records, independent of their places: for each frame record
    its code address, its bytes past the relative fields, its language data and its common
    record's bytes."""
    def common_of(record):
        common = commons[record.cie]
        data = bytearray(common.data[4:])
        if common.personality_field is not None:
            at = common.personality_field - 4
            data[at:at + 4] = b"\0\0\0\0"
        return bytes(data), common.personality

    summary = []
    for record in frames:
        rest = bytearray(record.data[12:])
        if record.lsda_field:
            at = record.lsda_field - 12
            rest[at:at + 4] = b"\0\0\0\0"
        summary.append((record.start, bytes(rest), record.lsda, common_of(record)))
    return sorted(summary)


def sort_image(image, notes=None):
    """The file's bytes with its unwind records, and the language data they point at, in the
    order of its code; None when they already are. Raises Unsupported for records it does not
    handle; language data it does not handle stays where it is, with a line in `notes`."""
    sections = Sections(image)
    if ".eh_frame" not in sections.by_name or ".eh_frame_hdr" not in sections.by_name:
        raise Unsupported("no .eh_frame with an .eh_frame_hdr")
    _, frame_address, frame_offset, frame_size = sections.by_name[".eh_frame"]
    _, header_address, header_offset, header_size = sections.by_name[".eh_frame_hdr"]
    check_no_relocations(image, sections, min(frame_address, header_address),
                         max(frame_address + frame_size, header_address + header_size))
    section = image[frame_offset:frame_offset + frame_size]
    header = image[header_offset:header_offset + header_size]
    commons, frames, tail = parse(section, frame_address)
    table, table_at = search_table(header, header_address, frame_address)
    by_address = {frame_address + record.offset: record for record in frames}
    if len(table) != len(frames) or any(
            by_address.get(record) is None or by_address[record].start != start
            for start, record in table):
        raise Unsupported("the search table does not match the records")
    data = language_data(image, sections, frames, notes)
    in_order = all(a.start <= b.start for a, b in zip(frames, frames[1:])) and all(
        offset < min((r.offset for r in frames), default=0) for offset in commons)
    if in_order and (data is None or all(old == new for old, new in data.moved.items())):
        return None
    moved = data.moved if data else {}
    new_section, placed = sorted_section(commons, frames, tail, frame_address, moved)
    if len(new_section) != len(section):
        raise Unsupported("the sorted section differs in size")
    new_header = bytearray(header)
    for index, (start, record) in enumerate(sorted(table)):
        new = frame_address + placed[record - frame_address]
        struct.pack_into("<ii", new_header, table_at + 8 * index, start - header_address,
                         new - header_address)
    result = bytearray(image)
    result[frame_offset:frame_offset + frame_size] = new_section
    result[header_offset:header_offset + header_size] = new_header
    if data:
        result[data.offset:data.offset + len(data.section)] = data.section
    verify(bytes(result), commons, frames, data)
    return bytes(result)


class LanguageData:
    """The language data section moved into the order of the code: its file offset and address,
    its blocks as they were, the new section and the new address of each block."""

    def __init__(self, offset, address, blocks, section, moved):
        self.offset = offset
        self.address = address
        self.blocks = blocks
        self.section = section
        self.moved = moved


def language_data(image, sections, frames, notes):
    """The language data (.gcc_except_table) of `frames` moved into the order of their code, or
    None when there is none or it must stay (with the reason in `notes`)."""
    if ".gcc_except_table" not in sections.by_name or not any(r.lsda for r in frames):
        return None
    _, address, offset, size = sections.by_name[".gcc_except_table"]
    table = image[offset:offset + size]
    try:
        check_no_relocations(image, sections, address, address + size)
        blocks = language_data_blocks(table, address, frames)
        section, moved = moved_language_data(blocks, frames, address)
        if len(section) != size:
            raise Unsupported("the moved language data differs in size")
    except (Unsupported, IndexError) as why:
        if notes is not None:
            notes.append(f"language data left in the linker's order: {why}")
        return None
    return LanguageData(offset, address, blocks, section, moved)


def verify(result, commons, frames, data):
    """Reads the sorted file back: the same records for the same code, in the order of the code,
    a search table that finds each, and the same language data for each."""
    sections = Sections(result)
    _, frame_address, frame_offset, frame_size = sections.by_name[".eh_frame"]
    _, header_address, header_offset, header_size = sections.by_name[".eh_frame_hdr"]
    new_commons, new_frames, _ = parse(result[frame_offset:frame_offset + frame_size],
                                       frame_address)
    moved = data.moved if data else {}
    expected = [(start, rest, moved.get(lsda, lsda), common)
                for start, rest, lsda, common in describe(commons, frames)]
    if describe(new_commons, new_frames) != sorted(expected):
        raise Unsupported("the sorted records differ from the original ones")
    if any(a.start > b.start for a, b in zip(new_frames, new_frames[1:])):
        raise Unsupported("the sorted records are out of order")
    table, _ = search_table(result[header_offset:header_offset + header_size], header_address,
                            frame_address)
    by_address = {frame_address + record.offset: record for record in new_frames}
    if [start for start, _ in table] != sorted(start for start, _ in table) or any(
            by_address.get(record) is None or by_address[record].start != start
            for start, record in table):
        raise Unsupported("the sorted search table does not find the records")
    if data:
        section = result[data.offset:data.offset + len(data.section)]
        new_blocks = language_data_blocks(section, data.address, new_frames)
        before = describe_language_data(data.blocks)
        after = describe_language_data(new_blocks)
        if any(after.get(new) != before[old] for old, new in data.moved.items()):
            raise Unsupported("the moved language data differs from the original")


def sort_file(path):
    """Sorts the unwind records of the file at `path` in place (through a new file renamed over
    it); returns a line that says why it was left as it was, or None."""
    with open(path, "rb") as source:
        image = source.read()
    notes = []
    try:
        result = sort_image(image, notes)
    except (Unsupported, IndexError, ValueError, struct.error) as why:
        return f"{path}: unwind records left in the linker's order: {why}"
    if result is None:
        return "\n".join(f"{path}: {note}" for note in notes) or None
    folder = os.path.dirname(os.path.abspath(path))
    descriptor, temporary = tempfile.mkstemp(dir=folder, prefix=".sorted-")
    try:
        with os.fdopen(descriptor, "wb") as out:
            out.write(result)
        os.chmod(temporary, os.stat(path).st_mode & 0o7777)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
    return "\n".join(f"{path}: {note}" for note in notes) or None


def output_of(command):
    """The file a link command writes (its -o argument), or None."""
    for index, word in enumerate(command):
        if word == "-o" and index + 1 < len(command):
            return command[index + 1]
        if word.startswith("-o") and len(word) > 2:
            return word[2:]
    return None


def main(arguments):
    if arguments[:1] == ["--"]:
        command = arguments[1:]
        status = subprocess.call(command)
        if status != 0:
            return status
        path = output_of(command)
        if path is None:
            return 0
    elif len(arguments) == 1:
        path = arguments[0]
    else:
        sys.stderr.write(__doc__)
        return 2
    why = sort_file(path)
    if why:
        print(why, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
