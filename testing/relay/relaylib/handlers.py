"""The relay's answers, by URL path (letter case ignored):

  /cgi-bin/vavoravozovu/clientregister.exe?RequestType=...
      RegisterMe, RegisterMe60, InvalidateAndReRegisterMe: the registration reply;
      Version: x-tarnel-ridezevi-status and the action site's x-dravin-site-gather-url;
      GetComputerID: x-tarnel-ridezevi-getcomputerid-result (the relay's own id);
      IsDescendant: x-tarnel-ridezevi-isdescendant-result;
      FetchCommands: x-tarnel-ridezevi-status and the queued command lines, each once;
      any other type: the body "Error: unknown request type"; none: 400.
  /relay-chain-version            x-tarnel-ridezevi-status
  /retrieve-query-content?query-id=N
                                  the fast-query document served for N (`ctl query`), with
                                  x-tarnel-ridezevi-status (the query-status setting; none when
                                  empty); 404 for an id without a document
  /cgi-bin/vavoravozovu/ZELGatherMirror.exe?url=SITEURL...
                                  the directory of that site, with the relay's gather headers
  /sites/TAG                      the directory of site TAG (its current version's file list)
  /cgi-bin/vavoravozovu/PostResults.exe   (POST) a report: x-tarnel-ridezevi-status (none when
                                  the report-status setting is empty), a one-line body; an
                                  encrypted body ("##SE001") is decrypted with the deployment's
                                  encryption key and a signed one checked, and the plain report
                                  is logged beside the body (LOG.bodies/N.plain)
  /key-exchange, /manual-key-exchange, /update-client-certificate,
  /manual-update-client-certificate
                                  the client certificate exchanges (clientcerts.py)
  /                               with "x-zel-client-certificate-refreshed-notification: 1": the
                                  notice of a refreshed certificate, answered with 200
  /cgi-bin/vavoravozovu/postfile.exe?FOLDER=NAME&range=START,END,SIZE
                                  (POST) an upload chunk: x-zel-upload-result:
                                  Success=HELD,RATE,LIMIT
  /tnmirror/downloads/ID/0        one byte when the deployment holds every download file of
                                  action ID, else an empty body (also when the setting
                                  "downloads-available" is "false")
  /DownloadRequest                (POST) which files of a request body ("0", then one line per
                                  file: "aid=A,index=I,sha1=H,size=S,url=U" and more digests)
                                  the relay holds: "0", then a line per file, by ordinal
                                  ("aid=A,index=I,sha1=null,state=S") or by its first digest
                                  ("aid=null,index=null,ALG=HEX,state=S"), S "Available" for a
                                  file it serves, else the "download-request-missing" setting;
                                  the "download-request-body" setting, when set, is answered
                                  instead (";" separating its lines); the answer lines are
                                  logged as "download_answers"
  any path the manifest lists     the file; "Range: bytes=N-" with N inside the file gets 206
                                  with "Content-Range: bytes N-(T-1)/T" and the bytes from N,
                                  and "x-zel-download-bytespersecond: R" paces the body at R
                                  bytes a second (the log's "paced_rate")
  the cloud metadata paths        the documents and token a test set (metadata.py)
  anything else                   404

A directory request whose "x_tarnel_client_valid: true" comes with the current version as
"x_tarnel_client_site_version" gets an empty body (the agent keeps its list). Directory replies
carry x-tarnel-directory-server-date and x-tarnel-directory-server-site-version; through the
mirror they also announce the full archive, the difference archive from the agent's version
when there is one, and the relay's folder of the version's files (x-zel-http-local-addr), as a
relay announces its copies; the settings "announce" and "fullsite-size" narrow and change what is
announced, and "server-date" replaces the server date. Every file is read afresh for each request, so a test that rewrites a deployment file
gets its new bytes served at once."""

import email.utils
import os
import re
import zlib
import time

from . import clientcerts, deployment, envelopes, http, state

CGI = b"/cgi-bin/vavoravozovu/"
REGISTRATION = deployment.key(CGI + b"clientregister.exe")
MIRROR = deployment.key(CGI + b"ZELGatherMirror.exe")
REPORT = deployment.key(CGI + b"PostResults.exe")
UPLOAD = deployment.key(CGI + b"postfile.exe")
CHAIN = b"/relay-chain-version"
QUERY = b"/retrieve-query-content"
REGISTER_TYPES = ("RegisterMe", "RegisterMe60", "InvalidateAndReRegisterMe")
DEFAULT_COMPUTER_ID = 12345

