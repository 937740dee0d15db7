#!/usr/bin/env python3
"""Prints the path of a server request for a golden vector and the SHA-256
of the PNG it must answer, on one line: what the tests of the installed
server, the container image and the Kubernetes Deployment fetch.

    vector_request.py [NAME]

Without NAME, the first case whose checksum is hexadecimal digits alone, so
that it goes into the URL as it is."""
import json
import os
import sys

VECTORS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vectors.json")


def main():
    with open(VECTORS) as f:
        cases = json.load(f)["cases"]
    digits = set("0123456789abcdefABCDEF")
    wanted = sys.argv[1] if len(sys.argv) > 1 else None
    case = next(c for c in cases
                if c["name"] == wanted or (wanted is None and set(c["checksum"]) <= digits))
    query = [f"seed={case['seed']}"] + [f"{k}={v}" for k, v in case["options"].items()]
    print(f"/v1/{case['checksum']}.png?{'&'.join(query)} {case['png_sha256']}")


if __name__ == "__main__":
    main()
