"""What a new user meets first: the defaults that draw() shows and uses, the
same picture as the command's for a SHA-256 checksum, the refusal of what
holds no checksum, of a NUL in a keyword, and the warning for a value that
the library replaces."""

import hashlib
import os
import subprocess
import warnings

import pytest

import tessadox
from conftest import SOURCE_TREE, run_python

SHA256 = hashlib.sha256(b"first contact").hexdigest()
BINARY = os.environ.get("TESSADOX_BINARY", str(SOURCE_TREE / "build" / "tessadox"))


def test_options_and_help_show_the_defaults_that_draw_uses():
    table = tessadox.options()
    assert table["checksum_length"].default == 0 and table["seed"].default is None
    assert table["resolution"].default == 300
    picture = tessadox.draw(SHA256, resolution=2, intensity=0)
    assert picture.options["checksum_length"] == 64
    shown = run_python("import tessadox; help(tessadox)").stdout
    assert "checksum_length: 8 to 128, or 0 for the checksum's own length; default 0" in shown
    assert "seed: 0 to 9223372036854775807; default the current second" in shown
    assert "library's default" not in shown


def test_a_sha256_checksum_draws_what_the_command_draws_with_l_64():
    command = subprocess.run(
        [BINARY, "-l", "64"],
        input=SHA256.encode() + b"  -\n",
        capture_output=True,
        env={"SOURCE_DATE_EPOCH": "1700000000"},
        check=True,
    )
    assert tessadox.draw(SHA256, seed=1700000000).png() == command.stdout
    # ... and not what its first 32 digits draw, the command's default.
    assert tessadox.draw(SHA256, seed=1700000000, checksum_length=32).png() != command.stdout


@pytest.mark.parametrize(
    "checksum, said",
    [
        (hashlib.sha256(b"x").digest(), "raw digest bytes are no checksum text"),
        (hashlib.md5(b"first").digest(), "raw digest bytes are no checksum text"),
        (b"", "is empty"),
        ("", "is empty"),
        ("hello world", "does not start with a hexadecimal checksum"),
        (" " + SHA256, "does not start with a hexadecimal checksum"),
        ("ab!", "does not start with a hexadecimal checksum"),
        (f"SHA256 (notes.txt) = {SHA256}\n", "is a tagged line"),
        (f"\\{SHA256}  a\\nb\n", "starts with a backslash"),
    ],
)
def test_what_holds_no_checksum_is_refused_with_what_to_pass(checksum, said):
    with pytest.raises(ValueError, match=r"hexdigest\(\)") as refusal:
        tessadox.draw(checksum, resolution=2)
    assert said in str(refusal.value)
    assert not isinstance(refusal.value, tessadox.TessadoxError)


def test_checksums_short_long_and_with_their_line_still_draw():
    for checksum in ("ab", "1234567  -\n", SHA256 + SHA256 + SHA256, f"{SHA256}  file\n",
                     SHA256.upper().encode(), bytearray(SHA256.encode())):
        assert tessadox.draw(checksum, resolution=2, intensity=0).size == 2
    assert tessadox.draw("469369a0é€", resolution=2, checksum_length=32).size == 2


def test_a_nul_in_a_keyword_name_or_value_is_refused():
    with pytest.raises(TypeError, match=r"unexpected keyword argument 'resolution\\x00junk'"):
        tessadox.draw(SHA256, **{"resolution\x00junk": 8})
    with pytest.raises(tessadox.TessadoxError, match=r"'gray', 'mixed' or 'areas'"):
        tessadox.draw(SHA256, color_mode="gray\x00x")
    assert tessadox.draw(SHA256, resolution=2, color_mode="gray").options["color_mode"] == "gray"


def test_a_replaced_value_draws_with_a_warning_and_a_kept_one_without():
    for keyword, given, drawn in (("checksum_length", 7, 32), ("resolution", 1500, 1000)):
        with pytest.warns(UserWarning, match=rf"{keyword}={given} is drawn as {drawn}") as said:
            picture = tessadox.draw(SHA256, intensity=0, **{keyword: given})
        assert picture.options[keyword] == drawn
        assert said[0].filename == __file__  # the caller's line, not the package's
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tessadox.draw(SHA256, resolution=1000, checksum_length=0, intensity=0)
