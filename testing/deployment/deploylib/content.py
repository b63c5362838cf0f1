"""The content of a test deployment: its sites, their versions and the files of each version.

Content is given as a JSON list of sites (`--content`), as single files added to the action
site's last version as they are (`--file`), or left to the built-in default. A site:

  {"tag": "actionsite", "signer": "owner", "versions": [{"files": [FILE, ...]}, ...]}

"tag" is the site's tag, the last component of its gather URL: "actionsite", "opsite" and the
operator's number, "mailboxsite" (the computer id is appended) or "mailboxsite" and a number,
"CustomSite_" and a name. An optional "relevance" text is the site-level relevance of every one
of the site's file lists. "signer" signs the site's file lists: "owner" (the default),
"operator", "foreign" (the foreign owner), "none" (unsigned lists) or the name of any other
signer of the test CA ("site-user-a"); "extra" names further certificates of the CA (role
certificates, grantors) that the signature carries beside the signer's issuers; "action-signer"
signs the content files holding actions instead of the list's signer (with the signer's issuers
only). A version may give its own "signer", "extra" and "action-signer". Version n of the site is the n-th element of "versions" and
lists all its files. A FILE has a "name" (one path component) and one of:
  "text"      the content as UTF-8 text, taken as it stands;
  "base64"    the content as Base64;
  "path"      a file whose bytes are taken as they stand (relative to the JSON file's folder);
  "crl"       the name of a revocation list of the test CA ("crl-owner-indirect"), in PEM;
  "messages"  a list of content messages, written as one multipart/digest content file; each
              message has an "id", and optionally "subject", "relevance" (a text or a list),
              "type" (its Content-Type, default "text/plain"), "headers" (a list of [name,
              value] pairs) and "body" (text; line breaks become CR LF). An action message
              gives "action": {"script", "type" (default SCRIPT_TYPE), "headers" (the action
              part's own lines; "site-context" defaults to the gather URL of the site
              tagged "context", else of the message's own site, "dravin-context" to the
              message's "origin", else its id), "description"}
              instead of a body: a multipart/related body of the text/plain description and
              the action part; its own "headers" are the group headers. "group": [messages]
              makes a multipart/digest leader whose parts are its sub-action messages.
A content file that holds an action part is signed (multipart/signed around the digest) by the
version's action signer, else by the signer of its version's file list, unless that list is
unsigned. Every version of the action site
also holds "ActionSiteEpoch.txt" (the deployment's epoch date),
unless the content gives one. With `--offer` the action site's last version also holds
"ZELOffer.zqv", one self-service offer (see offer_file)."""

import base64
import hashlib
import json
import os
import re
from dataclasses import dataclass, field

from . import archive, dates, mime

EPOCH_FILE = "ActionSiteEpoch.txt"
OFFER_FILE = "ZELOffer.zqv"
OFFER_ID = 90001
OFFER_CORRELATION = "zel-test-offer"
OFFER_MARK = "/var/opt/ZELOffer/taken.txt"
ACTION_PART_TYPE = "application/x-tarnel-ridezevi-action"
SCRIPT_TYPE = "application/x-Dravin-Windows-Shell"
SIGNERS = {"owner": "owner", "operator": "operator", "foreign": "foreign-owner", "none": None}

_TAG = re.compile(r"[A-Za-z0-9_-]{1,64}\Z")
_SIGNER = re.compile(r"[a-z0-9][a-z0-9-]{0,63}\Z")
_HEADER_NAME = re.compile(r"[!-9;-~]+\Z")


class ContentError(Exception):
    """Content that cannot make a deployment: the message says where and why."""


@dataclass
class VersionSigner:
    """Who signs a version's file list: a signer name (None for an unsigned list) and the names
    of further certificates its signature carries; who signs its content files that hold actions
    when another than the list's signer does."""
    signer: str = "owner"
    extra: list = field(default_factory=list)
    action_signer: str = None

    def actions(self):
        """The signer name and the further certificates of the content files holding actions."""
        if self.action_signer is None:
            return self.signer, self.extra
        return self.action_signer, []


