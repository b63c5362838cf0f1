"""`zeldeploy make`: the signed masthead and lists as openssl and the format tables read them, the
archives, dates and line breaks, the settings and manifest, content given as JSON or files, the
generator's faults, and bad arguments."""

import concurrent.futures
import datetime
import email.utils
import glob
import hashlib
import json
import os
import re
import tempfile
import unittest
import urllib.parse

from tests import archives, support

PORT = 48080
BASE = f"http://127.0.0.1:{PORT}"
DATE = re.compile(r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                  r"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                  r"[0-2][0-9]:[0-5][0-9]:[0-5][0-9] \+0000\Z")


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


def verify(path, root):
    return support.openssl("smime", "-verify", "-CAfile", root, "-in", path, "-out", os.devnull)


def list_entries(document):
    """(list header fields, entries as dicts) of a list document (signed or not)."""
    if document.startswith(b"MIME-Version"):
        document = support.split_signed(document)[0]
    fields, body = support.parse_entity(document)
    entries = []
    for part in support.parts(body, support.field(fields, "content-type")):
        part_fields, entry = support.parse_entity(part)
        assert support.field(part_fields, "content-type") == "text/plain"
        entries.append({name.upper(): value for name, value in support.parse_entity(
            entry.rstrip(b"\r\n") + b"\r\n\r\n")[0]})
    return fields, entries


class DeploymentCase(unittest.TestCase):
    """Tests that read one deployment, made once for the class."""
    arguments = []

    @classmethod
    def setUpClass(cls):
        cls._folder = tempfile.TemporaryDirectory(prefix="zeldeploy-test-")
        cls.folder = cls._folder.name
        cls.out = support.make_deployment(cls.folder, *cls.arguments, port=PORT)
        cls.root = os.path.join(support.ca_folder(), "root.pem")
        cls.manifest = json.loads(read(os.path.join(cls.out, "manifest.json")))

    @classmethod
    def tearDownClass(cls):
        cls._folder.cleanup()

    def path(self, relative):
        return os.path.join(self.out, *relative.split("/"))

    def site_file(self, tag, version, name):
        return read(self.path(f"sites/{tag}/{version}/files/{name}"))

    def lists(self):
        for tag, site in self.manifest["sites"].items():
            for version, description in site["versions"].items():
                yield tag, int(version), self.path(description["list"])


class SignedDocumentsTest(DeploymentCase):
    def test_openssl_accepts_the_masthead_and_every_list_under_the_root(self):
        for path in [self.path("actionsite.azqm")] + [p for _, _, p in self.lists()]:
            with self.subTest(path=os.path.relpath(path, self.out)):
                result = verify(path, self.root)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_message_digest_is_sha256_of_the_first_part_in_canonical_form(self):
        for path in [self.path("actionsite.azqm"), self.path("sites/actionsite/2/list")]:
            with self.subTest(path=os.path.relpath(path, self.out)):
                document = read(path)
                first, signature = support.split_signed(document)
                self.assertEqual(support.bare_line_feeds(first), 0)
                self.assertFalse(first.endswith(b"\r\n"))
                self.assertEqual(support.message_digest(signature),
                                 hashlib.sha256(first).digest())
                self.assertIn(b"micalg=sha256", document.partition(b"\r\n\r\n")[0])

    def test_masthead_fields_and_body_parts(self):
        entity = support.split_signed(read(self.path("actionsite.azqm")))[0]
        fields, body = support.parse_entity(entity)
        expected = {
            "x-dravin-site-masthead-version": "2",
            "x-dravin-site-gather-url": f"{BASE}/sites/actionsite",
            "x-dravin-site-registration-url": f"{BASE}/cgi-bin/vavoravozovu/clientregister.exe",
            "x-dravin-site-report-url": f"{BASE}/cgi-bin/vavoravozovu/PostResults.exe",
            "x-dravin-site-name": "actionsite",
            "organization": "ZEL Test Organization",
            "x-dravin-site-serial-number": "4242",
            "x-zel-zqv-charset": "UTF-8",
            "x-zel-report-charset": "UTF-8",
            "x-relevant-when": "true",
        }
        for name, value in expected.items():
            self.assertEqual(support.field(fields, name), value, name)
        self.assertIn(b"\r\nx-relevant-when: true\r\n", entity)
        for absent in ("x-zel-minimum-supported-relay-level",
                       "x-zel-client-certificate-max-validity",
                       "x-zel-client-certificate-refresh-before"):
            self.assertNotIn(absent, dict(fields))
        content_type = support.field(fields, "content-type")
        self.assertIn('type="Application/x-Dravin-Site-Masthead"', content_type)
        description, operators = support.parts(body, content_type)
        self.assertEqual(support.parse_entity(operators)[1],
                         b"version=2\r\n:seq=1:cn=ZEL Test Operator:type=Administrator"
                         b":dbname=zeloperator:actions=Enable:\r\n")
        self.assertEqual(support.field(support.parse_entity(operators)[0], "content-id"),
                         "Operator-List")
        self.assertEqual(support.parse_entity(description)[1],
                         b"The action site of a ZEL test deployment.\r\n")

    def test_every_document_line_ends_in_crlf(self):
        paths = [self.path("actionsite.azqm")] + [p for _, _, p in self.lists()]
        paths += glob.glob(self.path("sites/*/*/files/*"))
        for path in paths:
            with self.subTest(path=os.path.relpath(path, self.out)):
                data = read(path)
                self.assertEqual(support.bare_line_feeds(data), 0)
                self.assertTrue(data.endswith(b"\r\n"))


class ListsAndArchivesTest(DeploymentCase):
    def test_entries_give_the_size_hashes_name_and_url_of_the_files(self):
        files = self.manifest["files"]
        for tag, version, path in self.lists():
            fields, entries = list_entries(read(path))
            self.assertEqual(support.field(fields, "version"), str(version))
            names = sorted(self.manifest_names(tag, version))
            self.assertEqual([urllib.parse.unquote(e["UTF8NAME"]) for e in entries], names)
            for entry in entries:
                with self.subTest(tag=tag, version=version, name=entry["NAME"]):
                    name = urllib.parse.unquote(entry["UTF8NAME"])
                    data = self.site_file(tag, version, name)
                    self.assertEqual(entry["SIZE"], str(len(data)))
                    self.assertEqual(entry["HASHINFO"],
                                     "sha256," + hashlib.sha256(data).hexdigest())
                    self.assertEqual(entry["HASH"], hashlib.sha1(data).hexdigest())
                    self.assertEqual(entry["TYPE"], "FILE")
                    url = urllib.parse.urlsplit(entry["URL"])
                    self.assertEqual(f"{url.scheme}://{url.netloc}", BASE)
                    served = files[urllib.parse.unquote(url.path)]
                    self.assertEqual(read(self.path(served)), data)

    def manifest_names(self, tag, version):
        prefix = f"/sites/{tag}/{version}/files/"
        return [p[len(prefix):] for p in self.manifest["files"] if p.startswith(prefix)]

    def test_list_headers_name_the_archives(self):
        fields, _ = list_entries(read(self.path("sites/actionsite/2/list")))
        self.assertEqual(support.field(fields, "fullsiteurl"), f"{BASE}/sites/actionsite/2/fullsite")
        self.assertEqual(support.field(fields, "fullsiteurlsize"),
                         str(len(read(self.path("sites/actionsite/2/fullsite")))))
        self.assertEqual(support.field(fields, "sitediffbaseurl"),
                         f"{BASE}/sites/actionsite/2/diff/")
        self.assertEqual(support.field(fields, "sitedifflist"), "1")
        self.assertEqual(support.field(fields, "actionsiteepoch"),
                         "Mon, 01 Jan 2024 12:00:00 +0000")
        first, _ = list_entries(read(self.path("sites/actionsite/1/list")))
        self.assertNotIn("sitedifflist", dict(first))

    def test_full_archive_holds_the_files_of_its_version_with_their_dates(self):
        for tag, version, path in self.lists():
            _, listed = list_entries(read(path))
            checksum, content = archives.uncompressed(
                read(self.path(f"sites/{tag}/{version}/fullsite")))
            self.assertEqual(checksum, support_crc(content))
            read_back = archives.entries(content)
            self.assertEqual([(urllib.parse.unquote(e["UTF8NAME"]).encode(), e["MODIFIED"])
                              for e in listed], [(n, d) for n, d, _ in read_back])
            for name, _, data in read_back:
                self.assertEqual(data, self.site_file(tag, version, name.decode()))

    def test_difference_archive_turns_each_earlier_version_into_the_current(self):
        _, content = archives.uncompressed(read(self.path("sites/actionsite/2/diff/1")))
        read_back = archives.entries(content)
        self.assertTrue(any(name.startswith(b"__dif_") for name, _, _ in read_back))
        rebuilt = {}
        for name, _, data in read_back:
            if name.startswith(b"__dif_"):
                old = self.site_file("actionsite", 1, name[6:].decode())
                rebuilt[name[6:].decode()] = archives.undifference(old, data)
            else:
                rebuilt[name.decode()] = data
        for name in self.manifest_names("actionsite", 2):
            with self.subTest(name=name):
                expected = self.site_file("actionsite", 2, name)
                before = self.manifest_names("actionsite", 1)
                if name in before and self.site_file("actionsite", 1, name) == expected:
                    self.assertNotIn(name, rebuilt)
                else:
                    self.assertEqual(rebuilt[name], expected)

    def test_dates_are_rfc822_with_the_weekday_of_their_date(self):
        texts = [support.field(support.parse_entity(
            support.split_signed(read(self.path("actionsite.azqm")))[0])[0], "date")]
        for _, _, path in self.lists():
            fields, entries = list_entries(read(path))
            texts += [e["MODIFIED"] for e in entries]
        texts.append(self.site_file("actionsite", 1, "ActionSiteEpoch.txt").decode().strip())
        for text in texts:
            with self.subTest(text=text):
                self.assertRegex(text, DATE)
                moment = email.utils.parsedate_to_datetime(text)
                self.assertEqual(moment.strftime("%w"), str((moment.isoweekday()) % 7))
                self.assertEqual(text[:3], ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
                                            "Sun")[moment.weekday()])
        self.assertEqual(email.utils.parsedate_to_datetime(texts[0]),
                         datetime.datetime(2024, 1, 1, 12, tzinfo=datetime.timezone.utc))

    def test_settings_for_set_settings(self):
        document = json.loads(read(self.path("settings.json")))
        self.assertEqual(document["global_settings"], [])
        self.assertEqual(document["client_settings"], [
            {"key": "_ZELClient_Resource_StartupSleepSeconds", "value": "0"},
            {"key": "_ZELClient_Comm_CommandPollEnable", "value": "1"},
            {"key": "_ZELClient_EMsg_Detail", "value": "10"}])

    def test_manifest_paths_stay_inside_and_no_temporary_folder_is_left(self):
        for url, relative in self.manifest["files"].items():
            self.assertTrue(url.startswith(("/sites/", "/tnmirror/downloads/")), url)
            self.assertFalse(relative.startswith("/") or ".." in relative.split("/"))
            self.assertTrue(os.path.isfile(self.path(relative)))
        self.assertEqual(self.manifest["port"], PORT)
        self.assertEqual(sorted(self.manifest["sites"]),
                         ["actionsite", "mailboxsite12345", "opsite1"])
        self.assertEqual(os.listdir(self.folder), ["deployment"])


