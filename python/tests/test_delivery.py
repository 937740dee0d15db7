"""What is delivered: one version everywhere, the type hints, and the example
server of avatars. (The Debian package python3-tessadox: debian/tests/python
and scripts/test-packages.)"""

import ast
import hashlib
import importlib.metadata
import pathlib
import re
import subprocess
import sys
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
