"""`zeldeploy make`: a whole test deployment for a relay on 127.0.0.1 at one port.

The masthead names 127.0.0.1 as its root server (the test CA's owner certificate names that
server, and the agent checks the two agree). A relay at another address (--host, in a network
namespace of its own for instance) is named by settings.json instead, as the agent's primary relay
("__RelayServer1"): the agent registers with it and gathers, reports and downloads through it.

Folder and URL layout (P is the relay's port; every URL is http://127.0.0.1:P plus the path):

  actionsite.azqm                 the action site's masthead (not served)
  settings.json                   client settings for the agent's "-setSettings", with those
                                  given by --setting (not served)
  manifest.json                   what the relay serves and answers (not served)
  relay/tls-chain.pem, tls.key    the relay's TLS certificate chain and key (not served)
  relay/client-ca.pem, .key       the authority that issues the agents' client certificates
  relay/client-trust.pem          the roots and authorities a TLS client certificate is checked
                                  against (root, registrar, owner, both client authorities)
  relay/encryption.pem, .key      with --encryption-certificate: the masthead's encryption
                                  certificate and the key that decrypts reports (not served)
  peers/ROLE.pem, -chain.pem, .key
                                  with --peer-serving: the test CA's peer agents (peer,
                                  peer-expired, peer-expired-v1, peer-future, peer-revoked,
                                  peer-withdrawn, peer-by-owner, peer-foreign), each certificate
                                  alone, with its chain and its key; peers/ROLE-crl.pem the
                                  revocation lists that name them (not served)
  sites/TAG/V/list                /sites/TAG/V/list          the signed file list of version V
  sites/TAG/V/fullsite            /sites/TAG/V/fullsite      the full archive of version V
  sites/TAG/V/diff/N              /sites/TAG/V/diff/N        difference archive from N to V
  sites/TAG/V/files/NAME          /sites/TAG/V/files/NAME    the files of version V (NAME
                                                             percent-encoded in the URL)

The gather URL of site TAG is /sites/TAG (a directory request there answers the list of the
site's current version; with --sites-path PATH it is PATH/TAG, PATH kept as given in the URLs
and decoded in the manifest); the masthead also names /cgi-bin/vavoravozovu/clientregister.exe as
registration URL and /cgi-bin/vavoravozovu/PostResults.exe as report URL.

manifest.json:
  {"format": 1, "host", "port", "computer_id", "action_site": TAG, "masthead", "settings",
   "registration_url", "report_url", "tls": {"chain", "key"},
   "client_ca": {"certificate", "key", "trust"}, "encryption": {"certificate", "key"} or null,
   "peers": {ROLE: {"certificate", "chain", "key"}} (empty without --peer-serving),
   "sites": {TAG: {"kind", "url", "path", "current": V,
                   "versions": {V: {"list", "fullsite", "fullsite_size", "files",
                                    "diffs": {N: {"url", "size"}}}}}},
   "files": {URL path: relative file path},
   "downloads": [{"action", "ordinal", "size", "sha1", "sha256", "url", "hash_url"}],
   "faults": [{"kind", "site", "version", "file"}]}
Download files (--download ID:ORDINAL:PATH) lie at tnmirror/downloads/ID/ORDINAL, served at
/tnmirror/downloads/ID/ORDINAL and at /tnmirror/downloads/sha256/HEX (its SHA-256); with any,
the masthead names /tnmirror/downloads as the site's download mirror.
URL paths in "files" and "sites" are decoded (a file name as it stands); the relay serves those
and nothing else. Relative file paths use "/" and stay inside the deployment folder."""

import codecs
import hashlib
import json
import os
import shutil
import urllib.parse

from . import archive, ca, content, dates, documents, folders, mime

MARKER = "manifest.json"
MASTHEAD = "actionsite.azqm"
SETTINGS = "settings.json"
HOST = "127.0.0.1"
CGI = "/cgi-bin/vavoravozovu/"
REGISTRATION_PATH = CGI + "clientregister.exe"
REPORT_PATH = CGI + "PostResults.exe"
DOWNLOADS_PATH = "/tnmirror/downloads"
# The path before each site's tag in its gather URL.
SITES_PATH = "/sites"


def host_of(options):
    """The relay's address."""
    return getattr(options, "host", None) or HOST


OPERATOR = (ca.OPERATOR_SERIAL, "ZEL Test Operator", "Administrator", "zeloperator")
REVOCATIONS_FILE = "Revocations.dat"