@dataclass
class CRLFile:
    """A file whose content is the test CA's revocation list of that name, filled in when the
    deployment is made."""
    name: str


@dataclass
class Site:
    tag: str
    signer: str = "owner"
    versions: list = field(default_factory=list)  # each a dict: file name -> bytes
    extra: list = field(default_factory=list)
    # One per version that gives its own signer, by version number.
    version_signers: dict = field(default_factory=dict)
    relevance: str = None  # the file lists' site-level relevance ("x-relevant-when")
    action_signer: str = None  # signs the content files holding actions, when not the list's

    @property
    def kind(self):
        return site_kind(self.tag)

    def signer_of(self, number):
        """The VersionSigner of version `number` (from 1)."""
        return self.version_signers.get(
            number, VersionSigner(self.signer, list(self.extra), self.action_signer))


def site_kind(tag):
    """"action", "operator", "mailbox", "custom" or None for a tag outside the deployment's
    sister sites."""
    if not _TAG.match(tag):
        return None
    if tag == "actionsite":
        return "action"
    if re.match(r"opsite[1-9][0-9]*\Z", tag):
        return "operator"
    if re.match(r"mailboxsite[0-9]+\Z", tag):
        return "mailbox"
    if tag.startswith("CustomSite_") and len(tag) > len("CustomSite_"):
        return "custom"
    return None


def check_file_name(name, where):
    if not isinstance(name, str) or not name:
        raise ContentError(f"{where}: a file needs a non-empty name")
    try:
        encoded = name.encode("utf-8")
    except UnicodeEncodeError:
        raise ContentError(f"{where}: the name {name!r} is not valid text") from None
    if (name in (".", "..") or any(c in name for c in "/\\\0") or
            any(ord(c) < 32 or ord(c) == 127 for c in name)):
        raise ContentError(f"{where}: {name!r} is not one file name")
    if len(encoded) > 255 - len(archive.DIFFERENCE_PREFIX):
        raise ContentError(f"{where}: the name {name!r} is longer than 249 bytes")


def _text_lines(text):
    """Text with every line break as CR LF and a final line break."""
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return b"".join(line.encode("utf-8") + mime.CRLF for line in lines)


def _message(message, where, site_url=None):
    if not isinstance(message, dict) or not isinstance(message.get("id"), int) or \
            message["id"] <= 0:
        raise ContentError(f"{where}: a message needs a positive integer \"id\"")
    fields = [("x-dravin-id", str(message["id"]))]
    if "subject" in message:
        fields.append(("subject", _string(message["subject"], where)))
    relevance = message.get("relevance", [])
    for clause in [relevance] if isinstance(relevance, str) else relevance:
        fields.append(("x-relevant-when", _string(clause, where)))
    fields += _header_pairs(message.get("headers", []), where)
    try:
        if "action" in message or "group" in message:
            content_type, body = _action_content(message, where, site_url)
            fields.append(("content-type", content_type))
            return mime.entity(fields, body)
        fields.append(("content-type", _string(message.get("type", "text/plain"), where)))
        return mime.entity(fields, _text_lines(_string(message.get("body", ""), where)))
    except ValueError as error:
        raise ContentError(f"{where}: {error}") from None


def _header_pairs(pairs, where):
    out = []
    for pair in pairs:
        if (not isinstance(pair, list) or len(pair) != 2 or
                not isinstance(pair[0], str) or not _HEADER_NAME.match(pair[0])):
            raise ContentError(f"{where}: a header must be a [name, value] pair")
        out.append((pair[0], _string(pair[1], where)))
    return out