def support_crc(data):
    from deploylib import archive
    return archive.crc32_bzip2(data)


class CompressedListsTest(DeploymentCase):
    arguments = ["--compress-lists", "--min-relay-level", "9.5.0.0", "--debug-log",
                 "/var/tmp/zel debug.log", "--client-certificate-max-validity", "398 days",
                 "--client-certificate-refresh-before", "1 day, 12:00:00",
                 "--site-serial-number", "12"]

    def test_lists_are_compressed_signed_documents(self):
        for _, _, path in self.lists():
            with self.subTest(path=os.path.relpath(path, self.out)):
                checksum, document = archives.uncompressed(read(path))
                self.assertEqual(checksum, support_crc(document))
                plain = os.path.join(self.folder, "plain.txt")
                with open(plain, "wb") as stream:
                    stream.write(document)
                self.assertEqual(verify(plain, self.root).returncode, 0)

    def test_minimum_relay_level_debug_log_and_serial_number(self):
        fields, _ = support.parse_entity(support.split_signed(read(
            self.path("actionsite.azqm")))[0])
        self.assertEqual(support.field(fields, "x-zel-minimum-supported-relay-level"), "9.5.0.0")
        self.assertEqual(support.field(fields, "x-zel-client-certificate-max-validity"),
                         "398 days")
        self.assertEqual(support.field(fields, "x-zel-client-certificate-refresh-before"),
                         "1 day, 12:00:00")
        self.assertEqual(support.field(fields, "x-dravin-site-serial-number"), "12")
        settings = json.loads(read(self.path("settings.json")))["client_settings"]
        self.assertIn({"key": "_ZELClient_EMsg_File", "value": "/var/tmp/zel debug.log"},
                      settings)


class HostTest(DeploymentCase):
    """A relay on another address than 127.0.0.1: the agent's primary relay in the settings, while
    the masthead and the lists still name the root server 127.0.0.1 of the CA's owner."""
    arguments = ["--host", "10.77.0.254"]

    def test_the_settings_name_the_relay_and_the_masthead_the_root_server(self):
        document = json.loads(read(self.path("settings.json")))
        self.assertIn({"key": "__RelayServer1",
                       "value": f"http://10.77.0.254:{PORT}/tnmirror/downloads"},
                      document["client_settings"])
        self.assertEqual(self.manifest["host"], "10.77.0.254")
        masthead = read(self.path("actionsite.azqm"))
        fields, _ = support.parse_entity(support.split_signed(masthead)[0])
        self.assertTrue(support.field(fields, "x-dravin-site-gather-url").startswith(BASE + "/"))
        self.assertNotIn(b"10.77.0.254", masthead)
        for tag, version, path in self.lists():
            with self.subTest(tag=tag, version=version):
                self.assertNotIn(b"10.77.0.254", read(path))


