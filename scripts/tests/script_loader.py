"""Loads a script of scripts/ whose file name is no module name (check-seams.py) as a module."""

import importlib.util
import os

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def script_path(file_name):
    return os.path.join(SCRIPTS, file_name)


def load_script(file_name, module_name):
    spec = importlib.util.spec_from_file_location(module_name, script_path(file_name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