def _action_content(message, where, site_url):
    """The content type and body of an action message: a multipart/related body of a text/plain
    description and one action part (the action's own header lines, an empty line and the
    script), or for a "group" a multipart/digest leader body holding its sub-action messages."""
    if "action" in message and "group" in message:
        raise ContentError(f"{where}: a message is an \"action\" or a \"group\", not both")
    if "group" in message:
        members = message["group"]
        if not isinstance(members, list) or not members:
            raise ContentError(f"{where}: \"group\" must be a non-empty list of messages")
        parts = [mime.CRLF + _message(m, f"{where}.group[{i}]", site_url)
                 for i, m in enumerate(members)]
        boundary = mime.new_boundary(*parts)
        return (f'multipart/digest; boundary="{boundary}"',
                mime.multipart_body(parts, boundary) + mime.CRLF)
    action = message["action"]
    if not isinstance(action, dict) or not isinstance(action.get("script"), str):
        raise ContentError(f"{where}: an \"action\" needs a \"script\" text")
    own = _header_pairs(action.get("headers", []), f"{where}.action")
    names = {name.lower() for name, _ in own}
    lines = [("content-type", _string(action.get("type", SCRIPT_TYPE), f"{where}.action"))]
    context_url = site_url
    if "context" in action:
        context = _string(action["context"], f"{where}.action.context")
        if not _TAG.match(context):
            raise ContentError(f"{where}: \"context\" must be a site tag")
        context_url = site_url.rsplit("/", 1)[0] + "/" + context if site_url else None
    if "site-context" not in names and context_url:
        lines.append(("site-context", context_url))
    if "dravin-context" not in names:
        origin = message.get("origin", message["id"])
        if not isinstance(origin, int) or origin < 0:
            raise ContentError(f"{where}: \"origin\" must be a content id")
        lines.append(("dravin-context", str(origin)))
    script = mime.entity(lines + own, _text_lines(action["script"]))
    part = mime.entity([("Content-Type", ACTION_PART_TYPE)], script.rstrip(mime.CRLF))
    description = mime.entity(
        [("Content-Type", "text/plain")],
        _text_lines(_string(action.get("description", ""), f"{where}.action")).rstrip(mime.CRLF))
    boundary = mime.new_boundary(description, part)
    return (f'multipart/related; type="{ACTION_PART_TYPE}"; boundary="{boundary}"',
            mime.multipart_body([description, part], boundary) + mime.CRLF)


def _string(value, where):
    if not isinstance(value, str):
        raise ContentError(f"{where}: {value!r} is not a text")
    return value


def message_file(messages, where="messages", site_url=None):
    """A content file of the given messages: a multipart/digest whose parts have no headers of
    their own, each part's body being one message. `site_url` is the gather URL of the site
    whose file it is, the default site context of its actions."""
    if not isinstance(messages, list) or not messages:
        raise ContentError(f"{where}: \"messages\" must be a non-empty list")
    return message_file_of_entities(
        [_message(m, f"{where}[{i}]", site_url) for i, m in enumerate(messages)])


def _file_content(given, folder, where, site_url=None):
    kinds = [k for k in ("text", "base64", "path", "crl", "messages") if k in given]
    if len(kinds) != 1:
        raise ContentError(f"{where}: a file needs one of text, base64, path, crl or messages")
    kind = kinds[0]
    if kind == "crl":
        return CRLFile(_string(given["crl"], where))
    if kind == "text":
        return _string(given["text"], where).encode("utf-8")
    if kind == "base64":
        try:
            return base64.b64decode(_string(given["base64"], where), validate=True)
        except ValueError:
            raise ContentError(f"{where}: the base64 text does not decode") from None
    if kind == "path":
        path = os.path.join(folder, _string(given["path"], where))
        try:
            with open(path, "rb") as stream:
                return stream.read()
        except OSError as error:
            raise ContentError(f"{where}: cannot read {path!r}: {error.strerror}") from None
    return message_file(given["messages"], where, site_url)


def _version(given, folder, where, site_url=None):
    if not isinstance(given, dict) or not isinstance(given.get("files"), list):
        raise ContentError(f"{where}: a version needs a \"files\" list")
    files, folded = {}, set()
    for index, file_entry in enumerate(given["files"]):
        here = f"{where}.files[{index}]"
        if not isinstance(file_entry, dict):
            raise ContentError(f"{here}: a file must be an object")
        name = file_entry.get("name")
        check_file_name(name, here)
        _add(files, folded, name, _file_content(file_entry, folder, here, site_url), here)
    return files