class OfferTest(DeploymentCase):
    arguments = ["--offer"]

    def test_the_offer_is_one_action_message_in_the_signed_action_site(self):
        _, entries = list_entries(read(self.path("sites/actionsite/2/list")))
        self.assertIn("ZELOffer.zqv", [urllib.parse.unquote(e["UTF8NAME"]) for e in entries])
        self.assertEqual(verify(self.path("sites/actionsite/2/list"), self.root).returncode, 0)
        _, first = list_entries(read(self.path("sites/actionsite/1/list")))
        self.assertNotIn("ZELOffer.zqv", [urllib.parse.unquote(e["UTF8NAME"]) for e in first])

        signed = self.site_file("actionsite", 2, "ZELOffer.zqv")
        self.assertTrue(signed.startswith(b"MIME-Version: 1.0\r\nContent-Type: multipart/signed;"))
        self.assertEqual(verify(self.path("sites/actionsite/2/files/ZELOffer.zqv"),
                                self.root).returncode, 0)
        # Files without actions stay as they were.
        self.assertTrue(self.site_file("actionsite", 2, "ZELTest.zqv").startswith(
            b"Content-Type: multipart/digest;"))
        digest_fields, digest = support.parse_entity(support.split_signed(signed)[0])
        messages = support.parts(digest, support.field(digest_fields, "content-type"))
        self.assertEqual(len(messages), 1)
        fields, body = support.parse_entity(messages[0][2:])
        expected = {
            "x-dravin-id": "90001",
            "x-relevant-when": 'not exists file "/var/opt/ZELOffer/taken.txt"',
            "x-offer": "1",
            "action-ui-name": "ZEL%20test%20offer",
            "offer-ui-category": "Tests",
            "offer-ui-html": "%3Cp%3EA%20self-service%20offer%20of%20the%20test%20deployment."
                             "%3C%2Fp%3E",
            "offer-announce": "1",
            "x-dravin-correlation": "zel-test-offer",
        }
        for name, value in expected.items():
            self.assertEqual(support.field(fields, name), value, name)
        content_type = support.field(fields, "content-type")
        self.assertTrue(content_type.startswith("multipart/related;"), content_type)
        actions = support.parts(body.rstrip(b"\r\n"), content_type)
        self.assertEqual(len(actions), 1)
        part_fields, action = support.parse_entity(actions[0])
        self.assertEqual(support.field(part_fields, "content-type"),
                         "application/x-tarnel-ridezevi-action")
        script_fields, script = support.parse_entity(action)
        self.assertEqual(support.field(script_fields, "content-type"),
                         "application/x-Dravin-Windows-Shell")
        # The action names the site and the message it comes from, as every action does: the
        # agent runs none without them.
        self.assertEqual(support.field(script_fields, "site-context"), BASE + "/sites/actionsite")
        self.assertEqual(support.field(script_fields, "dravin-context"), "90001")
        # Once taken, it leaves its mark, which ends its relevance.
        self.assertEqual(script, b"// A self-service offer of the ZEL test deployment.\r\n"
                                 b"folder create /var/opt/ZELOffer\r\n"
                                 b"appendfile taken\r\n"
                                 b"move __appendfile /var/opt/ZELOffer/taken.txt")


class DemoActionTest(DeploymentCase):
    """The built-in content's demonstration action: signed, relevant until its file holds the
    computer's id, and prefetching a file the relay serves under the hash its script names."""

    def test_the_action_is_signed_and_its_download_is_served_by_its_hash(self):
        self.assertEqual(verify(self.path("sites/actionsite/2/files/ZELDemo.zqv"),
                                self.root).returncode, 0)
        _, first = list_entries(read(self.path("sites/actionsite/1/list")))
        self.assertNotIn("ZELDemo.zqv", [urllib.parse.unquote(e["UTF8NAME"]) for e in first])
        signed = self.site_file("actionsite", 2, "ZELDemo.zqv")
        digest_fields, digest = support.parse_entity(support.split_signed(signed)[0])
        (message,) = support.parts(digest, support.field(digest_fields, "content-type"))
        fields, body = support.parse_entity(message[2:])
        self.assertEqual(support.field(fields, "x-dravin-id"), "100")
        self.assertEqual(support.field(fields, "x-relevant-when"),
                         'not exists lines whose (it = ("computer id " & (computer id as '
                         'string))) of files "/var/opt/ZELDemo/ZELDemo.txt"')
        (download,) = self.manifest["downloads"]
        self.assertEqual((download["action"], download["ordinal"]), (100, 1))
        served = read(self.path(self.manifest["files"]["/tnmirror/downloads/100/1"]))
        self.assertEqual(hashlib.sha256(served).hexdigest(), download["sha256"])
        self.assertEqual(self.manifest["files"]["/tnmirror/downloads/sha256/" +
                                                download["sha256"]],
                         self.manifest["files"]["/tnmirror/downloads/100/1"])
        script = body.decode("utf-8")
        self.assertIn(f"add prefetch item name=ZELDemo.txt sha256={download['sha256']} "
                      f"size={len(served)} url={BASE}/tnmirror/downloads/100/1\r\n", script)
        self.assertIn('wait /bin/sh -c "cat __Download/ZELDemo.txt __appendfile >> '
                      '/var/opt/ZELDemo/ZELDemo.txt"', script)
        # The site names its download mirror, without which an agent fetches nothing.
        fields, _ = support.parse_entity(support.split_signed(read(
            self.path("actionsite.azqm")))[0])
        self.assertEqual(support.field(fields, "x-zel-mirror-download-url"),
                         BASE + "/tnmirror/downloads")


class NoDemoTest(DeploymentCase):
    arguments = ["--no-demo"]

    def test_the_plain_test_content_has_no_action_and_no_download(self):
        _, entries = list_entries(read(self.path("sites/actionsite/2/list")))
        self.assertEqual(sorted(urllib.parse.unquote(e["UTF8NAME"]) for e in entries),
                         ["ActionSiteEpoch.txt", "Readme.txt", "ZELTest.zqv", "ZELTest2.zqv"])
        self.assertEqual(self.manifest["downloads"], [])
        fields, _ = support.parse_entity(support.split_signed(read(
            self.path("actionsite.azqm")))[0])
        self.assertNotIn("x-zel-mirror-download-url", [name for name, _ in fields])


