"""The cloud instance-metadata services, for the agent's cloud inspectors. Paths are compared with
letter case ignored, as every path the relay serves:

  PUT /latest/api/token       AWS: needs "X-aws-ec2-metadata-token-ttl-seconds" with a number
                              (400 without); the body is the token that is set
  GET /latest/dynamic/instance-identity/document
                              AWS: the AWS document; a request that carries an
                              "X-aws-ec2-metadata-token" other than the token set gets 401
  GET /metadata/instance      Azure: needs "Metadata: true" (400 without); the Azure document
  GET /computeMetadata/v1/instance/?recursive=true
                              Google: needs "Metadata-Flavor: Google" (400 without) and the query
                              recursive=true (404 without); the Google document

A token or document that is not set answers 404; another method on these paths answers 405.
Tests set them with the control command `metadata` (provider=aws|azure|google document=BYTES,
or token=BYTES; an empty value clears it) and shape the answers with the relay's faults (a status
in place of the token, cut or reset bodies, big bodies). Every request is logged with its
headers as any other."""

import threading

from . import deployment, http, state

TOKEN = deployment.key(b"/latest/api/token")
AWS_DOCUMENT = deployment.key(b"/latest/dynamic/instance-identity/document")
AZURE_DOCUMENT = deployment.key(b"/metadata/instance")
GOOGLE_DOCUMENT = deployment.key(b"/computeMetadata/v1/instance/")
PROVIDERS = ("aws", "azure", "google")
TTL_HEADER = "X-aws-ec2-metadata-token-ttl-seconds"
TOKEN_HEADER = "X-aws-ec2-metadata-token"


def _bytes(text):
    """A control value (decoded with surrogate escapes) as the bytes it was given as."""
    return text.encode("utf-8", "surrogateescape")


class Metadata:
    def __init__(self):
        self._lock = threading.Lock()
        self._documents = {}
        self._token = b""

    def configure(self, pairs):
        """The control command: a provider's document, or the token; an empty value clears."""
        if "token" in pairs:
            if set(pairs) != {"token"}:
                raise state.StateError("token= goes alone")
            with self._lock:
                self._token = _bytes(pairs["token"])
            return
        if set(pairs) != {"provider", "document"}:
            raise state.StateError("metadata needs provider= and document=, or token=")
        if pairs["provider"] not in PROVIDERS:
            raise state.StateError(f"provider={pairs['provider']!r} is not one of "
                                   f"{', '.join(PROVIDERS)}")
        with self._lock:
            self._documents[pairs["provider"]] = _bytes(pairs["document"])

    def answer(self, request):
        """The reply to a metadata request, or None when the path is not one of them."""
        path = deployment.key(request.path)
        routes = {TOKEN: ("PUT", self._token_reply), AWS_DOCUMENT: ("GET", self._aws),
                  AZURE_DOCUMENT: ("GET", self._azure), GOOGLE_DOCUMENT: ("GET", self._google)}
        if path not in routes:
            return None
        method, reply = routes[path]
        if request.method != method:
            return http.Reply(405, body=f"{method} only\r\n".encode())
        return reply(request)

    @staticmethod
    def _found(value):
        if not value:
            return http.Reply(404, body=b"Not set\r\n")
        return http.Reply(headers=[("Content-Type", "text/plain")], body=value)

    def _document(self, provider):
        with self._lock:
            return self._found(self._documents.get(provider, b""))

    def _token_reply(self, request):
        if not (request.header(TTL_HEADER) or "").isdigit():
            raise http.BadRequest(f"a token request without {TTL_HEADER}")
        with self._lock:
            return self._found(self._token)

    def _aws(self, request):
        sent = request.header(TOKEN_HEADER)
        with self._lock:
            token = self._token
        # Header values are kept as their bytes taken as ISO 8859-1 (http.py).
        if sent is not None and (not token or sent.encode("latin-1") != token):
            return http.Reply(401, body=b"Unauthorized\r\n")
        return self._document("aws")

    def _azure(self, request):
        if (request.header("Metadata") or "") != "true":
            raise http.BadRequest("an Azure request without Metadata: true")
        return self._document("azure")

    def _google(self, request):
        if (request.header("Metadata-Flavor") or "") != "Google":
            raise http.BadRequest("a Google request without Metadata-Flavor: Google")
        if request.query("recursive") != "true":
            return http.Reply(404, body=b"Not found\r\n")
        return self._document("google")
