"""Output folders that appear whole or not at all.

A generator fills a fresh temporary folder beside the target and renames it to the target when
everything is written, so that a reader (the relay, a test) sees either nothing or the complete
folder. A target that already holds an earlier output of the same kind (it has the given marker
file) is replaced; any other non-empty target is refused."""

import contextlib
import os
import shutil
import tempfile


class OutputError(Exception):
    """The output folder cannot be made: the message says why."""


def check_target(target, marker):
    """Raises OutputError unless `target` can receive a new output: its parent folder exists and
    the target is absent, an empty folder, or an earlier output that holds `marker`."""
    parent = os.path.dirname(os.path.abspath(target)) or "."
    if not os.path.isdir(parent):
        raise OutputError(f"the folder {parent!r} does not exist")
    if os.path.lexists(target):
        if not os.path.isdir(target) or os.path.islink(target):
            raise OutputError(f"{target!r} exists and is not a folder")
        if os.listdir(target) and not os.path.exists(os.path.join(target, marker)):
            raise OutputError(f"{target!r} is not empty and holds no {marker}")


@contextlib.contextmanager
def whole_folder(target, marker):
    """Yields the path of a temporary folder beside `target`; when the block ends normally the
    folder becomes `target` (replacing an earlier output), otherwise it is removed."""
    check_target(target, marker)
    target = os.path.abspath(target)
    parent = os.path.dirname(target)
    temporary = tempfile.mkdtemp(prefix=".zeldeploy-", dir=parent)
    try:
        yield temporary
        os.chmod(temporary, 0o755)
        _replace(temporary, target)
    except BaseException:
        shutil.rmtree(temporary, ignore_errors=True)
        raise


def _replace(new, target):
    if os.path.isdir(target) and not os.listdir(target):
        os.rmdir(target)
    if not os.path.lexists(target):
        os.rename(new, target)
        return
    # An earlier output: move it aside first, so that the target never holds a mixture.
    old = tempfile.mkdtemp(prefix=".zeldeploy-old-", dir=os.path.dirname(target))
    os.rmdir(old)
    os.rename(target, old)
    os.rename(new, target)
    shutil.rmtree(old, ignore_errors=True)


def write_file(path, data, mode=0o644):
    """Writes bytes to a new file (creating its folder) with the given permissions."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
    with os.fdopen(descriptor, "wb") as stream:
        stream.write(data)