def _add(files, folded, name, content, where):
    # Names differ in more than letter case: a relay may look them up without regard to case.
    if name.lower() in folded:
        raise ContentError(f"{where}: a second file named {name!r} (letter case aside)")
    folded.add(name.lower())
    files[name] = content


def _signer(value, where):
    if not isinstance(value, str) or not _SIGNER.match(value):
        raise ContentError(f"{where}: the signer must be one of {', '.join(SIGNERS)} or the name "
                           "of a signer of the CA")
    return value


# The keys by which a version gives its own signing.
_VERSION_SIGNING = ("signer", "extra", "action-signer")


def _action_signer(given, default, where):
    """The "action-signer" of a site or version; `default` when it gives none."""
    if "action-signer" not in given:
        return default
    value = _signer(given["action-signer"], where)
    if SIGNERS.get(value, value) is None:
        raise ContentError(f"{where}: the action signer must sign (not \"none\")")
    return value


def _extra(given, where):
    extra = given.get("extra", [])
    if not isinstance(extra, list) or not all(isinstance(e, str) and _SIGNER.match(e)
                                              for e in extra):
        raise ContentError(f"{where}: \"extra\" must be a list of certificate names of the CA")
    return list(extra)


def signer_role(name):
    """The CA role that signs for a signer name; None for unsigned lists."""
    return SIGNERS.get(name, name)


def load(path, computer_id, base=None, sites_path="/sites"):
    """The sites of the JSON content file at `path`; `base` ("http://host:port") and `sites_path`
    (the URL path before each tag, as it stands in the URLs) make the sites' gather URLs, the
    default site context of their actions."""
    try:
        with open(path, "rb") as stream:
            document = json.loads(stream.read().decode("utf-8"))
    except OSError as error:
        raise ContentError(f"cannot read {path!r}: {error.strerror}") from None
    except ValueError as error:
        raise ContentError(f"{path}: not JSON: {error}") from None
    if not isinstance(document, list) or not document:
        raise ContentError(f"{path}: the content must be a non-empty JSON list of sites")
    folder = os.path.dirname(os.path.abspath(path))
    sites = []
    for index, given in enumerate(document):
        where = f"{path}[{index}]"
        if not isinstance(given, dict) or not isinstance(given.get("tag"), str):
            raise ContentError(f"{where}: a site needs a \"tag\"")
        tag = given["tag"] + (str(computer_id) if given["tag"] == "mailboxsite" else "")
        if site_kind(tag) is None:
            raise ContentError(f"{where}: {given['tag']!r} is not a site tag of the deployment")
        signer = _signer(given.get("signer", "owner"), where)
        versions = given.get("versions")
        if not isinstance(versions, list) or not versions:
            raise ContentError(f"{where}: a site needs a non-empty \"versions\" list")
        relevance = given.get("relevance")
        if relevance is not None:
            relevance = _string(relevance, f"{where}.relevance")
        site_url = f"{base}{sites_path}/{tag}" if base else None
        site = Site(tag, signer, [_version(v, folder, f"{where}.versions[{i}]", site_url)
                                  for i, v in enumerate(versions)],
                    _extra(given, where), relevance=relevance,
                    action_signer=_action_signer(given, None, where))
        for number, version in enumerate(versions, start=1):
            if isinstance(version, dict) and any(key in version for key in _VERSION_SIGNING):
                at = f"{where}.versions[{number - 1}]"
                site.version_signers[number] = VersionSigner(
                    _signer(version.get("signer", signer), at), _extra(version, at),
                    _action_signer(version, site.action_signer, at))
        sites.append(site)
    return sites


