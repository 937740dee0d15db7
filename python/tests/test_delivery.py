"""What is delivered: one version everywhere, the type hints, and the example
server of avatars. (The Debian package python3-tessadox: debian/tests/python
and scripts/test-packages.)"""

import ast
import hashlib
import importlib.metadata
import json
import os
import pathlib
import re
import subprocess
import sys
import tarfile
import urllib.error
import urllib.request

import pytest

import tessadox
from conftest import SOURCE_TREE


def project_version():
    cmake = (SOURCE_TREE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(tessadox VERSION ([0-9.]+)", cmake).group(1)


def test_the_version_is_cmakes_project_version_everywhere():
    version = project_version()
    assert tessadox.__version__ == version
    assert tessadox.library_version() == version
    assert importlib.metadata.version("tessadox") == version


def test_type_hints_ship_with_the_package():
    folder = pathlib.Path(tessadox.__file__).parent
    assert (folder / "py.typed").is_file()
    stub = (folder / "__init__.pyi").read_text(encoding="utf-8")
    ast.parse(stub)
    for name in tessadox.__all__:
        assert re.search(rf"^(class|def) {name}\b", stub, re.MULTILINE), name


def test_the_extension_has_the_engine_built_in_and_shows_only_its_entry_point():
    extension = tessadox._tessadox.__file__
    needs = subprocess.run(["ldd", extension], capture_output=True, text=True, check=True).stdout
    assert "libpng16" in needs and "tessadox" not in needs, needs
    shown = subprocess.run(
        ["nm", "-D", "--defined-only", extension], capture_output=True, text=True, check=True
    ).stdout
    assert [line.split()[-1] for line in shown.splitlines()] == ["PyInit__tessadox"]


@pytest.fixture(scope="module")
def sdist():
    """The source distribution that scripts/test-python made and installed."""
    made = os.environ.get("TESSADOX_PYTHON_SDIST")
    if not made:
        pytest.skip("TESSADOX_PYTHON_SDIST names no sdist (scripts/test-python sets it)")
    with tarfile.open(made) as archive:
        return {
            member.name.split("/", 1)[1]: archive.extractfile(member).read()
            for member in archive.getmembers()
            if member.isfile()
        }


def test_the_sdist_carries_the_engine_as_the_tree_has_it(sdist):
    engine = json.loads(sdist["engine/engine.json"])
    assert engine["version"] == project_version()
    assert "-ffp-contract=off" in engine["flags"]
    assert engine["sources"] and all(s.startswith("lib/") for s in engine["sources"])
    carried = [name for name in sdist if name.startswith("engine/") and "generated" not in name]
    for name in carried:
        if name != "engine/engine.json":
            assert sdist[name] == (SOURCE_TREE / name[len("engine/") :]).read_bytes(), name
    tree_sources = {
        str(path.relative_to(SOURCE_TREE))
        for path in (SOURCE_TREE / "lib").rglob("*")
        if path.suffix in (".c", ".cpp")
    }
    assert set(engine["sources"]) == tree_sources
    assert "engine/include/tessadox/tessadox.h" in carried
    assert b'"%s"' % project_version().encode() in sdist[
        "engine/generated/include/tessadox/version.h"
    ]
    assert {"pyproject.toml", "setup.py", "LICENSE"} <= set(sdist)
    assert not [name for name in sdist if name.startswith("build/")]


@pytest.fixture(scope="module")
def avatar_server():
    server = subprocess.Popen(
        [sys.executable, str(SOURCE_TREE / "examples" / "avatar_server.py"), "0"],
        stdout=subprocess.PIPE,
        text=True,
    )
    try:
        line = server.stdout.readline()
        address = re.search(r"http://127\.0\.0\.1:\d+/", line)
        assert address, line
        yield address.group(0)
    finally:
        server.terminate()
        server.wait(timeout=10)


def test_the_example_server_answers_avatars_and_refusals(avatar_server):
    checksum = "5d41402abc4b2a76b9719d911017c592"
    with urllib.request.urlopen(
        f"{avatar_server}{checksum}.png?resolution=48&color_mode=areas"
    ) as answer:
        assert answer.status == 200 and answer.headers["Content-Type"] == "image/png"
        assert "immutable" in answer.headers["Cache-Control"]
        body = answer.read()
    expected = tessadox.draw(checksum, resolution=48, color_mode="areas", seed=0).png()
    assert hashlib.sha256(body).digest() == hashlib.sha256(expected).digest()
    for query, said in (
        ("resolution=0", "resolution=0"),
        ("colour=gray", "colour"),
        ("seed=5", "seed"),
        ("intensity=100000", "steps"),
    ):
        with pytest.raises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(f"{avatar_server}{checksum}.png?{query}")
        assert refused.value.code == 400
        assert said in refused.value.read().decode(), query