class MastheadOptionsTest(support.Folder):
    def test_the_signature_hash_algorithms_reach_the_masthead(self):
        out = support.make_deployment(self.folder, "--signature-hash-algorithms",
                                      "sha512;sha256", port=PORT)
        fields, _ = support.parse_entity(support.split_signed(
            read(os.path.join(out, "actionsite.azqm")))[0])
        self.assertEqual(support.field(fields, "x-dravin-site-signature-hash-algorithms"),
                         "sha512;sha256")


class FaultsTest(support.Folder):
    def make(self, *arguments):
        out = support.make_deployment(self.folder, *arguments, port=PORT)
        return out, json.loads(read(os.path.join(out, "manifest.json")))

    def test_openssl_refuses_altered_and_foreign_documents(self):
        root = os.path.join(support.ca_folder(), "root.pem")
        cases = [("altered-masthead", "actionsite.azqm"),
                 ("foreign-masthead", "actionsite.azqm"),
                 ("altered-list", "sites/actionsite/2/list"),
                 ("foreign-list@opsite1", "sites/opsite1/1/list"),
                 ("altered-list@actionsite/1", "sites/actionsite/1/list")]
        for fault, relative in cases:
            with self.subTest(fault=fault):
                out, manifest = self.make("--fault", fault)
                result = verify(os.path.join(out, relative), root)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(manifest["faults"][0]["kind"], fault.split("@")[0])
                # Everything else is untouched.
                self.assertEqual(verify(os.path.join(out, "sites/mailboxsite12345/1/list"),
                                        root).returncode, 0)

    def test_signer_faults_keep_a_valid_signature_by_another_chain(self):
        root = os.path.join(support.ca_folder(), "root.pem")
        for fault, subject in (("test-registrar", b"Test ActionSite Registrar: Test"),
                               ("operator-masthead", b"ZEL Test Operator")):
            with self.subTest(fault=fault):
                out, _ = self.make("--fault", fault)
                masthead = os.path.join(out, "actionsite.azqm")
                self.assertEqual(verify(masthead, root).returncode, 0)
                _, signature = support.split_signed(read(masthead))
                certificates = support.openssl("pkcs7", "-inform", "DER", "-print_certs",
                                               data=signature).stdout
                self.assertIn(subject, certificates)
                if fault == "operator-masthead":
                    self.assertEqual(certificates.count(b"subject="), 3)

    def test_action_faults_break_only_the_action_files_signature(self):
        root = os.path.join(support.ca_folder(), "root.pem")
        plain, _ = self.make("--offer")
        genuine = read(os.path.join(plain, "sites/actionsite/2/files/ZELOffer.zqv"))
        for fault in ("tampered-action", "foreign-action"):
            with self.subTest(fault=fault):
                out, manifest = self.make("--offer", "--fault", fault)
                self.assertEqual(manifest["faults"][0]["kind"], fault)
                path = os.path.join(out, "sites/actionsite/2/files/ZELOffer.zqv")
                data = read(path)
                self.assertNotEqual(verify(path, root).returncode, 0)
                if fault == "tampered-action":
                    self.assertEqual(len(data), len(genuine))
                # The list describes the file as served, so that only its own signature fails.
                _, entries = list_entries(read(os.path.join(out, "sites/actionsite/2/list")))
                entry = next(e for e in entries
                             if urllib.parse.unquote(e["UTF8NAME"]) == "ZELOffer.zqv")
                self.assertEqual(entry["HASHINFO"], "sha256," + hashlib.sha256(data).hexdigest())
                self.assertEqual(int(entry["SIZE"]), len(data))
                self.assertEqual(verify(os.path.join(out, "sites/actionsite/2/list"),
                                        root).returncode, 0)
        tampered, _ = self.make("--offer", "--fault", "tampered-action")
        script = support.split_signed(read(os.path.join(
            tampered, "sites/actionsite/2/files/ZELOffer.zqv")))[0]
        self.assertIn(b"// a self-service offer", script)

    def test_the_masthead_signed_through_the_secure_license_registrar(self):
        root = os.path.join(support.ca_folder(), "root.pem")
        out, _ = self.make("--secure-license")
        masthead = os.path.join(out, "actionsite.azqm")
        self.assertEqual(verify(masthead, root).returncode, 0)
        _, signature = support.split_signed(read(masthead))
        certificates = support.openssl("pkcs7", "-inform", "DER", "-print_certs",
                                       data=signature).stdout
        self.assertIn(b"issuer=CN = ActionSite Registrar:Secure License", certificates)
        # The sites are signed by the owner as before.
        self.assertEqual(verify(os.path.join(out, "sites/actionsite/2/list"), root).returncode, 0)
        # The relay's TLS certificate stands under the root that this masthead names too.
        chain = os.path.join(out, "relay", "tls-chain.pem")
        result = support.openssl("verify", "-purpose", "sslserver", "-CAfile", root,
                                 "-untrusted", chain, "-verify_ip", "127.0.0.1", chain)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_unsigned_list(self):
        out, _ = self.make("--fault", "unsigned-list@opsite1")
        document = read(os.path.join(out, "sites/opsite1/1/list"))
        self.assertTrue(document.startswith(b"Content-Type: multipart/x-directory2;"))
        self.assertEqual(len(list_entries(document)[1]), 1)

    def test_source_versions_name_each_lists_version(self):
        out, _ = self.make("--source-versions")
        for version in ("1", "2"):
            document = read(os.path.join(out, f"sites/actionsite/{version}/list"))
            self.assertIn(f"\r\nsource-versions: {version}\r\n".encode(), document)
        plain, _ = self.make()
        self.assertNotIn(b"source-versions", read(os.path.join(plain, "sites/actionsite/2/list")))

    def test_bad_hashinfo_drops_the_comma_of_the_first_entry(self):
        out, _ = self.make("--fault", "bad-hashinfo")
        _, entries = list_entries(read(os.path.join(out, "sites/actionsite/2/list")))
        data = read(os.path.join(out, "sites/actionsite/2/files",
                                 urllib.parse.unquote(entries[0]["UTF8NAME"])))
        self.assertEqual(entries[0]["HASHINFO"], "sha256" + hashlib.sha256(data).hexdigest())
        self.assertTrue(entries[1]["HASHINFO"].startswith("sha256,"))

    def test_name_faults_add_signed_entries_that_are_not_plain_file_names(self):
        root = os.path.join(support.ca_folder(), "root.pem")
        cases = (("colliding-name", "evil/Readme.txt"), ("dotdot-name", "../Outside.txt"),
                 ("absolute-name", "/abs/Outside.txt"), ("subfolder-name", "sub/Outside.txt"))
        for fault, name in cases:
            with self.subTest(fault=fault):
                out, manifest = self.make("--fault", fault)
                path = os.path.join(out, "sites/actionsite/2/list")
                self.assertEqual(verify(path, root).returncode, 0)
                _, entries = list_entries(read(path))
                names = [urllib.parse.unquote(e["UTF8NAME"]) for e in entries]
                self.assertEqual(names, sorted(os.listdir(
                    os.path.join(out, "sites/actionsite/2/files"))) + [name])
                added = entries[-1]
                served = manifest["files"][urllib.parse.unquote(
                    urllib.parse.urlsplit(added["URL"]).path)]
                data = read(os.path.join(out, served))
                self.assertNotEqual(data, self.site_file_of(out, "Readme.txt"))
                self.assertEqual(added["SIZE"], str(len(data)))
                self.assertEqual(added["HASHINFO"], "sha256," + hashlib.sha256(data).hexdigest())
                # Version 1 and the archives stay as they are.
                _, first = list_entries(read(os.path.join(out, "sites/actionsite/1/list")))
                self.assertEqual(len(first), len(os.listdir(
                    os.path.join(out, "sites/actionsite/1/files"))))

    @staticmethod
    def site_file_of(out, name):
        return read(os.path.join(out, "sites/actionsite/2/files", name))

    def test_archive_entry_names_and_list_entry_faults(self):
        out, manifest = self.make("--fault", "archive-dotdot", "--fault", "archive-nul",
                                  "--fault", "wrong-size", "--fault", "wrong-hashinfo")
        for relative in ("sites/actionsite/2/fullsite", "sites/actionsite/2/diff/1"):
            with self.subTest(archive=relative):
                names = [n for n, _, _ in archives.entries(archives.uncompressed(
                    read(os.path.join(out, relative)))[1])]
                self.assertIn(b"x/../../etc/f", names)
                self.assertTrue(any(b"\0" in n for n in names))
        untouched = [n for n, _, _ in archives.entries(archives.uncompressed(
            read(os.path.join(out, "sites/actionsite/1/fullsite")))[1])]
        self.assertFalse(any(b"/" in n or b"\0" in n for n in untouched))
        _, entries = list_entries(read(os.path.join(out, "sites/actionsite/2/list")))
        first = entries[0]
        name = urllib.parse.unquote(first["UTF8NAME"])
        data = read(os.path.join(out, "sites/actionsite/2/files", name))
        self.assertEqual(first["SIZE"], str(len(data) + 1))
        self.assertNotEqual(first["HASHINFO"], "sha256," + hashlib.sha256(data).hexdigest())
        self.assertEqual(first["HASH"], hashlib.sha1(data).hexdigest())
        self.assertEqual({f["kind"]: f["file"] for f in manifest["faults"]}["wrong-size"], name)
        second = entries[1]
        data = read(os.path.join(out, "sites/actionsite/2/files",
                                 urllib.parse.unquote(second["UTF8NAME"])))
        self.assertEqual(second["SIZE"], str(len(data)))


