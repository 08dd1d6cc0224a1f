"""The package installed with cmake --install stands on its own: module, library and settings side by side."""

from __future__ import annotations

import subprocess
import sys
from pathlib import Path

from conftest import BUILD, TABLES, child_environment
from test_grouper import EM_REQUEST, EM_RESPONSE


def test_the_installed_package_imports_and_groups_from_its_own_folder(tmp_path):
    subprocess.run(["cmake", "--install", str(BUILD), "--component", "python"], env=child_environment(DESTDIR=str(tmp_path)),
                   check=True, capture_output=True, timeout=120)
    installed = [path.parent for path in tmp_path.rglob("casemix/__init__.py")]
    assert len(installed) == 1
    package = installed[0]
    assert {"libcasemix.so", "casemix.conf"} <= {path.name for path in package.iterdir()}
    script = (
        "import casemix\n"
        "print(casemix._grouper._native.__file__)\n"
        f"print(casemix.Grouper({str(TABLES)!r}).group({EM_REQUEST!r}))\n"
    )
    # Run away from the repository, with only the installed folder on the path and no build to fall back on.
    finished = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True, timeout=60,
                              env=child_environment(PYTHONPATH=str(package.parent), CASEMIX_BUILD_DIR=str(tmp_path / "none")))
    assert finished.returncode == 0, finished.stderr
    module, response = finished.stdout.splitlines()
    assert Path(module).parent == package
    assert response == EM_RESPONSE
