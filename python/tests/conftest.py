"""Where the tests find the build: CASEMIX_BUILD_DIR (set by CTest), else build/ of the repository."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("CASEMIX_BUILD_DIR") or REPOSITORY / "build")
os.environ.setdefault("CASEMIX_BUILD_DIR", str(BUILD))
sys.path.insert(0, str(REPOSITORY / "python"))

import casemix  # noqa: E402

TABLES = BUILD / "demo-tables"
CASEMIX = BUILD / "casemix"
EXAMPLES = REPOSITORY / "examples"


def child_environment(**settings: str) -> dict[str, str]:
    """A bare environment for a child interpreter: the settings, PATH, and a sanitizer's preloaded runtime."""
    kept = {name: os.environ[name] for name in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS") if name in os.environ}
    return {"PATH": "/usr/bin:/bin", **kept, **settings}


def example_requests() -> list[Path]:
    return sorted(path for path in EXAMPLES.glob("*.jsonl") if not path.name.endswith(".expected.jsonl"))


def casemix_group(input_bytes: bytes, *arguments: str) -> bytes:
    """The output of the casemix program's group command for the input."""
    finished = subprocess.run(
        [str(CASEMIX), "group", "--quiet", "--tables", str(TABLES), *arguments, "-"],
        input=input_bytes, capture_output=True, check=True, timeout=120,
    )
    return finished.stdout


@pytest.fixture(scope="session")
def grouper():
    with casemix.Grouper(TABLES) as opened:
        yield opened