DEMO_ACTION_ID = 100
DEMO_FILE = "ZELDemo.txt"
DEMO_FILE_BYTES = b"Fetched from the relay by the ZEL demonstration action.\n"
DEMO_FOLDER = "/var/opt/ZELDemo"
DEMO_CONTENT_FILE = "ZELDemo.zqv"


@dataclass
class BuiltInDownload:
    """A download file the built-in content's action names, served by the relay as the file
    of ordinal `ordinal` of action `action`."""
    action: int
    ordinal: int
    data: bytes


def demo_script(download_url):
    """The demonstration action's script: it prefetches the demonstration file (checked by its
    SHA-256 and size), then appends the file and the computer's id to
    /var/opt/ZELDemo/ZELDemo.txt by a program it waits for."""
    digest = hashlib.sha256(DEMO_FILE_BYTES).hexdigest()
    return (f"// The ZEL demonstration action: a checked download and a file it writes.\n"
            f"begin prefetch block\n"
            f"add prefetch item name={DEMO_FILE} sha256={digest} size={len(DEMO_FILE_BYTES)} "
            f"url={download_url}\n"
            f"end prefetch block\n"
            f"folder create {DEMO_FOLDER}\n"
            f"appendfile computer id {{computer id}}\n"
            f"wait /bin/sh -c \"cat __Download/{DEMO_FILE} __appendfile >> "
            f"{DEMO_FOLDER}/{DEMO_FILE}\"\n")


def demo_relevance():
    """Relevant on any computer until the demonstration file holds the computer's id: once the
    action ran, it is no longer relevant, and its status is "Executed"."""
    return (f'not exists lines whose (it = ("computer id " & (computer id as string))) of files '
            f'"{DEMO_FOLDER}/{DEMO_FILE}"')


def demo_message(base):
    """The demonstration action message (id DEMO_ACTION_ID)."""
    return {"id": DEMO_ACTION_ID, "subject": "ZEL demonstration action",
            "relevance": demo_relevance(),
            "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],
            "action": {"script": demo_script(f"{base}/tnmirror/downloads/{DEMO_ACTION_ID}/1"),
                       "description": "Fetches a file and writes it below " + DEMO_FOLDER}}


def default_sites(computer_id, base, demo=True):
    """The built-in content: an action site of two versions, operator site 1 and the mailbox
    site of the computer id; with `demo` the action site's second version also holds the
    demonstration action, whose download the relay serves (`base` is "http://host:port").
    Returns the sites and the built-in downloads."""
    def messages_file(*messages):
        return message_file([{"id": i, "subject": s, "relevance": "true", "body": b}
                             for i, s, b in messages])
    first = {"ZELTest.zqv": messages_file((1, "ZEL test message one", "First version.")),
             "Readme.txt": b"A test deployment.\r\n"}
    second = {"ZELTest.zqv": messages_file((1, "ZEL test message one", "Second version."),
                                 (2, "ZEL test message two", "New in the second version.")),
              "Readme.txt": b"A test deployment.\r\n",
              "ZELTest2.zqv": messages_file((3, "ZEL test message three", "Another file."))}
    if demo:
        second[DEMO_CONTENT_FILE] = message_file([demo_message(base)], DEMO_CONTENT_FILE,
                                                 f"{base}/sites/actionsite")
    sites = [Site("actionsite", "owner", [first, second]),
             Site("opsite1", "owner", [{"Operator.zqv": messages_file((1, "Operator message", "Op."))}]),
             Site(f"mailboxsite{computer_id}", "owner",
                  [{"Mailbox.zqv": messages_file((1, "Mailbox message", "Mine."))}])]
    return sites, [BuiltInDownload(DEMO_ACTION_ID, 1, DEMO_FILE_BYTES)] if demo else []


