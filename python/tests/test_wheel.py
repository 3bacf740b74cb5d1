"""The wheel, as pip installs it into a fresh virtual environment, offline."""

import os
import pathlib
import subprocess
import sys
import sysconfig
import zipfile

import quirkrank


def test_installs_into_a_fresh_virtual_environment(tmp_path):
    wheel = pathlib.Path(os.environ["QUIRKRANK_WHEEL"])
    version = sys.version_info
    tag = f"cp{version.major}{version.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    assert wheel.name == f"quirkrank-{quirkrank.__version__}-{tag}-{tag}-{platform}.whl"
    with zipfile.ZipFile(wheel) as archive:
        assert zipfile.Path(archive, "quirkrank/py.typed").exists()
        metadata = archive.read(f"quirkrank-{quirkrank.__version__}.dist-info/METADATA").decode()
    assert "Name: quirkrank\n" in metadata and f"Version: {quirkrank.__version__}\n" in metadata

    environment = tmp_path / "environment"
    subprocess.run([sys.executable, "-m", "venv", environment], check=True)
    python = environment / "bin" / "python"
    # Nothing of the build tree's: only what pip installed.
    clean = {name: value for name, value in os.environ.items() if not name.startswith("PYTHON")}
    clean["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    subprocess.run([python, "-m", "pip", "install", "--no-index", "--no-cache-dir", "--quiet",
                    wheel], check=True, env=clean)
    used = subprocess.run(
        [python, "-c", "import pathlib, quirkrank; "
                       "print(pathlib.Path(quirkrank.__file__).parent); "
                       "print(repr(quirkrank.series('1 2 3')))"],
        check=True, capture_output=True, text=True, env=clean, cwd=tmp_path).stdout.split("\n")
    package = pathlib.Path(used[0])
    assert package.is_relative_to(environment)
    assert used[1] == "'1 3 2 '"
    assert (package / "__init__.pyi").exists() and (package / "py.typed").exists()
