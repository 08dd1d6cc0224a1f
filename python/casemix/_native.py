"""Finds the native half of the package, casemix._casemix.

Installed (``cmake --install BUILD --component python``), the module lies in
the package beside libcasemix.so and casemix.conf. In the source tree it is
in the build folder: ``build/python/`` of the repository, or of the folder
named by the environment variable CASEMIX_BUILD_DIR (for another build, as
``build-bench/``). The module finds libcasemix.so through its run path in
either place, and the library reads casemix.conf beside itself.
"""

from __future__ import annotations

import importlib.machinery
import importlib.util
import os
import sys
from pathlib import Path
from types import ModuleType

_NAME = "casemix._casemix"


def _from_build_folder() -> ModuleType:
    repository = Path(__file__).resolve().parents[2]
    build = Path(os.environ.get("CASEMIX_BUILD_DIR") or repository / "build")
    for suffix in importlib.machinery.EXTENSION_SUFFIXES:
        path = build / "python" / f"_casemix{suffix}"
        if path.is_file():
            spec = importlib.util.spec_from_file_location(_NAME, path)
            assert spec is not None and spec.loader is not None
            module = importlib.util.module_from_spec(spec)
            sys.modules[_NAME] = module
            spec.loader.exec_module(module)
            return module
    raise ImportError(
        f"casemix: the native module is neither installed with the package nor built in {build}/python; "
        "build it with: bash scripts/build.sh build (or set CASEMIX_BUILD_DIR to another build folder)",
        name=_NAME,
    )


def load() -> ModuleType:
    if importlib.util.find_spec(_NAME) is not None:
        return importlib.import_module(_NAME)
    return _from_build_folder()