_RANGE = re.compile(r"([0-9]{1,20}),([0-9]{1,20}),([0-9]{1,20})\Z")
_BYTES_FROM = re.compile(r"\s*bytes=([0-9]{1,20})-\s*\Z")
_AVAILABLE = re.compile(rb"/tnmirror/downloads/([0-9]{1,20})/0\Z")
DOWNLOAD_REQUEST = deployment.key(b"/DownloadRequest")
_TARGET_KEYS = ("aid", "index", "size", "url")


def date(settings, seconds=None):
    """An HTTP date of now plus the skew setting."""
    moment = (time.time() if seconds is None else seconds) + int(settings["skew"])
    return email.utils.formatdate(moment, usegmt=True)


def file_reply(request, path):
    """A served file, from the offset its range asks for, paced at the rate it asks for."""
    size = os.path.getsize(path)
    reply = http.Reply(headers=[("Content-Type", "application/octet-stream")])
    asked = _BYTES_FROM.match(request.header("Range") or "")
    start = int(asked.group(1)) if asked else 0
    if 0 < start < size:
        reply.status = 206
        reply.headers.append(("Content-Range", f"bytes {start}-{size - 1}/{size}"))
    else:
        start = 0
    reply.file = http.FileBody(path, start, size)
    rate = (request.header("x-zel-download-bytespersecond") or "").strip()
    if rate.isdigit() and int(rate) > 0:
        reply.rate = int(rate)
    return reply