class ContentTest(support.Folder):
    def test_content_from_json_and_given_files(self):
        with open(os.path.join(self.folder, "given.bin"), "wb") as stream:
            stream.write(b"\x00\x01binary")
        with open(os.path.join(self.folder, "extra é.txt"), "wb") as stream:
            stream.write("é\r\n".encode())
        sites = [
            {"tag": "actionsite", "versions": [
                {"files": [{"name": "one.txt", "text": "un\r\n"}]},
                {"files": [{"name": "one.txt", "text": "deux\r\n"},
                           {"name": "bytes.bin", "base64": "AAEC"},
                           {"name": "given.bin", "path": "given.bin"},
                           {"name": "Messages.zqv", "messages": [
                               {"id": 7, "subject": "Seven", "relevance": ["true", "false"],
                                "headers": [["x-zel-extra", "1"]], "body": "a\nb"},
                               {"id": 8, "type": "text/html"}]}]}]},
            {"tag": "mailboxsite", "signer": "operator",
             "versions": [{"files": [{"name": "mail.txt", "text": "m\r\n"}]}]},
            {"tag": "CustomSite_Test", "signer": "none",
             "versions": [{"files": [{"name": "c.txt", "text": "c\r\n"}]}]},
        ]
        path = os.path.join(self.folder, "content.json")
        with open(path, "w", encoding="utf-8") as stream:
            json.dump(sites, stream)
        out = support.make_deployment(self.folder, "--content", path, "--computer-id", "777",
                                      "--file", os.path.join(self.folder, "extra é.txt"))
        manifest = json.loads(read(os.path.join(out, "manifest.json")))
        self.assertEqual(sorted(manifest["sites"]),
                         ["CustomSite_Test", "actionsite", "mailboxsite777"])
        files = os.path.join(out, "sites/actionsite/2/files")
        self.assertEqual(sorted(os.listdir(files)),
                         ["ActionSiteEpoch.txt", "Messages.zqv", "bytes.bin", "extra é.txt",
                          "given.bin", "one.txt"])
        self.assertEqual(read(os.path.join(files, "bytes.bin")), b"\x00\x01\x02")
        self.assertEqual(read(os.path.join(files, "given.bin")), b"\x00\x01binary")
        self.assertEqual(read(os.path.join(files, "extra é.txt")), "é\r\n".encode())
        _, entries = list_entries(read(os.path.join(out, "sites/actionsite/2/list")))
        self.assertIn("extra%20%C3%A9.txt", [e["UTF8NAME"] for e in entries])
        self.assertIn("/sites/actionsite/2/files/extra é.txt", manifest["files"])
        self.assertTrue(read(os.path.join(out, "sites/CustomSite_Test/1/list")).startswith(
            b"Content-Type: multipart/x-directory2;"))
        fields, body = support.parse_entity(read(os.path.join(files, "Messages.zqv")))
        content_type = support.field(fields, "content-type")
        self.assertTrue(content_type.startswith("multipart/digest;"))
        messages = support.parts(body.rstrip(b"\r\n"), content_type)
        self.assertEqual(len(messages), 2)
        self.assertTrue(messages[0].startswith(b"\r\n"))
        first_fields, first_body = support.parse_entity(messages[0][2:])
        self.assertEqual(first_fields, [("x-dravin-id", "7"), ("subject", "Seven"),
                                        ("x-relevant-when", "true"),
                                        ("x-relevant-when", "false"), ("x-zel-extra", "1"),
                                        ("content-type", "text/plain")])
        self.assertEqual(first_body, b"a\r\nb\r\n")
        self.assertEqual(support.parse_entity(messages[1][2:])[0],
                         [("x-dravin-id", "8"), ("content-type", "text/html")])

    def test_action_messages_and_a_group_of_them(self):
        sites = [{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [
            {"id": 11, "subject": "One action", "relevance": "true",
             "headers": [["action-retry-limit", "3"]],
             "action": {"script": "run one\nrun two", "description": "Runs two.",
                        "headers": [["action-ui-name", "One"]]}},
            {"id": 12, "origin": 5, "action": {"script": "x", "type": "application/x-Sh",
                                               "headers": [["site-context", "http://elsewhere"]]}},
            {"id": 20, "group": [{"id": 21, "action": {"script": "first",
                                                       "context": "CustomSite_Run"}},
                                 {"id": 22, "action": {"script": "second"}}]}]}]}]}]
        path = os.path.join(self.folder, "content.json")
        with open(path, "w", encoding="utf-8") as stream:
            json.dump(sites, stream)
        out = support.make_deployment(self.folder, "--content", path, port=PORT)
        signed = read(os.path.join(out, "sites/actionsite/1/files/Actions.zqv"))
        # A content file holding actions is signed around its digest.
        self.assertEqual(verify(os.path.join(out, "sites/actionsite/1/files/Actions.zqv"),
                                os.path.join(support.ca_folder(), "root.pem")).returncode, 0)
        fields, body = support.parse_entity(support.split_signed(signed)[0])
        digest_type = support.field(fields, "content-type")
        messages = [support.parse_entity(m[2:]) for m in
                    support.parts(body.rstrip(b"\r\n"), digest_type)]
        self.assertEqual(len(messages), 3)

        def action_part(fields, body):
            content_type = support.field(fields, "content-type")
            self.assertTrue(content_type.startswith(
                'multipart/related; type="application/x-tarnel-ridezevi-action";'), content_type)
            description, part = support.parts(body.rstrip(b"\r\n"), content_type)
            part_fields, action = support.parse_entity(part)
            self.assertEqual(part_fields,
                             [("content-type", "application/x-tarnel-ridezevi-action")])
            return support.parse_entity(description), support.parse_entity(action)

        one_fields, one_body = messages[0]
        self.assertEqual(support.field(one_fields, "action-retry-limit"), "3")
        (described, text), (script_fields, script) = action_part(one_fields, one_body)
        self.assertEqual((described, text), ([("content-type", "text/plain")], b"Runs two."))
        self.assertEqual(script_fields, [
            ("content-type", "application/x-Dravin-Windows-Shell"),
            ("site-context", f"http://127.0.0.1:{PORT}/sites/actionsite"),
            ("dravin-context", "11"), ("action-ui-name", "One")])
        self.assertEqual(script, b"run one\r\nrun two")

        _, (script_fields, _) = action_part(*messages[1])
        self.assertEqual(script_fields, [("content-type", "application/x-Sh"),
                                         ("dravin-context", "5"),
                                         ("site-context", "http://elsewhere")])

        group_fields, group_body = messages[2]
        group_type = support.field(group_fields, "content-type")
        self.assertTrue(group_type.startswith("multipart/digest;"), group_type)
        members = [support.parse_entity(m[2:]) for m in
                   support.parts(group_body.rstrip(b"\r\n"), group_type)]
        self.assertEqual([support.field(f, "x-dravin-id") for f, _ in members], ["21", "22"])
        self.assertEqual(action_part(*members[1])[1][1], b"second")
        # A "context" names the site whose gather URL is the site context.
        contexts = [support.field(action_part(*member)[1][0], "site-context")
                    for member in members]
        self.assertEqual(contexts, [f"http://127.0.0.1:{PORT}/sites/CustomSite_Run",
                                    f"http://127.0.0.1:{PORT}/sites/actionsite"])

    def test_a_sites_path_makes_every_gather_url_and_site_context(self):
        sites = [{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv",
                  "messages": [{"id": 11, "action": {"script": "x"}}]}]}]},
                 {"tag": "CustomSite_Run", "versions": [{"files": [{"name": "c.txt",
                                                                    "text": "c\r\n"}]}]}]
        path = os.path.join(self.folder, "content.json")
        with open(path, "w", encoding="utf-8") as stream:
            json.dump(sites, stream)
        given = "/si%0Ates%1B%5B2K"
        out = support.make_deployment(self.folder, "--content", path, "--sites-path", given)
        entity = support.split_signed(read(os.path.join(out, "actionsite.azqm")))[0]
        self.assertEqual(support.field(support.parse_entity(entity)[0],
                                       "x-dravin-site-gather-url"),
                         f"{BASE}{given}/actionsite")
        manifest = json.loads(read(os.path.join(out, "manifest.json")))
        # The manifest's paths are decoded, as the relay compares them.
        self.assertEqual({tag: (site["url"], site["path"])
                          for tag, site in manifest["sites"].items()},
                         {"actionsite": (f"{BASE}{given}/actionsite",
                                         "/si\ntes\x1b[2K/actionsite"),
                          "CustomSite_Run": (f"{BASE}{given}/CustomSite_Run",
                                             "/si\ntes\x1b[2K/CustomSite_Run")})
        self.assertIn(f"\r\nsite-context: {BASE}{given}/actionsite\r\n".encode(),
                      read(os.path.join(out, "sites/actionsite/1/files/Actions.zqv")))

    def test_an_action_signer_signs_only_the_content_files_holding_actions(self):
        action = {"name": "Actions.zqv", "messages": [{"id": 11, "action": {"script": "x"}}]}
        plain = {"name": "Readme.txt", "text": "r\r\n"}
        sites = [{"tag": "actionsite", "action-signer": "operator", "versions": [
            {"files": [action, plain]},
            {"action-signer": "relay-tls", "files": [action, plain]},
            {"signer": "client-ca", "files": [action, plain]}]}]
        path = os.path.join(self.folder, "content.json")
        with open(path, "w", encoding="utf-8") as stream:
            json.dump(sites, stream)
        out = support.make_deployment(self.folder, "--content", path, port=PORT)

        def signers(relative):
            _, signature = support.split_signed(read(os.path.join(out, relative)))
            return support.openssl("pkcs7", "-inform", "DER", "-print_certs",
                                   data=signature).stdout

        # (version, the action file's signer, the list's signer)
        for version, acting, listing in ((1, b"ZEL Test Operator", b"ZEL Test Site Owner"),
                                         (2, b"ServerSigningCertificate", b"ZEL Test Site Owner"),
                                         (3, b"ZEL Test Operator", b"Client Certificate Authority")):
            with self.subTest(version=version):
                prefix = f"sites/actionsite/{version}"
                self.assertIn(b"subject=CN = " + acting, signers(f"{prefix}/files/Actions.zqv"))
                self.assertIn(b"subject=CN = " + listing, signers(f"{prefix}/list"))
                self.assertNotIn(b"subject=CN = " + acting, signers(f"{prefix}/list"))
                self.assertEqual(read(os.path.join(out, f"{prefix}/files/Readme.txt")),
                                 b"r\r\n")

    def test_an_action_needs_a_script_and_is_no_group(self):
        for message in ({"id": 1, "action": {}}, {"id": 1, "action": {"script": 3}},
                        {"id": 1, "group": []},
                        {"id": 1, "action": {"script": "x"}, "group": [{"id": 2}]},
                        {"id": 1, "origin": "five", "action": {"script": "x"}}):
            with self.subTest(message=message):
                path = os.path.join(self.folder, "bad.json")
                with open(path, "w", encoding="utf-8") as stream:
                    json.dump([{"tag": "actionsite", "versions": [{"files": [
                        {"name": "A.zqv", "messages": [message]}]}]}], stream)
                with self.assertRaisesRegex(AssertionError, "action|group|origin"):
                    support.make_deployment(self.folder, "--content", path, port=PORT)

    def test_a_named_signer_with_further_certificates_and_a_revocation_list_file(self):
        sites = [
            {"tag": "actionsite", "versions": [{"files": [{"name": "a.txt", "text": "a\r\n"}]}]},
            {"tag": "CustomSite_a", "signer": "site-user-a",
             "extra": ["role-user-a", "site-owner-a", "role-owner-a"],
             "versions": [
                 {"files": [{"name": "c.txt", "text": "c\r\n"},
                            {"name": "grant_crl.dat", "crl": "crl-owner-indirect"}]},
                 {"signer": "site-user-b", "extra": ["role-user-b"],
                  "files": [{"name": "c.txt", "text": "c2\r\n"}]},
                 {"signer": "owner", "files": [{"name": "c.txt", "text": "c3\r\n"}]}]},
        ]
        path = os.path.join(self.folder, "content.json")
        with open(path, "w", encoding="utf-8") as stream:
            json.dump(sites, stream)
        out = support.make_deployment(self.folder, "--content", path)
        ca = support.ca_folder()
        chain = os.path.join(self.folder, "trusted.pem")
        with open(chain, "wb") as stream:
            stream.write(read(os.path.join(ca, "root.pem")) + read(os.path.join(ca, "registrar.pem")))
        expected = {1: [b"ZEL Test Site User A", b"ZEL Test Site Owner A"],
                    2: [b"ZEL Test Site User B"], 3: [b"ZEL Test Site Owner"]}
        counts = {1: 6, 2: 4, 3: 2}
        for version, subjects in expected.items():
            with self.subTest(version=version):
                document = os.path.join(out, f"sites/CustomSite_a/{version}/list")
                self.assertEqual(verify(document, chain).returncode, 0)
                _, signature = support.split_signed(read(document))
                certificates = support.openssl("pkcs7", "-inform", "DER", "-print_certs",
                                               data=signature).stdout
                for subject in subjects:
                    self.assertIn(subject, certificates)
                self.assertEqual(certificates.count(b"subject="), counts[version])
        crl = read(os.path.join(out, "sites/CustomSite_a/1/files/grant_crl.dat"))
        self.assertEqual(crl, read(os.path.join(ca, "crl-owner-indirect.pem")))
        _, entries = list_entries(read(os.path.join(out, "sites/CustomSite_a/1/list")))
        self.assertEqual(sorted(e["UTF8NAME"] for e in entries), ["c.txt", "grant_crl.dat"])

    def test_settings_given_on_the_command_line(self):
        out = support.make_deployment(self.folder, "--setting", "_ZELClient_Gather_Interval=7",
                                      "--setting", "_ZELClient_EMsg_Detail=3",
                                      "--setting", "_ZELClient_Gather_Interval=8=9")
        document = json.loads(read(os.path.join(out, "settings.json")))
        self.assertEqual(document["client_settings"], [
            {"key": "_ZELClient_Resource_StartupSleepSeconds", "value": "0"},
            {"key": "_ZELClient_Comm_CommandPollEnable", "value": "1"},
            {"key": "_ZELClient_EMsg_Detail", "value": "3"},
            {"key": "_ZELClient_Gather_Interval", "value": "8=9"}])

    def test_the_encryption_certificate_part_and_the_relays_files(self):
        ca = support.ca_folder()
        plain = support.make_deployment(self.folder, port=3333)
        manifest = json.loads(read(os.path.join(plain, "manifest.json")))
        self.assertIsNone(manifest["encryption"])
        self.assertNotIn(b"Encryption-Certificate", read(os.path.join(plain, "actionsite.azqm")))
        self.assertEqual(read(os.path.join(plain, manifest["client_ca"]["certificate"])),
                         read(os.path.join(ca, "client-ca.pem")))
        out = support.make_deployment(self.folder, "--encryption-certificate", "--tls-certificate",
                                      "foreign-relay-tls", "--client-ca", "foreign-client-ca",
                                      port=3334)
        manifest = json.loads(read(os.path.join(out, "manifest.json")))
        masthead = os.path.join(out, "actionsite.azqm")
        self.assertEqual(verify(masthead, os.path.join(ca, "root.pem")).returncode, 0)
        fields, body = support.parse_entity(support.split_signed(read(masthead))[0])
        _, _, certificate = support.parts(body, support.field(fields, "content-type"))
        part_fields, pem = support.parse_entity(certificate)
        self.assertEqual(support.field(part_fields, "content-id"), "Encryption-Certificate")
        self.assertEqual(pem, read(os.path.join(ca, "encryption.pem")).replace(b"\n", b"\r\n"))
        for kind, role in (("certificate", "encryption"), ("key", "encryption")):
            self.assertEqual(read(os.path.join(out, manifest["encryption"][kind])),
                             read(os.path.join(ca, f"{role}.{'pem' if kind == 'certificate' else 'key'}")))
        self.assertEqual(os.stat(os.path.join(out, manifest["encryption"]["key"])).st_mode & 0o777,
                         0o600)
        self.assertEqual(read(os.path.join(out, manifest["tls"]["chain"])),
                         read(os.path.join(ca, "foreign-relay-tls-chain.pem")))
        self.assertEqual(read(os.path.join(out, manifest["client_ca"]["certificate"])),
                         read(os.path.join(ca, "foreign-client-ca.pem")))
        trust = read(os.path.join(out, manifest["client_ca"]["trust"]))
        for role in ("root", "registrar", "owner", "client-ca", "foreign-client-ca"):
            self.assertIn(read(os.path.join(ca, f"{role}.pem")), trust)

    def test_site_relevance_operator_role_and_revocations(self):
        sites = [{"tag": "actionsite", "versions": [{"files": [{"name": "a.txt", "text": "a"}]}]},
                 {"tag": "CustomSite_Off", "relevance": "false",
                  "versions": [{"files": [{"name": "c.txt", "text": "c"}]}]}]
        path = os.path.join(self.folder, "content.json")
        with open(path, "w", encoding="utf-8") as stream:
            json.dump(sites, stream)
        out = support.make_deployment(self.folder, "--content", path, "--operator-role",
                                      "Operator", "--revocations", "operator")
        custom_fields, _ = list_entries(read(os.path.join(out, "sites/CustomSite_Off/1/list")))
        self.assertEqual(support.field(custom_fields, "x-relevant-when"), "false")
        action_fields, _ = list_entries(read(os.path.join(out, "sites/actionsite/1/list")))
        self.assertNotIn("x-relevant-when", [name for name, _ in action_fields])
        self.assertIn(b":type=Operator:dbname=zeloperator:", read(os.path.join(out,
                                                                          "actionsite.azqm")))
        # The owner's signature verifies, and it carries the owner's CRL of the operator.
        revocations = os.path.join(out, "sites/actionsite/1/files/Revocations.dat")
        root = os.path.join(support.ca_folder(), "root.pem")
        self.assertEqual(verify(revocations, root).returncode, 0)
        crls = support.openssl("smime", "-pk7out", "-in", revocations)
        printed = support.openssl("pkcs7", "-print_certs", "-noout", data=crls.stdout)
        self.assertIn("Issuer: CN = ZEL Test Site Owner", printed.stdout.decode())
        self.assertIn("Serial Number: 01", printed.stdout.decode())

    def test_a_second_make_replaces_the_earlier_deployment(self):
        first = support.make_deployment(self.folder, port=1111)
        second = support.make_deployment(self.folder, port=2222)
        self.assertEqual(first, second)
        self.assertEqual(json.loads(read(os.path.join(second, "manifest.json")))["port"], 2222)
        self.assertEqual(os.listdir(self.folder), ["deployment"])