def offer_file(site_url):
    """The content file of the deployment's self-service offer: one message (id OFFER_ID,
    "x-offer: 1") whose group headers name, describe and announce it with a correlation tag,
    and whose multipart/related body holds one action part: the action's own header lines (its
    type, the site context `site_url` and the content context OFFER_ID, which every action the
    agent runs names), an empty line and the script. Its minimum agent version marks its action
    content as the current form, which the agent announces offers of. Texts of the group
    headers are percent-coded. It is relevant until it has been taken: its script leaves
    OFFER_MARK behind."""
    action = mime.entity([("content-type", SCRIPT_TYPE), ("site-context", site_url),
                          ("dravin-context", str(OFFER_ID))],
                         _text_lines("// A self-service offer of the ZEL test deployment.\n"
                                     f"folder create {os.path.dirname(OFFER_MARK)}\n"
                                     "appendfile taken\n"
                                     f"move __appendfile {OFFER_MARK}\n"))
    part = mime.entity([("Content-Type", ACTION_PART_TYPE)], action.rstrip(mime.CRLF))
    boundary = mime.new_boundary(part)
    fields = [("x-dravin-id", str(OFFER_ID)),
              ("subject", "ZEL test offer"),
              ("x-relevant-when", f'not exists file "{OFFER_MARK}"'),
              ("x-offer", "1"),
              ("x-tarnel-minimum-required-client-version", "9.0.0.0"),
              ("action-ui-name", "ZEL%20test%20offer"),
              ("offer-ui-category", "Tests"),
              ("offer-ui-html", "%3Cp%3EA%20self-service%20offer%20of%20the%20test%20"
                                "deployment.%3C%2Fp%3E"),
              ("offer-announce", "1"),
              ("x-dravin-correlation", OFFER_CORRELATION),
              ("content-type",
               f'multipart/related; type="{ACTION_PART_TYPE}"; boundary="{boundary}"')]
    message = mime.entity(fields, mime.multipart_body([part], boundary) + mime.CRLF)
    return message_file_of_entities([message])


def holds_actions(data):
    """Whether the content file holds an action part."""
    return isinstance(data, bytes) and ACTION_PART_TYPE.encode("ascii") in data


def first_script_letter(document):
    """The offset of the first letter of the first action script in the document."""
    at = document.index(SCRIPT_TYPE.encode("ascii"))
    at = document.index(mime.CRLF + mime.CRLF, at) + 4
    while not document[at:at + 1].isalpha():
        at += 1
    return at


def message_file_of_entities(messages):
    """A content file of message entities: a multipart/digest whose parts have no headers of
    their own."""
    parts = [mime.CRLF + m for m in messages]
    boundary = mime.new_boundary(*parts)
    fields = [("Content-Type", f'multipart/digest; boundary="{boundary}"')]
    return mime.entity(fields, mime.multipart_body(parts, boundary)) + mime.CRLF


def add_offer(sites, base):
    """Adds the offer file to the last version of the action site, whose gather URL is made
    from `base` ("http://host:port")."""
    site = action_site(sites)
    last = site.versions[-1]
    _add(last, {name.lower() for name in last}, OFFER_FILE,
         offer_file(f"{base}/sites/{site.tag}"), "--offer")


def add_given_files(sites, paths):
    """Adds each file at `paths`, as it stands and under its own name, to the last version of
    the action site."""
    action = action_site(sites)
    last = action.versions[-1]
    folded = {name.lower() for name in last}
    for path in paths:
        name = os.path.basename(path)
        check_file_name(name, path)
        try:
            with open(path, "rb") as stream:
                _add(last, folded, name, stream.read(), path)
        except OSError as error:
            raise ContentError(f"cannot read {path!r}: {error.strerror}") from None


def action_site(sites):
    for site in sites:
        if site.kind == "action":
            return site
    raise ContentError("the content has no actionsite")


def finish(sites):
    """Checks the site set and adds the epoch file to every version of the action site."""
    tags = set()
    for site in sites:
        if site.tag.lower() in tags:
            raise ContentError(f"the site {site.tag!r} is given twice")
        tags.add(site.tag.lower())
    for version in action_site(sites).versions:
        if not any(name.lower() == EPOCH_FILE.lower() for name in version):
            version[EPOCH_FILE] = dates.epoch().encode("ascii") + mime.CRLF
    return sites