# Faults of the masthead (no target) and of one site version (target TAG/V, by default the
# action site's last version).
MASTHEAD_FAULTS = {
    "altered-masthead": "the masthead's content is changed after signing",
    "foreign-masthead": "the masthead is signed by the foreign owner",
    "test-registrar": 'the masthead is signed through "Test ActionSite Registrar: Test"',
    "operator-masthead": "the masthead is signed by the operator (a chain of 4)",
}
VERSION_FAULTS = {
    "altered-list": "the list's content is changed after signing",
    "foreign-list": "the list is signed by the foreign owner",
    "unsigned-list": "the list is not signed",
    "archive-dotdot": 'the archives hold an extra entry named "x/../../etc/f"',
    "archive-nul": "the archives hold an extra entry whose name holds a NUL byte",
    "wrong-size": "the list gives the first file's SIZE one byte too large",
    "wrong-hashinfo": "the list gives the first file's HASHINFO a wrong SHA-256 digest",
    "bad-hashinfo": "the list gives the first file's HASHINFO without the comma after its "
                    "algorithm",
    "colliding-name": 'the list gains an entry "evil/Readme.txt" (or evil/ and the first '
                      "file) of other content",
    "dotdot-name": 'the list gains an entry named "../Outside.txt"',
    "absolute-name": 'the list gains an entry named "/abs/Outside.txt"',
    "subfolder-name": 'the list gains an entry named "sub/Outside.txt"',
    "tampered-action": "a script byte of each content file holding actions is changed after "
                       "signing (its length kept; the list and archives hold the changed file)",
    "foreign-action": "the content files holding actions are signed by the foreign owner",
}
FAULT_ENTRY_NAMES = {"archive-dotdot": b"x/../../etc/f", "archive-nul": b"evil\x00name.txt"}
# Entries the list gains whose names are not plain file names; "{file}" is the fault's file.
FAULT_LIST_NAMES = {"colliding-name": "evil/{file}", "dotdot-name": "../Outside.txt",
                    "absolute-name": "/abs/Outside.txt", "subfolder-name": "sub/Outside.txt"}
FAULT_LIST_CONTENT = b"not this site's file" + mime.CRLF


class Fault:
    def __init__(self, text, sites):
        kind, _, target = text.partition("@")
        self.kind, self.site, self.version, self.file = kind, None, None, None
        if kind in MASTHEAD_FAULTS:
            if target:
                raise content.ContentError(f"the fault {kind} takes no target")
            return
        if kind not in VERSION_FAULTS:
            raise content.ContentError(f"unknown fault {kind!r}")
        tag, _, version = target.partition("/")
        site = _find_site(sites, tag) if tag else content.action_site(sites)
        self.site = site.tag
        self.version = len(site.versions)
        if version:
            if not version.isdigit() or not 1 <= int(version) <= len(site.versions):
                raise content.ContentError(f"{text}: {tag} has no version {version}")
            self.version = int(version)
        if kind in ("wrong-size", "wrong-hashinfo", "bad-hashinfo"):
            self.file = sorted(site.versions[self.version - 1])[0]
        if kind == "colliding-name":
            names = site.versions[self.version - 1]
            self.file = "Readme.txt" if "Readme.txt" in names else sorted(names)[0]

    def applies(self, kind, site=None, version=None):
        return self.kind == kind and (site, version) == (self.site, self.version)

    def description(self):
        return {"kind": self.kind, "site": self.site, "version": self.version, "file": self.file}


def _find_site(sites, tag):
    for site in sites:
        if site.tag == tag:
            return site
    raise content.ContentError(f"the deployment has no site {tag!r}")


def _modified_dates(versions):
    """For each version, the date of each of its files: that of the version since which the
    file has its content."""
    result, since = [], {}
    for number, files in enumerate(versions, start=1):
        previous = versions[number - 2] if number > 1 else {}
        for name, data in files.items():
            if previous.get(name) != data:
                since[name] = number
        result.append({name: dates.version_date(since[name]) for name in files})
    return result