class BadArgumentsTest(support.Folder):
    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as stream:
            stream.write(data)
        return path

    def test_a_bad_argument_prints_a_message_exits_non_zero_and_writes_nothing(self):
        ca = support.ca_folder()
        out = os.path.join(self.folder, "out")
        occupied = os.path.join(self.folder, "occupied")
        os.mkdir(occupied)
        self.write("occupied/keep.txt", b"keep")
        good = ["make", "--ca", ca, "--out", out, "--port", "8080"]

        written = []

        def content(document):
            written.append(f"content{len(written)}.json")
            return ["--content", self.write(written[-1], json.dumps(document).encode())]

        one = [{"tag": "actionsite", "versions": [{"files": [{"name": "a", "text": "a"}]}]}]
        cases = {
            "no command": [],
            "unknown command": ["serve"],
            "make without port": ["make", "--ca", ca, "--out", out],
            "port 0": good[:-1] + ["0"],
            "port 70000": good[:-1] + ["70000"],
            "port text": good[:-1] + ["eighty"],
            "host with a port": good + ["--host", "10.77.0.254:80"],
            "host with a path": good + ["--host", "10.77.0.254/x"],
            "host name": good + ["--host", "relay.example"],
            "host out of range": good + ["--host", "10.77.0.256"],
            "unknown option": good + ["--colour"],
            "not a CA": ["make", "--ca", self.folder, "--out", out, "--port", "1"],
            "no parent": ["make", "--ca", ca, "--out", os.path.join(out, "x", "y"),
                          "--port", "1"],
            "occupied folder": ["make", "--ca", ca, "--out", occupied, "--port", "1"],
            "unknown fault": good + ["--fault", "gremlins"],
            "fault of no site": good + ["--fault", "altered-list@opsite9"],
            "fault of no version": good + ["--fault", "altered-list@actionsite/3"],
            "masthead fault target": good + ["--fault", "altered-masthead@actionsite"],
            "missing content": good + ["--content", os.path.join(self.folder, "none.json")],
            "content not JSON": good + ["--content", self.write("bad.json", b"[{")],
            "content not a list": good + content({"tag": "actionsite"}),
            "no action site": good + content([dict(one[0], tag="opsite1")]),
            "site tag": good + content([dict(one[0], tag="other")]) + [],
            "opsite with zero": good + content(one + [dict(one[0], tag="opsite01")]),
            "file name with slash": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "a/b", "text": ""}]}]}]),
            "file name dot dot": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "..", "text": ""}]}]}]),
            "names differing in case": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "A", "text": ""}, {"name": "a", "text": ""}]}]}]),
            "two kinds of content": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "a", "text": "", "base64": ""}]}]}]),
            "bad base64": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "a", "base64": "!!"}]}]}]),
            "message without id": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "a", "messages": [{"subject": "s"}]}]}]}]),
            "header with line break": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "a", "messages": [{"id": 1, "subject": "a\nb"}]}]}]}]),
            "unknown signer": good + content([dict(one[0], signer="nobody")]),
            "signer without a key": good + content([dict(one[0], signer="role-user-a")]),
            "signer not a name": good + content([dict(one[0], signer="Owner")]),
            "unknown further certificate": good + content([dict(one[0], extra=["nobody"])]),
            "further certificates not a list": good + content([dict(one[0], extra="owner")]),
            "unknown version signer": good + content([{"tag": "actionsite", "versions": [
                {"signer": "nobody", "files": [{"name": "a", "text": ""}]}]}]),
            "unknown action signer": good + content([dict(one[0], **{"action-signer": "x"})]),
            "action signer none": good + content([{"tag": "actionsite", "versions": [
                {"action-signer": "none", "files": [{"name": "a", "text": ""}]}]}]),
            "unknown revocation list": good + content([{"tag": "actionsite", "versions": [
                {"files": [{"name": "x_crl.dat", "crl": "crl-nobody"}]}]}]),
            "sites path without content": good + ["--sites-path", "/x"],
            "sites path with an offer": good + content(one) + ["--sites-path", "/x", "--offer"],
            "sites path not absolute": good + content(one) + ["--sites-path", "x"],
            "sites path with a space": good + content(one) + ["--sites-path", "/a b"],
            "sites path with a line feed": good + content(one) + ["--sites-path", "/a\nb"],
            "sites path with a cut escape": good + content(one) + ["--sites-path", "/a%0"],
            "sites path with a query": good + content(one) + ["--sites-path", "/a?b"],
            "setting without value": good + ["--setting", "_ZELClient_EMsg_Detail"],
            "setting without key": good + ["--setting", "=1"],
            "site given twice": good + content(one + one),
            "missing given file": good + ["--file", os.path.join(self.folder, "none")],
            "unknown charset": good + ["--zqv-charset", "no-such-charset"],
            "name outside the charset": good + ["--zqv-charset", "us-ascii"] + content(
                [{"tag": "actionsite", "versions": [{"files": [{"name": "é", "text": ""}]}]}]),
            "ca without folder": ["ca"],
            "ca in a missing folder": ["ca", os.path.join(self.folder, "x", "y")],
        }
        before = sorted(os.listdir(self.folder))
        # The cases run side by side (each is a program start); all must fail alike.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = dict(zip(cases, pool.map(lambda a: support.zeldeploy(*a), cases.values())))
        for label, result in results.items():
            with self.subTest(case=label):
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.strip())
                self.assertEqual(result.stdout, b"")
        self.assertFalse(os.path.exists(out))
        self.assertEqual(os.listdir(occupied), ["keep.txt"])
        self.assertEqual(sorted(os.listdir(self.folder)), before)

    def test_help_describes_faults_and_content(self):
        result = support.zeldeploy("make", "--help")
        self.assertEqual(result.returncode, 0)
        for word in (b"archive-dotdot", b"wrong-hashinfo", b"test-registrar", b"--content",
                     b"mailboxsite"):
            self.assertIn(word, result.stdout)


if __name__ == "__main__":
    unittest.main()
