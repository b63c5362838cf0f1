"""The archive writer: checksum, compressed-file form, entry bytes and difference streams, read
back by the readers of tests/archives.py."""

import unittest
import zlib

from deploylib import archive
from tests import archives

DATE = "Mon, 01 Jan 2024 12:00:00 +0000"


class ChecksumTest(unittest.TestCase):
    def test_crc32_bzip2_check_values(self):
        for data, expected in ((b"123456789", 0xFC891918), (b"", 0x00000000),
                               (b"a", 0x19939B6B)):
            with self.subTest(data=data):
                self.assertEqual(archive.crc32_bzip2(data), expected)

    def test_compressed_form_is_signature_big_endian_checksum_and_zlib_stream(self):
        data = archive.compressed(b"123456789")
        self.assertEqual(data[:8], b"##SC001\x00")
        self.assertEqual(data[8:12], bytes([0xFC, 0x89, 0x19, 0x18]))
        self.assertEqual(zlib.decompress(data[12:]), b"123456789")
        # An RFC 1950 stream: a zlib header, not a raw deflate or gzip stream.
        self.assertEqual((data[12] * 256 + data[13]) % 31, 0)
        self.assertEqual(data[12] & 0x0F, 8)


class ArchiveTest(unittest.TestCase):
    def test_one_file_archive_bytes_follow_the_entry_table(self):
        checksum, content = archives.uncompressed(
            archive.compressed(archive.archive([("a.txt", DATE, b"hello")])))
        expected = (b"2" + b"_" + bytes([5]) + b"a.txt" + bytes([len(DATE)]) + DATE.encode() +
                    bytes([5, 0, 0, 0]) + b"hello" + bytes([0x5F, 0x00]))
        self.assertEqual(content, expected)
        self.assertEqual(content[-2:], b"\x5f\x00")
        self.assertEqual(checksum, archive.crc32_bzip2(expected))

    def test_entries_read_back_with_utf8_names_and_empty_content(self):
        files = [("é.txt", DATE, b""), ("b", DATE, bytes(range(256)) * 3)]
        read = archives.entries(archive.archive(files))
        self.assertEqual(read, [(n.encode("utf-8"), d, c) for n, d, c in files])
        self.assertEqual(archives.entries(archive.archive([])), [])

    def test_names_and_dates_outside_one_to_255_bytes_are_refused(self):
        for name, date in (("", DATE), ("x" * 256, DATE), ("a", ""), ("a", "d" * 256)):
            with self.subTest(name=len(name), date=len(date)):
                with self.assertRaises(ValueError):
                    archive.entry(name, date, b"")


class DifferenceTest(unittest.TestCase):
    CASES = [
        (b"", b""),
        (b"", b"new"),
        (b"old", b""),
        (b"same", b"same"),
        (b"abcdef", b"abXYef"),
        (b"abcdef", b"abef"),
        (b"abef", b"abcdef"),
        (b"prefix only", b"prefix only and more"),
        (b"and more suffix", b"suffix"),
        (b"aaaa", b"aaaaaa"),
        (bytes(range(256)) * 300, bytes(range(256)) * 150 + b"\x00" * 70000),
    ]

    def test_a_difference_stream_turns_the_old_bytes_into_the_new(self):
        for old, new in self.CASES:
            with self.subTest(old=old[:16], new=new[:16]):
                self.assertEqual(archives.undifference(old, archive.difference(old, new)), new)

    def test_operations_use_the_fewest_length_bytes(self):
        self.assertEqual(archive.operation(archive.INSERT, 3, b"abc"), b"\x11\x03abc")
        self.assertEqual(archive.operation(archive.SKIP, 0x1234), b"\x22\x34\x12")
        self.assertEqual(archive.operation(archive.COPY, 0x7FFFFFFF), b"\x44\xff\xff\xff\x7f")
        self.assertEqual(archive.difference(b"abc", b"abc"), b"\x41\x03")

    def test_difference_archive_holds_changed_and_new_files_only(self):
        old = {"kept": b"1", "changed": b"old text", "removed": b"x"}
        new = {"kept": b"1", "changed": b"new text", "added": b"y"}
        read = archives.entries(archive.archive(
            archive.difference_entries(old, new, lambda name: DATE)))
        names = [name for name, _, _ in read]
        self.assertEqual(names, [b"added", b"__dif_changed"])
        self.assertEqual(read[0][2], b"y")
        self.assertEqual(archives.undifference(old["changed"], read[1][2]), new["changed"])


if __name__ == "__main__":
    unittest.main()