class Builder:
    """Writes one deployment into `folder` (a fresh temporary folder)."""

    def __init__(self, folder, authority, options, sites, faults, built_in=()):
        self.folder, self.authority, self.options = folder, authority, options
        self.sites, self.faults = sites, faults
        self.built_in = list(built_in)  # content.BuiltInDownload
        self.base = f"http://{HOST}:{options.port}"
        self.sites_path = sites_path(options)
        self.files = {}

    def fault(self, kind, site=None, version=None):
        return any(f.applies(kind, site, version) for f in self.faults)

    def write(self, relative, data, served_path=None):
        folders.write_file(os.path.join(self.folder, *relative.split("/")), data)
        if served_path is not None:
            self.files[served_path] = relative
        return relative

    def build(self):
        masthead = self.write(MASTHEAD, self.masthead())
        settings = self.write(SETTINGS, self.settings())
        tls = {"chain": "relay/tls-chain.pem", "key": "relay/tls.key"}
        relay_tls = getattr(self.options, "tls_certificate", None) or "relay-tls"
        self.copy(self.authority.path(relay_tls, "key"), tls["key"])
        # Issued by the root, which every masthead of the deployment names, whichever
        # registrar signs it.
        self.copy(self.authority.path(relay_tls, "chain"), tls["chain"])
        client_ca, encryption = self.relay_authorities()
        peers = self.peers()
        sites = {site.tag: self.site(site) for site in self.sites}
        downloads = [self.download(text) for text in getattr(self.options, "download", [])]
        downloads += [self.download_file(d.action, d.ordinal, d.data) for d in self.built_in]
        manifest = {
            "format": 1, "host": host_of(self.options), "port": self.options.port,
            "computer_id": self.options.computer_id,
            "action_site": content.action_site(self.sites).tag,
            "masthead": masthead, "settings": settings,
            "registration_url": self.base + REGISTRATION_PATH,
            "report_url": self.base + REPORT_PATH,
            "tls": tls, "client_ca": client_ca, "encryption": encryption, "peers": peers,
            "sites": sites, "files": self.files, "downloads": downloads,
            "faults": [f.description() for f in self.faults],
        }
        self.write(MARKER, (json.dumps(manifest, indent=1, sort_keys=True,
                                       ensure_ascii=False) + "\n").encode("utf-8"))

    def copy(self, source, relative):
        """Copies a CA file into the deployment; a key only its owner reads."""
        target = os.path.join(self.folder, *relative.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        if relative.endswith(".key"):
            os.chmod(target, 0o600)

    def relay_authorities(self):
        """The client authority the relay issues from and the certificates it checks TLS clients
        against; the encryption certificate and key when reports are to be encrypted."""
        issuer = getattr(self.options, "client_ca", None) or "client-ca"
        client_ca = {"certificate": "relay/client-ca.pem", "key": "relay/client-ca.key",
                     "trust": "relay/client-trust.pem"}
        self.copy(self.authority.path(issuer), client_ca["certificate"])
        self.copy(self.authority.path(issuer, "key"), client_ca["key"])
        trust = b""
        for role in ("root", "registrar", "owner", "client-ca", "foreign-root",
                     "foreign-registrar", "foreign-owner", "foreign-client-ca"):
            with open(self.authority.path(role), "rb") as stream:
                trust += stream.read()
        self.write(client_ca["trust"], trust)
        if not getattr(self.options, "encryption_certificate", False):
            return client_ca, None
        encryption = {"certificate": "relay/encryption.pem", "key": "relay/encryption.key"}
        self.copy(self.authority.path("encryption"), encryption["certificate"])
        self.copy(self.authority.path("encryption", "key"), encryption["key"])
        return client_ca, encryption

    def peers(self):
        """With --peer-serving, the peer agents' certificates, chains and keys, and the lists
        that revoke them."""
        if not getattr(self.options, "peer_serving", False):
            return {}
        peers = {}
        for role in ca.PEER_CHAINS:
            files = {"certificate": f"peers/{role}.pem", "chain": f"peers/{role}-chain.pem",
                     "key": f"peers/{role}.key"}
            for kind, relative in files.items():
                self.copy(self.authority.path(role, kind), relative)
            peers[role] = files
        for name in ("crl-peer-revoked", "crl-peer-withdrawn", "crl-peer-unsupported"):
            self.copy(self.authority.crl_path(name), f"peers/{name}.pem")
        return peers

    def encryption_certificate(self):
        if not getattr(self.options, "encryption_certificate", False):
            return None
        with open(self.authority.path("encryption"), "rb") as stream:
            return stream.read()

    def download(self, text):
        """One download file: "ID:ORDINAL:PATH" with decimal ID and ORDINAL."""
        action, ordinal, path = (text.split(":", 2) + ["", ""])[:3]
        if not action.isdigit() or not ordinal.isdigit() or not path:
            raise folders.OutputError(f"a download is ID:ORDINAL:PATH, not {text!r}")
        with open(path, "rb") as stream:
            return self.download_file(int(action), int(ordinal), stream.read())

    def download_file(self, action, ordinal, data):
        """Serves `data` as file `ordinal` of action `action` and by its SHA-256."""
        sha256 = hashlib.sha256(data).hexdigest()
        url = f"/tnmirror/downloads/{action}/{ordinal}"
        hash_url = f"/tnmirror/downloads/sha256/{sha256}"
        relative = self.write(url[1:], data, url)
        self.files[hash_url] = relative
        return {"action": action, "ordinal": ordinal, "size": len(data),
                "sha1": hashlib.sha1(data).hexdigest(), "sha256": sha256,
                "url": self.base + url, "hash_url": self.base + hash_url}

    def gather_url(self, tag):
        return f"{self.base}{self.sites_path}/{tag}"

    def masthead(self):
        owner = self.authority.certificate("owner")
        fields = [
            ("date", dates.epoch()),
            ("from", "zel-test@127.0.0.1"),
            ("subject", "ZEL test deployment"),
            ("organization", ca.ORGANIZATION),
            ("x-organization-common-name", ca.ORGANIZATION),
            ("x-dravin-site-masthead-version", "2"),
            ("x-dravin-site-name", "actionsite"),
            ("x-dravin-site-gather-url", self.gather_url(content.action_site(self.sites).tag)),
            ("x-dravin-site-registration-url", self.base + REGISTRATION_PATH),
            ("x-dravin-site-report-url", self.base + REPORT_PATH),
            ("x-dravin-site-serial-number",
             str(getattr(self.options, "site_serial_number", None) or owner.serial_number)),
            ("x-dravin-site-update-frequency", "hour"),
            ("x-relevant-when", "true"),
            ("x-zel-zqv-charset", self.options.zqv_charset),
            ("x-zel-report-charset", self.options.report_charset),
        ]
        if self.options.min_relay_level:
            fields.append(("x-zel-minimum-supported-relay-level", self.options.min_relay_level))
        if getattr(self.options, "signature_hash_algorithms", None):
            fields.append(("x-dravin-site-signature-hash-algorithms",
                           self.options.signature_hash_algorithms))
        # An agent fetches action downloads only from a site that names its download mirror.
        if getattr(self.options, "download", []) or self.built_in:
            fields.append(("x-zel-mirror-download-url", self.base + DOWNLOADS_PATH))
        for name in ("client_certificate_max_validity", "client_certificate_refresh_before"):
            value = getattr(self.options, name, None)
            if value:
                fields.append(("x-zel-" + name.replace("_", "-"), value))
        operator = OPERATOR[:2] + (getattr(self.options, "operator_role", None) or OPERATOR[2],
                                   OPERATOR[3])
        entity = documents.masthead_entity(
            fields, b"The action site of a ZEL test deployment." + mime.CRLF, [operator],
            self.encryption_certificate())
        role = ("foreign-owner" if self.fault("foreign-masthead") else
                "test-owner" if self.fault("test-registrar") else
                "operator" if self.fault("operator-masthead") else
                "secure-owner" if getattr(self.options, "secure_license", False) else "owner")
        document = mime.signed_message(entity, mime.Signer.of(self.authority, role))
        if self.fault("altered-masthead"):
            document = documents.swap_case_after(document, b"\r\norganization: ")
        return document

    def settings(self):
        client = [("_ZELClient_Resource_StartupSleepSeconds", "0"),
                  ("_ZELClient_Comm_CommandPollEnable", "1"),
                  ("_ZELClient_EMsg_Detail", "10")]
        if self.options.debug_log:
            client.append(("_ZELClient_EMsg_File", self.options.debug_log))
        if getattr(self.options, "peer_serving", False):
            client.append(("_ZELClient_Vornhive_Enabled", "1"))
        if host_of(self.options) != HOST:
            client.append(("__RelayServer1",
                           f"http://{host_of(self.options)}:{self.options.port}{DOWNLOADS_PATH}"))
        # A setting given again replaces the earlier value in its place.
        for key, value in getattr(self.options, "setting", []):
            given = [k for k, _ in client]
            if key in given:
                client[given.index(key)] = (key, value)
            else:
                client.append((key, value))
        document = {"global_settings": [],
                    "client_settings": [{"key": k, "value": v} for k, v in client]}
        return (json.dumps(document, indent=1, ensure_ascii=False) + "\n").encode("utf-8")

    def site(self, site):
        description = {"kind": site.kind, "url": self.gather_url(site.tag),
                       "path": urllib.parse.unquote(f"{self.sites_path}/{site.tag}"),
                       "current": len(site.versions),
                       "versions": {}}
        modified = _modified_dates(site.versions)
        for number, files in enumerate(site.versions, start=1):
            description["versions"][str(number)] = self.version(
                site, number, files, modified[number - 1])
        return description

    def version(self, site, number, files, modified):
        files = {name: self.action_file(site, number, data) for name, data in files.items()}
        prefix = f"sites/{site.tag}/{number}"
        files_path = f"/{prefix}/files/"
        extra = [(name, dates.version_date(number), b"not a site file" + mime.CRLF)
                 for kind, name in FAULT_ENTRY_NAMES.items()
                 if self.fault(kind, site.tag, number)]
        full = archive.compressed(archive.archive(
            [(name, modified[name], files[name]) for name in sorted(files)] + extra))
        self.write(f"{prefix}/fullsite", full, f"/{prefix}/fullsite")
        diffs = {}
        for older in range(1, number):
            data = archive.compressed(archive.archive(archive.difference_entries(
                site.versions[older - 1], files, modified.get) + extra))
            url = f"/{prefix}/diff/{older}"
            self.write(f"{prefix}/diff/{older}", data, url)
            diffs[str(older)] = {"url": url, "size": len(data)}
        entries = []
        for name in sorted(files):
            self.write(f"{prefix}/files/{name}", files[name], files_path + name)
            url = self.base + files_path + documents.percent_encoded(name.encode("utf-8"))
            entries.append(documents.list_entry(name, files[name], url, modified[name],
                                                self.options.zqv_charset))
        self.break_entries(site, number, sorted(files), entries)
        entries += self.named_entries(site, number, modified)
        fields = [("Version", str(number)),
                  ("FullSiteURL", f"{self.base}/{prefix}/fullsite"),
                  ("FullSiteURLSize", str(len(full)))]
        if number > 1:
            fields += [("SiteDiffBaseURL", f"{self.base}/{prefix}/diff/"),
                       ("SiteDiffList", "1" * (number - 1))]
        if getattr(self.options, "source_versions", False):
            fields.append(("source-versions", str(number)))
        if site.kind == "action":
            fields.append(("ActionSiteEpoch", dates.epoch()))
        if site.relevance is not None:
            fields.append(("x-relevant-when", site.relevance))
        fields.append(("SiteDisplayName", site.tag))
        self.write(f"{prefix}/list", self.list_document(site, number, fields, entries),
                   f"/{prefix}/list")
        return {"list": f"{prefix}/list", "fullsite": f"/{prefix}/fullsite",
                "fullsite_size": len(full), "files": files_path, "diffs": diffs}

    def action_file(self, site, number, data):
        """A content file holding actions, signed by the version's action signer, else by the
        signer of its list (unsigned when the list is); other files as they stand."""
        if not content.holds_actions(data):
            return data
        name, extra = site.signer_of(number).actions()
        role = content.signer_role(name)
        if self.fault("foreign-action", site.tag, number):
            role, extra = "foreign-owner", []
        if role is None:
            return data
        signed = mime.signed_message(data, mime.Signer.of(self.authority, role, extra))
        if self.fault("tampered-action", site.tag, number):
            signed = mime.alter(signed, content.first_script_letter(signed))
        return signed

    def break_entries(self, site, number, names, entries):
        """Applies the SIZE and HASHINFO faults to the first file's entry."""
        if not names:
            return
        first = dict(entries[0])
        if self.fault("wrong-size", site.tag, number):
            first["SIZE"] = str(int(first["SIZE"]) + 1)
        if self.fault("wrong-hashinfo", site.tag, number):
            digest = first["HASHINFO"]
            first["HASHINFO"] = digest[:-1] + ("0" if digest[-1] != "0" else "1")
        if self.fault("bad-hashinfo", site.tag, number):
            first["HASHINFO"] = first["HASHINFO"].replace(",", "", 1)
        entries[0] = list(first.items())

    def named_entries(self, site, number, modified):
        """The entries that the name faults add, each served like the version's files (at
        /sites/TAG/V/files/ and its name) from sites/TAG/V/extra/N."""
        added = []
        files_path = f"/sites/{site.tag}/{number}/files/"
        for fault in self.faults:
            if fault.kind not in FAULT_LIST_NAMES or not fault.applies(fault.kind, site.tag,
                                                                       number):
                continue
            name = FAULT_LIST_NAMES[fault.kind].format(file=fault.file)
            self.write(f"sites/{site.tag}/{number}/extra/{len(added) + 1}", FAULT_LIST_CONTENT,
                       files_path + name)
            url = self.base + files_path + documents.percent_encoded(name.encode("utf-8"))
            added.append(documents.list_entry(
                name, FAULT_LIST_CONTENT, url,
                modified.get(fault.file, dates.version_date(number)), self.options.zqv_charset))
        return added

    def list_document(self, site, number, fields, entries):
        entity = documents.file_list_entity(fields, entries)
        signing = site.signer_of(number)
        role = content.signer_role(signing.signer)
        extra = signing.extra
        if self.fault("foreign-list", site.tag, number):
            role, extra = "foreign-owner", []
        if self.fault("unsigned-list", site.tag, number):
            role = None
        signer = mime.Signer.of(self.authority, role, extra) if role else None
        document = mime.signed_message(entity, signer) if signer else entity + mime.CRLF
        if self.fault("altered-list", site.tag, number):
            document = documents.swap_case_after(document, b"\r\nSiteDisplayName: ")
        return archive.compressed(document) if self.options.compress_lists else document


def sites_path(options):
    """The URL path before each site's tag in its gather URL, percent-escapes as given."""
    return getattr(options, "sites_path", None) or SITES_PATH


def make(options):
    """Checks the options and content, then writes the deployment at options.out."""
    authority = ca.Authority(options.ca)
    folders.check_target(options.out, MARKER)
    if getattr(options, "sites_path", None) and (not options.content or
                                                 getattr(options, "offer", False)):
        raise content.ContentError("--sites-path needs --content, and takes no --offer")
    built_in = []
    if options.content:
        sites = content.load(options.content, options.computer_id, f"http://{HOST}:{options.port}",
                             sites_path(options))
    else:
        sites, built_in = content.default_sites(options.computer_id,
                                                f"http://{HOST}:{options.port}",
                                                not getattr(options, "no_demo", False))
    content.add_given_files(sites, options.file)
    if getattr(options, "offer", False):
        content.add_offer(sites, f"http://{HOST}:{options.port}")
    add_revocations(sites, authority, getattr(options, "revocations", []))
    content.finish(sites)
    _check_signers(sites, authority)
    _fill_revocation_lists(sites, authority)
    faults = [Fault(text, sites) for text in options.fault]
    for charset in (options.zqv_charset, options.report_charset):
        _check_charset(charset)
    for site in sites:
        for files in site.versions:
            for name in files:
                try:
                    name.encode(options.zqv_charset)
                except UnicodeEncodeError:
                    raise content.ContentError(
                        f"the file name {name!r} has no form in {options.zqv_charset}") from None
    with folders.whole_folder(options.out, MARKER) as folder:
        Builder(folder, authority, options, sites, faults, built_in).build()


def _check_signers(sites, authority):
    """Every signer can sign (a certificate and a key of the CA) and every further certificate
    is one of the CA's."""
    for site in sites:
        for number in range(1, len(site.versions) + 1):
            signing = site.signer_of(number)
            for name in (signing.signer, signing.action_signer):
                role = content.signer_role(name) if name is not None else None
                if role is not None and not authority.can_sign(role):
                    raise content.ContentError(f"{site.tag}: the CA has no signer {name!r}")
            for name in signing.extra:
                if not authority.has_certificate(name):
                    raise content.ContentError(f"{site.tag}: the CA has no certificate {name!r}")


def _fill_revocation_lists(sites, authority):
    """The test CA's revocation lists in place of the files that name them."""
    for site in sites:
        for files in site.versions:
            for name, data in files.items():
                if not isinstance(data, content.CRLFile):
                    continue
                try:
                    with open(authority.crl_path(data.name), "rb") as stream:
                        files[name] = stream.read()
                except (KeyError, OSError):
                    raise content.ContentError(
                        f"{site.tag}: the CA has no revocation list {data.name!r}") from None


def add_revocations(sites, authority, requests):
    """Adds "Revocations.dat" for each ROLE[@TAG] request to the last version of site TAG."""
    for request in requests:
        role, _, tag = request.partition("@")
        site = _find_site(sites, tag) if tag else content.action_site(sites)
        if role not in authority.roles or authority.roles[role]["issuer"] == role:
            raise content.ContentError(f"--revocations: {role!r} is no issued role of the CA")
        site.versions[-1][REVOCATIONS_FILE] = documents.revocations(authority, role)


def _check_charset(name):
    try:
        codecs.lookup(name)
    except LookupError:
        raise content.ContentError(f"unknown character set {name!r}") from None
