"""The deployment a relay serves: the manifest.json that zeldeploy wrote, read again whenever it
changes (a new deployment is renamed into place whole, so the relay may start before it exists).

Only what the manifest lists is served: a request path is looked up, never joined to a folder.
Paths are compared after percent-decoding and with ASCII letter case ignored (zeldeploy refuses
names that differ in case alone), because the agent lower-cases the URLs that a relay announces
in its gather headers before it requests them."""

import json
import os
import threading
import urllib.parse


class Snapshot:
    """One reading of the manifest."""

    def __init__(self, folder, manifest):
        self.folder = os.path.realpath(folder)
        self.manifest = manifest
        self.files = {}
        for path, relative in manifest.get("files", {}).items():
            self.files[key(path.encode("utf-8"))] = self._inside(relative)
        self.sites = manifest.get("sites", {})
        self._site_paths = {key(s["path"].encode("utf-8")): tag for tag, s in self.sites.items()}

    def _inside(self, relative):
        parts = relative.split("/")
        if relative.startswith("/") or any(p in ("", ".", "..") for p in parts):
            raise ValueError(f"the manifest names {relative!r}, outside the deployment")
        return os.path.join(self.folder, *parts)

    def file(self, path):
        """The file served at the decoded request path (bytes), or None. A file that is not a
        regular file inside the deployment folder is never served."""
        candidate = self.files.get(key(path))
        if candidate is None:
            return None
        real = os.path.realpath(candidate)
        if not real.startswith(self.folder + os.sep) or not os.path.isfile(real):
            return None
        return real

    def site_at(self, path):
        """The tag of the site whose gather URL has the decoded path (bytes), or None."""
        return self._site_paths.get(key(path))

    def site_of_url(self, url):
        """The tag of the site whose gather URL is `url` (its path decides), or None."""
        path = urllib.parse.urlsplit(url).path
        return self.site_at(urllib.parse.unquote_to_bytes(path))

    def relative(self, relative):
        return self._inside(relative)

    @property
    def computer_id(self):
        return self.manifest.get("computer_id")


def key(path):
    return path.lower()


class Deployment:
    """The deployment folder; `snapshot()` gives the current manifest, or None while there is
    none."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self._lock = threading.Lock()
        self._stamp = None
        self._snapshot = None

    def snapshot(self):
        path = os.path.join(self.folder, "manifest.json")
        with self._lock:
            try:
                status = os.stat(path)
            except FileNotFoundError:
                self._stamp, self._snapshot = None, None
                return None
            stamp = (status.st_dev, status.st_ino, status.st_mtime_ns, status.st_size)
            if stamp != self._stamp:
                with open(path, "rb") as stream:
                    manifest = json.loads(stream.read().decode("utf-8"))
                self._snapshot, self._stamp = Snapshot(self.folder, manifest), stamp
            return self._snapshot