class Handlers:
    def __init__(self, relay):
        self.relay = relay

    @property
    def settings(self):
        return self.relay.settings

    def answer(self, request):
        served = self.relay.metadata.answer(request)
        if served is not None:
            return served
        path = deployment.key(request.path)
        if request.method not in ("GET", "HEAD", "POST"):
            return http.Reply(405, body=b"Method not allowed\r\n")
        snapshot = self.relay.deployment.snapshot()
        if path == REGISTRATION:
            return self.relay_control(request, snapshot)
        if path == CHAIN:
            return http.Reply(headers=[("x-tarnel-ridezevi-status", self.settings["chain-status"])])
        if path == QUERY:
            return self.query_content(request)
        if path == REPORT:
            return self.post(request, self.report)
        if path == UPLOAD:
            return self.post(request, self.upload)
        if snapshot is None:
            return http.Reply(404, body=b"No deployment yet\r\n")
        if path == DOWNLOAD_REQUEST:
            return self.post(request, lambda r: self.download_request(r, snapshot))
        if path in clientcerts.KEY_EXCHANGES:
            return clientcerts.key_exchange(request, snapshot, self.settings,
                                            self.registered_id(snapshot, request),
                                            clientcerts.KEY_EXCHANGES[path])
        if path in clientcerts.UPDATES:
            return clientcerts.update(request, snapshot, self.settings,
                                      self.registered_id(snapshot, request),
                                      clientcerts.UPDATES[path])
        if path == b"/" and request.header("x-zel-persistent-header") == "1":
            return self.persistent(request)
        if path == b"/" and request.header("x-zel-client-certificate-refreshed-notification"):
            return http.Reply(body=b"Notice received\r\n")
        if path == MIRROR:
            url = request.raw_query_value("url")
            tag = snapshot.site_of_url(url.split("&", 1)[0]) if url else None
            return self.directory(request, snapshot, tag, mirror=True)
        tag = snapshot.site_at(request.path)
        if tag is not None:
            return self.directory(request, snapshot, tag, mirror=False)
        served = snapshot.file(request.path)
        available = _AVAILABLE.match(path)
        if served is None and available:
            return self.downloads_available(snapshot, int(available.group(1)))
        if served is None:
            return http.Reply(404, body=b"Not found\r\n")
        return file_reply(request, served)

    def downloads_available(self, snapshot, action):
        """One byte when every download file of the action is there to serve, else nothing."""
        files = [d for d in snapshot.manifest.get("downloads", []) if d.get("action") == action]
        ready = bool(files) and all(
            snapshot.file(f"/tnmirror/downloads/{action}/{d['ordinal']}".encode()) is not None
            for d in files)
        held = ready and self.settings["downloads-available"] != "false"
        return http.Reply(headers=[("Content-Type", "application/octet-stream")],
                          body=b"1" if held else b"")

    def download_request(self, request, snapshot):
        """One answer line per file of the request body, in its order."""
        lines = request.body.decode("utf-8", "surrogateescape").replace("\r", "").split("\n")
        if not lines[0].strip().isdigit():
            raise http.BadRequest("a download request without its version line")
        answer = self.settings["download-request-body"]
        if answer:
            answers = answer.split(";")
        else:
            answers = ["0"] + [self.download_answer(snapshot, line) for line in lines[1:] if line]
        request.annotations["download_answers"] = answers
        return http.Reply(headers=[("Content-Type", "text/plain")],
                          body="".join(line + "\n" for line in answers).encode())

    def download_answer(self, snapshot, line):
        fields = dict(pair.split("=", 1) for pair in line.split(",") if "=" in pair)
        if "aid" not in fields or "index" not in fields:
            raise http.BadRequest(f"a download request line without aid or index: {line}")
        hashes = [(k, v.lower()) for k, v in fields.items()
                  if k not in _TARGET_KEYS and v != "null"]
        if fields["index"] != "null":
            held = snapshot.file(
                f"/tnmirror/downloads/{fields['aid']}/{fields['index']}".encode()) is not None
            named = f"aid={fields['aid']},index={fields['index']},sha1=null"
        elif hashes:
            held = any(self.holds_digest(snapshot, k, v) for k, v in hashes)
            named = f"aid=null,index=null,{hashes[0][0]}={hashes[0][1]}"
        else:
            raise http.BadRequest(f"a download request line that names no file: {line}")
        state = "Available" if held else self.settings["download-request-missing"]
        return f"{named},state={state}"

    @staticmethod
    def holds_digest(snapshot, algorithm, digest):
        for d in snapshot.manifest.get("downloads", []):
            if d.get(algorithm, "").lower() == digest and snapshot.file(
                    f"/tnmirror/downloads/{d['action']}/{d['ordinal']}".encode()) is not None:
                return True
        return False

    def post(self, request, handler):
        if request.method != "POST":
            return http.Reply(405, body=b"POST only\r\n")
        return handler(request)

    def relay_control(self, request, snapshot):
        kind = request.query("RequestType")
        s = self.settings
        if kind is None:
            raise http.BadRequest("a relay-control request without RequestType")
        if kind in REGISTER_TYPES:
            return self.registration(snapshot, request)
        if kind == "Version":
            headers = [("x-tarnel-ridezevi-status", s["version-status"])]
            if snapshot is not None:
                action = snapshot.sites[snapshot.manifest["action_site"]]
                headers.append(("x-dravin-site-gather-url", action["url"]))
            return http.Reply(headers=headers)
        if kind == "GetComputerID":
            return http.Reply(headers=[("x-tarnel-ridezevi-getcomputerid-result", s["relay-id"])])
        if kind == "IsDescendant":
            return http.Reply(headers=[("x-tarnel-ridezevi-isdescendant-result",
                                        s["descendant"])])
        if kind == "FetchCommands":
            return self.commands()
        return http.Reply(body=b"Error: unknown request type\r\n")

    def registered_id(self, snapshot, request):
        """The computer id the relay gives at registration to the agent that sent `request`."""
        first = int(self.settings["computer-id"] or (snapshot and snapshot.computer_id) or
                    DEFAULT_COMPUTER_ID)
        if self.settings["computer-ids"] != "each":
            return first
        return self.relay.computer_ids.of(request.peer_address, first)

    def registration(self, snapshot, request):
        s = self.settings
        identity = self.registered_id(snapshot, request)
        value = s["computerid-value"] or f"{identity},4,{s['agent-udp-port']}"
        if s["report-part"] and not s["computerid-value"]:
            value += "," + s["report-part"]
        headers = [("x-tarnel-ridezevi-computerid", value),
                   ("x-tarnel-clientregister-version", s["version"]),
                   ("x-tarnel-server", s["server"]),
                   ("x-tarnel-localrelay-version", s["relay-version"] or s["version"]),
                   ("x-tarnel-authenticating", s["authenticating"])]
        for key, name in (("status", "x-tarnel-clientregister-status"),
                          ("forcerefresh", "x-zel-command-forcerefresh"),
                          ("persistent", "x-zel-persistent-connection"),
                          ("relay-chain", "x-tarnel-ridezevi-relay-chain"),
                          ("adapter-info", "x-zel-wakeonlan-adapterinfo")):
            if s[key]:
                headers.append((name, s[key]))
        marker = s["marker"]
        return http.Reply(headers=headers, body=(marker + "\r\n").encode("utf-8", "surrogateescape") if marker else b"")

    def persistent(self, request):
        """The request that opens a persistent connection: over TLS only; the connection stays
        open after the answer (persistent.py)."""
        if not request.tls:
            return http.Reply(403, body=b"A persistent connection needs TLS\r\n")
        frequency = self.settings["persistent-heartbeat"] or "0"
        reply = http.Reply(headers=[("x-tarnel-ridezevi-status", "1"),
                                    ("x-tarnel-persistent-hb-frequency", frequency)])
        reply.persistent = (request.header("x-tarnel-ridezevi-computerid") or "", int(frequency))
        return reply

    def commands(self):
        reply = http.Reply(headers=[("x-tarnel-ridezevi-status", self.settings["poll-status"])])
        body = []
        for line, where in self.relay.queue.take():
            if where in ("both", "head"):
                reply.raw_lines.append(line)
            if where in ("both", "body"):
                body.append(line.encode("utf-8", "surrogateescape") + b"\r\n")
        reply.body = b"".join(body)
        return reply

    def directory(self, request, snapshot, tag, mirror):
        if tag is None:
            return http.Reply(404, body=b"No such site\r\n")
        site = snapshot.sites[tag]
        current = self.relay.current_version(tag, site)
        version = site["versions"][str(current)]
        held = (request.header("x_tarnel_client_site_version") or "").strip()
        valid = (request.header("x_tarnel_client_valid") or "").strip().lower() == "true"
        headers = [("x-tarnel-directory-server-date",
                    self.settings["server-date"] or date(self.settings)),
                   ("x-tarnel-directory-server-site-version", str(current))]
        if mirror:
            base = f"http://{self.relay.address}:{self.relay.port}"
            announced = self.settings["announce"].split(",")
            size = self.settings["fullsite-size"] or str(version["fullsite_size"])
            if "fullsite" in announced:
                headers += [("x-zelgather-fullsite-url", base + version["fullsite"]),
                            ("x-zelgather-fullsite-size", size)]
            difference = version["diffs"].get(held)
            if difference and "diff" in announced:
                headers += [("x-zelgather-diffsite-url", base + difference["url"]),
                            ("x-zelgather-diffsite-size", str(difference["size"]))]
            if "local" in announced:
                headers.append(("x-zel-http-local-addr", base + version["files"]))
        if valid and held == str(current):
            return http.Reply(headers=headers)
        with open(snapshot.relative(version["list"]), "rb") as stream:
            return http.Reply(headers=headers, body=stream.read())

    def query_content(self, request):
        text = request.query("query-id") or ""
        served = self.relay.queries.file(int(text)) if text.isdigit() else None
        if served is None:
            return http.Reply(404, body=b"No such query\r\n")
        status = self.settings["query-status"]
        with open(served, "rb") as stream:
            return http.Reply(headers=[("x-tarnel-ridezevi-status", status)] if status else [],
                              body=stream.read())

    def report(self, request):
        self.open_report(request)
        # A short body, so that a fault that cuts the answer after its head cuts something.
        status = self.settings["report-status"]
        return http.Reply(headers=[("x-tarnel-ridezevi-status", status)] if status else [],
                          body=b"Report received\r\n")

    def open_report(self, request):
        """Decrypts and checks the report as the deployment allows; what it found goes to the
        request's log record."""
        snapshot = self.relay.deployment.snapshot()
        encryption = trust = None
        if snapshot is not None:
            files = snapshot.manifest.get("encryption")
            if files:
                encryption = tuple(_read(snapshot.relative(files[kind]))
                                   for kind in ("certificate", "key"))
            client_ca = snapshot.manifest.get("client_ca")
            if client_ca:
                trust = snapshot.relative(client_ca["trust"])
        try:
            request.plain, details = envelopes.open_report(request.body, encryption, trust)
        except (envelopes.EnvelopeError, ValueError, IndexError, zlib.error) as error:
            details = {"report_error": f"{type(error).__name__}: {error}"}
        request.annotations.update(details)

    def upload(self, request):
        pairs = [(k, v) for k, v in request.query_pairs if k != "range"]
        limits = _RANGE.match(request.query("range") or "")
        if not pairs or not limits:
            raise http.BadRequest("an upload needs FOLDER=NAME and range=START,END,SIZE")
        folder, name = pairs[0]
        try:
            self.relay.uploads.path(folder, name)
        except state.StateError as error:
            raise http.BadRequest(str(error)) from None
        start, end, size = (int(n) for n in limits.groups())
        if not start <= end < size or len(request.body) != end - start + 1:
            raise http.BadRequest(f"the range {start},{end},{size} does not fit the body of "
                                  f"{len(request.body)} bytes")
        held = self.relay.uploads.receive(folder, name, start, end, size, request.body)
        s = self.settings
        result = f"Success={held},{s['upload-rate']},{s['upload-limit']}"
        return http.Reply(headers=[("x-zel-upload-result", result)])


def _read(path):
    with open(path, "rb") as stream:
        return stream.read()
