"""The golden vectors: the bytes that the command, the C API and the npm
package draw, through the Python package, which refuses the few cases that
hold no checksum."""

import array
import hashlib

import pytest

import tessadox


def drawn(case, checksum):
    return tessadox.draw(checksum, seed=case["seed"], **case["options"])


# Some vectors give values that the library replaces, which warn; the bytes
# drawn are what count here.
pytestmark = pytest.mark.filterwarnings("ignore:tessadox.draw:UserWarning")


def holds_no_checksum(case):
    """The cases that the package refuses, as it refuses any text that does
    not start with a hexadecimal digit; the command and the C API draw
    them, and their tests check those bytes."""
    return case["checksum"][:1].lower() not in set("0123456789abcdef")


def test_every_case_draws_the_golden_png_and_pixels(vectors):
    assert len(vectors) >= 30
    for case in vectors:
        if holds_no_checksum(case):
            with pytest.raises(ValueError, match=r"hexdigest\(\)"):
                drawn(case, case["checksum"])
            continue
        picture = drawn(case, case["checksum"])
        assert hashlib.sha256(picture.png()).hexdigest() == case["png_sha256"], case["name"]
        assert hashlib.sha256(memoryview(picture)).hexdigest() == case["pixels_sha256"], case[
            "name"
        ]


def test_a_checksum_as_bytes_draws_what_its_text_draws(vectors):
    for case in [case for case in vectors if not holds_no_checksum(case)][::4]:
        encoded = case["checksum"].encode("utf-8")
        for checksum in (
            encoded,
            bytearray(encoded),
            memoryview(encoded),
            array.array("B", encoded),
        ):
            assert hashlib.sha256(drawn(case, checksum).png()).hexdigest() == case["png_sha256"]
