#!/usr/bin/env python3
"""tessadox-server on the loopback, through curl and raw sockets: the golden
vectors, the headers, HEAD and 304, each refusal (libmicrohttpd's own
included), equivalent URLs, the budget, the pages, the graceful stop with a
slow request in flight, idle and slow clients from many addresses, draws
shared and draws abandoned, and two servers behind nginx with the
configuration that the package ships, under a flood. Every server listens
on the loopback at a port the kernel picks. The tests wait on the server's
log, its sockets and its processes, never on the clock.

usage: server_test.py SERVER TESSADOX VECTORS_JSON GROUP
  GROUP: http | stop | abandon | idle | strangers | fair | nginx
"""
import hashlib
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

server_binary, tessadox_binary, vectors_path, group = sys.argv[1:5]
failures = []


def fail(what):
    print("FAIL:", what)
    failures.append(what)


def expect(condition, what):
    if not condition:
        fail(what)
    return condition


class Server:
    """A server on a free loopback port; its standard error is kept line by line."""

    def __init__(self, *flags, listen="127.0.0.1:0"):
        self.process = subprocess.Popen(
            [server_binary, "--listen", listen, *flags],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.ended = False
        self.changed = threading.Condition()
        first = self.process.stderr.readline()
        found = re.search(r"listening on ([0-9.]+):(\d+)", first)
        if not found:
            self.process.kill()
            raise SystemExit(f"the server did not start: {first!r}")
        self.first_line = first
        self.port = int(found.group(2))
        self.base = f"http://127.0.0.1:{self.port}"
        threading.Thread(target=self._keep_lines, daemon=True).start()

    def _keep_lines(self):
        for line in self.process.stderr:
            with self.changed:
                self.lines.append(line)
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def logged(self, text, count=1):
        """The lines of the log that hold `text`, once there are `count` of
        them (or the log has ended)."""
        def matching():
            return [line for line in self.lines if text in line]
        with self.changed:
            self.changed.wait_for(lambda: self.ended or len(matching()) >= count)
            return matching()

    def metric(self, name):
        status, _, body = get(self.base + "/metrics")
        found = re.search(rf"^{re.escape(name)} (\S+)$", body.decode(), re.M)
        return float(found.group(1)) if status == 200 and found else None

    def wait_for_metric(self, name, wanted):
        """Asks /metrics until `name` is `wanted`: each ask is a round trip."""
        while self.process.poll() is None and self.metric(name) != wanted:
            pass
        return self.metric(name) == wanted

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        return self.process.wait()


def curl(url, *options):
    """(status, headers with lower-case names, body) of one request; status 0 when
    curl itself failed."""
    with tempfile.TemporaryDirectory() as folder:
        headers_file, body_file = os.path.join(folder, "h"), os.path.join(folder, "b")
        run = subprocess.run(
            ["curl", "-sS", "-D", headers_file, "-o", body_file,
             "-w", "%{http_code}", *options, url], capture_output=True, text=True)
        if run.returncode != 0:
            return 0, {}, run.stderr.encode()
        headers = {}
        with open(headers_file) as lines:
            for line in lines:
                name, colon, value = line.partition(":")
                if colon:
                    headers[name.strip().lower()] = value.strip()
        body = b""
        if os.path.exists(body_file):
            with open(body_file, "rb") as data:
                body = data.read()
        return int(run.stdout), headers, body


def get(url, *options):
    return curl(url, *options)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def command_png(checksum, seed, arguments):
    return subprocess.run([tessadox_binary, *arguments], input=checksum.encode(),
                          env={**os.environ, "SOURCE_DATE_EPOCH": str(seed)},
                          capture_output=True, check=True).stdout


HEX = set("0123456789abcdefABCDEF")


def vector_url(case):
    """The URL that asks for a vector's picture. A checksum of 1 to 128
    hexadecimal digits goes as it is. Another goes as the digits the library
    reads from it: it reads at most 128 bytes and counts every other byte as
    0; at checksum length 0, its leading digits, rounded down to a multiple
    of 8, from 8 to 128."""
    checksum, options = case["checksum"], case["options"]
    if not (checksum and len(checksum) <= 128 and set(checksum) <= HEX):
        leading = len(checksum) - len(checksum.lstrip("0123456789abcdefABCDEF"))
        if options.get("checksum_length", 0) == 0 and leading >= 8:
            checksum = checksum[:min(leading, 128)]
        else:
            read = checksum[:8] if options.get("checksum_length", 0) == 0 else checksum[:128]
            checksum = "".join(c if c in HEX else "0" for c in read) or "0"
    query = [f"seed={case['seed']}"] + [f"{name}={value}" for name, value in options.items()]
    return f"/v1/{checksum}.png?" + "&".join(query)


def test_vectors(server):
    with open(vectors_path) as data:
        cases = json.load(data)["cases"]
    expect(len(cases) >= 20, f"only {len(cases)} vectors")
    # One curl for all, several at a time, as the drawing threads take them.
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "urls"), "w") as config:
            for i, case in enumerate(cases):
                config.write(f'url = "{server.base}{vector_url(case)}"\noutput = "{folder}/{i}"\n')
        run = subprocess.run(["curl", "-sS", "--no-progress-meter", "--parallel",
                              "--parallel-max", "4", "-w", "%{http_code}\\n",
                              "-K", os.path.join(folder, "urls")], capture_output=True, text=True)
        statuses = run.stdout.split()
        expect(run.returncode == 0 and statuses == ["200"] * len(cases),
               f"vectors: curl {run.returncode}, statuses {statuses}")
        for i, case in enumerate(cases):
            answer = os.path.join(folder, str(i))
            with open(answer, "rb") if os.path.exists(answer) else open(os.devnull, "rb") as png:
                expect(sha256(png.read()) == case["png_sha256"],
                       f"vector {case['name']}: other PNG bytes from {vector_url(case)}")


def test_picture_headers(server):
    url = server.base + "/v1/9e107d9d372bb6826bd81d3542a419d6.png?resolution=48&color_mode=areas"
    status, headers, body = get(url)
    expect(status == 200, f"picture: status {status}")
    expect(headers.get("content-type") == "image/png", f"content-type {headers}")
    expect(headers.get("content-length") == str(len(body)), "content-length")
    expect(headers.get("cache-control") == "public, max-age=31536000, immutable", "cache-control")
    expect(headers.get("x-content-type-options") == "nosniff", "nosniff")
    etag = headers.get("etag", "")
    expect(re.fullmatch(r'"[^"]+"', etag), f"not a strong ETag: {etag!r}")
    expect(body == command_png("9e107d9d372bb6826bd81d3542a419d6", 0, ["-r", "48", "-a"]),
           "the bytes are not the command's")

    status, head_headers, _ = get(url, "--head")
    expect(status == 200, f"HEAD: status {status}")
    expect({k: v for k, v in head_headers.items() if k != "date"} ==
           {k: v for k, v in headers.items() if k != "date"}, "HEAD's headers differ from GET's")
    # curl reads no body after HEAD, so whether one came is seen on the socket.
    with socket.create_connection(("127.0.0.1", server.port)) as connection:
        connection.sendall(f"HEAD {url[len(server.base):]} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Connection: close\r\n\r\n".encode())
        answer = b""
        while chunk := connection.recv(65536):
            answer += chunk
    expect(answer.startswith(b"HTTP/1.1 200") and answer.endswith(b"\r\n\r\n"),
           f"HEAD sent a body: {answer[-40:]!r}")

    # 304 without drawing: a picture never drawn, asked with its ETag.
    fresh = server.base + "/v1/0123abcd.png?resolution=40&seed=7"
    _, fresh_headers, _ = get(fresh, "--head")
    draws = server.metric("tessadox_draw_seconds_count")
    for tags in (fresh_headers.get("etag", "?"), '"x", W/' + fresh_headers.get("etag", "?"), "*"):
        status, not_modified, body = get(fresh.replace("seed=7", "seed=07"), "-H",
                                         "If-None-Match: " + tags)
        expect(status == 304 and body == b"", f"If-None-Match {tags}: status {status}")
        expect(not_modified.get("etag") == fresh_headers.get("etag"), "304 without the ETag")
    expect(server.metric("tessadox_draw_seconds_count") == draws, "a 304 drew")
    status, _, _ = get(fresh, "-H", 'If-None-Match: "another"')
    expect(status == 200, f"another ETag: status {status}")
    # Two If-None-Match lines count as one list.
    status, _, _ = get(fresh, "-H", 'If-None-Match: "another"', "-H",
                       "If-None-Match: " + fresh_headers.get("etag", "?"))
    expect(status == 304, f"the ETag on a second If-None-Match line: status {status}")
    expect(headers.get("access-control-allow-origin") == "*", "a picture without CORS")


def test_equivalent_urls(server):
    same = ["/v1/ABCDEF12.png?resolution=40",
            "/v1/abcdef12.png?resolution=040&seed=0",
            "/v1/resolution=40/abcdef12.png",
            "/v1/seed=0/color_mode=mixed/abcdef12.png?resolution=40&checksum_length=0",
            "/v1/abcdef12.png?checksum_length=0&resolution=40&color_mode=1&background=0"]
    answers = [get(server.base + url) for url in same]
    expect(all(status == 200 for status, _, _ in answers), "an equivalent URL failed")
    expect(len({headers.get("etag") for _, headers, _ in answers}) == 1, "ETags differ")
    expect(len({body for _, _, body in answers}) == 1, "bytes differ")
    others = [get(server.base + url) for url in
              ("/v1/abcdef12.png?resolution=41", "/v1/abcdef13.png?resolution=40",
               "/v1/abcdef12.png?resolution=40&color_mode=gray")]
    tags = {headers.get("etag") for _, headers, _ in others} | {answers[0][1].get("etag")}
    expect(len(tags) == 4, "different pictures share an ETag")
    # What the draw resolves alike: the seed modulo 2^32 and 0 as 1, the
    # characters read, an intensity whose steps are equal. Equal bytes, one
    # ETag, one entry in the cache.
    for name, urls in (
            ("seed", ["/v1/abcdef12.png?resolution=40&seed=" + seed
                      for seed in ("0", "1", "4294967296")]),
            ("checksum_length", ["/v1/9e107d9d372bb6826bd81d3542a419d6.png?resolution=40"
                                 "&checksum_length=" + length for length in ("0", "32", "39")]),
            ("intensity", ["/v1/abcdef12.png?resolution=41&intensity=" + intensity
                           for intensity in ("0", "-1", "1")])):
        entries = server.metric("tessadox_cache_entries")
        answers = [get(server.base + url) for url in urls]
        expect(len({body for _, _, body in answers}) == 1, f"{name}: the bytes differ")
        expect(len({headers.get("etag") for _, headers, _ in answers}) == 1,
               f"{name}: equal bytes, yet ETags {[h.get('etag') for _, h, _ in answers]}")
        expect(server.metric("tessadox_cache_entries") - entries <= 1,
               f"{name}: more than one cache entry for one picture")
    # Values that the library replaces name the picture of their replacement
    # (seen in the ETags of 304s, without drawing).
    for replaced, replacement in (("resolution=1500", "resolution=1000"),
                                  ("checksum_length=5", "checksum_length=32")):
        tags = [get(server.base + "/v1/abcdef12.png?" + query, "-H", "If-None-Match: *")
                for query in (replaced, replacement)]
        expect(tags[0][0] == 304 and tags[0][1].get("etag") == tags[1][1].get("etag"),
               f"{replaced} is not {replacement}")


REFUSALS = [
    # method, path, status, words of the answer
    ("GET", "/v1/xyz.png", 400, "no hexadecimal digit"),
    ("GET", "/v1/.png", 400, "empty"),
    ("GET", "/v1/" + "a" * 129 + ".png", 400, "at most 128"),
    ("GET", "/v1/abc.png?resolution=abc", 400, "not a whole number"),
    ("GET", "/v1/abc.png?resolution=0", 400, "outside 1 to"),
    ("GET", "/v1/abc.png?resolution=1e3", 400, "not a whole number"),
    ("GET", "/v1/abc.png?color_mode=pink", 400, "none of gray, mixed, areas"),
    ("GET", "/v1/abc.png?size=3", 400, "unknown parameter 'size'"),
    ("GET", "/v1/abc.png?threads=2", 400, "server's"),
    ("GET", "/v1/abc.png?max_steps=0", 400, "server's"),
    ("GET", "/v1/abc.png?resolution", 400, "needs a value"),
    ("GET", "/v1/abc.png?seed=-1", 400, "outside"),
    ("GET", "/v1/abc.png?resolution=64&resolution=64", 400, "twice"),
    ("GET", "/v1/resolution=64/abc.png?resolution=64", 400, "twice"),
    ("GET", "/v1/big/abc.png", 400, "not name=value"),
    ("GET", "/v1/abc.png?transparent=1&background=300", 400, ""),
    ("GET", "/v1/abc.png?resolution%00=64", 400, "NUL"),
    ("GET", "/nothing", 404, "no such page"),
    ("GET", "/v1/abc", 404, "no such page"),
    ("GET", "/v1/abc.gif", 404, "no such page"),
    ("GET", "/v2/abc.png", 404, "no such page"),
    ("POST", "/v1/abc.png", 405, "GET and HEAD"),
    ("DELETE", "/", 405, "GET and HEAD"),
    ("GET", "/v1/abc.png?x=" + "y" * 1100, 414, "at most 1024"),
]


def test_own_length_by_default(server):
    # A SHA-256 checksum in a URL draws what `tessadox -l 64` draws, as the
    # Python and npm packages do by default: every client reads the
    # checksum's own length unless told otherwise.
    checksum = hashlib.sha256(b"tessadox").hexdigest()
    status, _, body = get(server.base + f"/v1/{checksum}.png?seed=1700000000&resolution=64")
    expect(status == 200 and body == command_png(checksum + "  -\n", 1700000000,
                                                 ["-l", "64", "-r", "64"]),
           "a SHA-256 checksum drew other bytes than tessadox -l 64")
    expect(body != command_png(checksum + "  -\n", 1700000000, ["-r", "64"]),
           "the command's own 32 characters drew the same picture as 64")


def test_readme_example():
    # The README's first server example, as written, from a folder whose
    # build/ is this build, before anything is installed; only its port
    # is one that is free here.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")) as text:
        section = text.read().split("## Serve pictures by URL", 1)[1]
    lines = section.split("```sh\n", 1)[1].split("```", 1)[0]
    expect("build/server/tessadox-server" in lines and "| cmp - garden.png" in lines,
           "the README's server example is not the one this test knows")
    lines = lines.replace("127.0.0.1:8080", f"127.0.0.1:{free_port()}")
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(os.path.dirname(os.path.dirname(os.path.abspath(server_binary))),
                   os.path.join(folder, "build"))
        # The server it starts in the background ends with the script,
        # however the script ends.
        run = subprocess.run(["bash", "-euo", "pipefail", "-c",
                              "trap 'kill $! 2>/dev/null' EXIT\n" + lines],
                             cwd=folder, capture_output=True, text=True)
    expect(run.returncode == 0, f"the README's server example: status {run.returncode} "
                                f"{run.stderr[-500:]}")


def test_refusals(server):
    for method, path, status, words in REFUSALS:
        got, headers, body = get(server.base + path, "-X", method)
        text = body.decode(errors="replace")
        expect(got == status, f"{method} {path[:60]}: status {got}, wanted {status}: {text!r}")
        expect(headers.get("content-type", "").startswith("text/plain"),
               f"{method} {path[:60]}: content-type {headers.get('content-type')}")
        expect(text.endswith("\n") and text.count("\n") == 1 and words in text,
               f"{method} {path[:60]}: {text!r} is not one line with {words!r}")
        if status == 405:
            expect(headers.get("allow") == "GET, HEAD", f"405 with Allow {headers.get('allow')}")


def test_budget():
    # Over the budget: refused before any work, saying the budget.
    server = Server("--max-steps", "1000000")
    try:
        misses = server.metric("tessadox_cache_misses_total")
        status, _, body = get(server.base + "/v1/abc.png?intensity=100")
        expect(status == 400 and b"at most 1000000" in body, f"over budget: {status} {body!r}")
        expect(server.metric("tessadox_draw_seconds_count") == 0, "over budget, yet drawn")
        expect(server.metric("tessadox_cache_misses_total") == misses, "over budget, yet queued")
    finally:
        server.stop()


def test_default_budget(server):
    # The default budget is -r 1000 with the other defaults: 304 (no drawing)
    # for that, 400 for a step more.
    at, _, _ = get(server.base + "/v1/abc.png?resolution=1000", "-H", "If-None-Match: *")
    over, _, _ = get(server.base + "/v1/abc.png?resolution=1000&intensity=31", "-H",
                     "If-None-Match: *")
    expect((at, over) == (304, 400), f"default budget: -r 1000 {at}, -i 31 {over}")


def test_pages(server):
    status, headers, body = get(server.base + "/")
    expect(status == 200 and headers.get("content-type", "").startswith("text/html"), "GET /")
    page = body.decode()
    examples = [src.replace("&amp;", "&") for src in re.findall(r'<img src="([^"]+)"', page)]
    expect(len(examples) >= 2, "the page shows no live example")
    for src in examples:
        status, headers, _ = get(server.base + src)
        expect(status == 200 and headers.get("content-type") == "image/png", f"example {src}")
    for name in ("resolution", "background", "intensity", "color_mode", "seed"):
        expect(f"<code>{name}</code>" in page.replace("<wbr>", ""),
               f"the page does not list {name}")
    status, _, body = get(server.base + "/healthz")
    expect(status == 200 and body == b"ok\n", f"/healthz: {status} {body!r}")

    status, headers, body = get(server.base + "/metrics")
    text = body.decode()
    expect(status == 200 and "version=0.0.4" in headers.get("content-type", ""), "/metrics")
    for family, kind in (("tessadox_requests_total", "counter"), ("tessadox_draw_seconds",
                         "histogram"), ("tessadox_cache_hits_total", "counter"),
                         ("tessadox_cache_misses_total", "counter"),
                         ("tessadox_requests_in_flight", "gauge")):
        expect(f"# TYPE {family} {kind}\n" in text, f"/metrics lacks {family} {kind}")
    buckets = [float(n) for n in re.findall(r'^tessadox_draw_seconds_bucket\{le="[^"]+"\} (\S+)$',
                                            text, re.M)]
    expect(buckets == sorted(buckets) and buckets[-1] == server.metric(
        "tessadox_draw_seconds_count"), "the histogram's buckets do not add up")
    refused = re.search(r'^tessadox_requests_total\{status="400"\} (\d+)$', text, re.M)
    expect(refused and int(refused.group(1)) >= sum(1 for r in REFUSALS if r[2] == 400),
           "/metrics did not count the 400s")
    hits = server.metric("tessadox_cache_hits_total")
    get(server.base + "/v1/abcdef12.png?resolution=40")
    expect(server.metric("tessadox_cache_hits_total") == hits + 1, "a repeated picture missed")

    expect(len(server.logged('"GET /healthz HTTP/1.1" 200 3 ')) == 1,
           "no access-log line for /healthz")

    # The form sends the browser on to the picture's URL: a line of
    # sha256sum's is taken for its checksum.
    status, headers, _ = get(server.base + "/draw?checksum=ABCDEF12%20%20file.txt"
                             "&resolution=48&color_mode=areas&background=")
    expect(status == 303 and headers.get("location") ==
           "/v1/ABCDEF12.png?resolution=48&color_mode=areas", f"the form: {status} {headers}")
    status, _, _ = get(server.base + "/draw?checksum=hello%20world")
    expect(status == 400, f"the form with no checksum: {status}")


FLAG_REFUSALS = [
    # arguments, status, words on standard error
    (["--threads", "0"], 2, "--threads takes a number from 1 to 256, not '0'"),
    (["--threads", "2x"], 2, "not '2x'"),
    (["--listen", "host.example:80"], 2, "--listen takes an IPv4 address"),
    (["--trusted-proxy", "proxy.example"], 2, "--trusted-proxy takes an IPv4 or IPv6 address"),
    (["--header-seconds", "0"], 2, "--header-seconds takes seconds from 1"),
    (["--listen", "127.0.0.1:65536"], 2, "a port from 0 to 65535"),
    (["--cache-bytes", "-1"], 2, "--cache-bytes takes a number of 0 or more"),
    (["--timeout", "0"], 2, "--timeout takes seconds from 1"),
    (["--bogus"], 2, "Try 'tessadox-server --help'"),
    (["extra"], 2, "takes no operands"),
]


def test_flags(server):
    for arguments, status, words in FLAG_REFUSALS:
        run = subprocess.run([server_binary, *arguments], capture_output=True, text=True)
        expect(run.returncode == status and words in run.stderr and run.stdout == "",
               f"{arguments}: status {run.returncode}, {run.stderr!r}")
    # An address in use: status 1, saying so.
    run = subprocess.run([server_binary, "--listen", f"127.0.0.1:{server.port}"],
                         capture_output=True, text=True)
    expect(run.returncode == 1 and "cannot listen on 127.0.0.1" in run.stderr,
           f"a port in use: status {run.returncode}, {run.stderr!r}")


def test_http():
    server = Server("--max-steps", "0")
    try:
        test_vectors(server)
        test_picture_headers(server)
        test_equivalent_urls(server)
        test_own_length_by_default(server)
        test_refusals(server)
        test_pages(server)
        test_flags(server)
    finally:
        expect(server.stop() == 0, "the server did not stop with status 0")
    server = Server()
    try:
        test_default_budget(server)
    finally:
        server.stop()
    test_budget()
    test_readme_example()


SLOW_CHECKSUM = "9e107d9d372bb6826bd81d3542a419d6"


def slow_intensity(server):
    """The intensity at which a picture of 1000 pixels takes this server
    about 2.5 seconds to draw, from the time of a small draw: a sanitized
    build draws many times slower than a release, and a busy machine too."""
    run = subprocess.run(["curl", "-sS", "-o", "/dev/null", "-w",
                          "%{time_total}", server.base + "/v1/5a5a5a5a.png?resolution=400"],
                         capture_output=True, text=True, check=True)
    steps_a_second = 400 * 400 * 30 / max(float(run.stdout), 0.001)
    return max(5, int(2.5 * steps_a_second / 1e6))


def start_slow_request(server, intensity):
    """A request whose draw takes a while, once the server draws it."""
    slow = subprocess.Popen(["curl", "-sS", "-o", "-", "-w", "\n%{http_code}",
                             f"{server.base}/v1/{SLOW_CHECKSUM}.png?resolution=1000"
                             f"&intensity={intensity}"], stdout=subprocess.PIPE)
    expect(server.wait_for_metric("tessadox_draws_queued", 1), "the slow draw never started")
    return slow


def slow_answer(slow):
    out, _ = slow.communicate()
    body, _, status = out.rpartition(b"\n")
    return int(status or 0), body


def test_stop():
    # One drawing thread and no queue: while the slow draw runs, another
    # picture is refused 503; SIGTERM stops new connections, lets the slow
    # request finish with its picture, and ends with status 0.
    server = Server("--threads", "1", "--queue", "0", "--max-steps", "0")
    intensity = slow_intensity(server)
    slow = start_slow_request(server, intensity)
    status, headers, body = get(server.base + "/v1/abc.png")
    expect(status == 503 and headers.get("retry-after") == "1", f"busy: status {status} {body!r}")
    server.process.send_signal(signal.SIGTERM)
    # Said once the listener is closed.
    stopping = "".join(server.logged("stopping on SIGTERM"))
    refused, _, _ = get(server.base + "/healthz")
    expect(refused == 0, f"a new request after SIGTERM was answered {refused}")
    status, body = slow_answer(slow)
    expect(re.search(r"SIGTERM, [1-9]\d* requests? in flight", stopping),
           f"the slow request was not in flight at SIGTERM: {stopping!r}")
    expect(status == 200, f"the slow request in flight got {status}")
    expect(body == command_png(SLOW_CHECKSUM, 0, ["-r", "1000", "-i", str(intensity)]),
           "the slow picture is not the command's")
    expect(server.process.wait(30) == 0, "the server did not exit 0 after SIGTERM")
    expect(any("stopped" in line for line in server.lines), "no 'stopped' line")


def test_abandon():
    # With no time to finish, the draw in flight stops and is answered 503.
    server = Server("--threads", "1", "--max-steps", "0", "--stop-seconds", "0")
    slow = start_slow_request(server, slow_intensity(server))
    started = time.monotonic()
    server.process.send_signal(signal.SIGTERM)
    status, body = slow_answer(slow)
    expect(status == 503 and b"stopping" in body, f"an abandoned draw got {status} {body[:80]!r}")
    expect(server.process.wait(30) == 0, "the server did not exit 0")
    print(f"stop: the abandoned draw ended {time.monotonic() - started:.2f} s after SIGTERM")


def test_idle():
    # 500 connections that send nothing or half a request do not keep a new
    # client from its picture; the timeout closes them.
    server = Server("--timeout", "2")
    idle = []
    try:
        for i in range(500):
            # Five from each of 100 addresses: within the bound of one.
            connection = socket.create_connection(("127.0.0.1", server.port),
                                                  source_address=(f"127.0.0.{2 + i % 100}", 0))
            if i % 2:
                connection.sendall(b"GET /v1/abc.png HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            idle.append(connection)
        status, _, body = curl(server.base + "/v1/9e107d9d.png?resolution=64")
        expect(status == 200, f"with 500 idle connections: status {status} {body[:100]!r}")
        expect(body == command_png("9e107d9d", 0, ["-l", "8", "-r", "64"]), "other bytes")
        closed = 0
        for connection in (idle[0], idle[1]):
            try:
                closed += connection.recv(1) == b""
            except ConnectionResetError:
                pass
        expect(closed == 2, f"{2 - closed} idle connections outlived the timeout")
    finally:
        for connection in idle:
            connection.close()
        expect(server.stop() == 0, "the server did not stop with status 0")


def raw_answer(port, data, source="127.0.0.1"):
    """What the server sends back for `data`, read until it closes."""
    answer = b""
    with socket.create_connection(("127.0.0.1", port), source_address=(source, 0)) as connection:
        connection.sendall(data)
        try:
            while chunk := connection.recv(65536):
                answer += chunk
        except ConnectionResetError:
            pass
    return answer


LIBRARY_REFUSALS = [
    # what, request, status; the first two within the URI bound, split into
    # a parameter for every two bytes
    ("500 parameters", b"GET /v1/abcd.png?" + b"&".join([b"a"] * 500) + b" HTTP/1.1\r\n"
     b"Host: x\r\nConnection: close\r\n\r\n", 400),
    ("2000 parameters", b"GET /v1/abcd.png?" + b"&".join([b"a"] * 2000) + b" HTTP/1.1\r\n"
     b"Host: x\r\n\r\n", 414),
    ("a URI of 400 kB", b"GET /v1/abcd.png?" + b"x" * 400000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
     414),
    ("a header of 400 kB", b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"y" * 400000 + b"\r\n\r\n",
     431),
    ("HTTP/2.0", b"GET / HTTP/2.0\r\nHost: x\r\n\r\n", 505),
    ("a header without a colon", b"GET / HTTP/1.1\r\nHost: x\r\nno colon\r\n\r\n", 400),
]


def test_library_refusals(server):
    # Each answered with its status, logged with it and counted; none left
    # in flight.
    before = {status: server.metric(f'tessadox_requests_total{{status="{status}"}}')
              for _, _, status in LIBRARY_REFUSALS}
    for what, request, status in LIBRARY_REFUSALS:
        answer = raw_answer(server.port, request)
        expect(answer.startswith(f"HTTP/1.1 {status} ".encode()),
               f"{what}: answered {answer[:40]!r}, wanted {status}")
        head, _, body = answer.partition(b"\r\n\r\n")
        expect(body.count(b"\n") <= 1, f"{what}: a body of more than one line")
    for status in set(before):
        wanted = sum(1 for _, _, s in LIBRARY_REFUSALS if s == status)
        lines = server.logged(f'" {status} ', wanted)
        expect(len(lines) >= wanted, f"{len(lines)} log lines with {status}, wanted {wanted}")
        counted = server.metric(f'tessadox_requests_total{{status="{status}"}}') - before[status]
        expect(counted == wanted, f"{counted} counted as {status}, wanted {wanted}")
    expect(server.metric("tessadox_requests_in_flight") == 1,
           "a refused request stayed in flight")  # the one asking


def test_messages_escaped(server):
    # libmicrohttpd's messages: stamped and named; no client's byte moves a
    # terminal's cursor or starts a line of its own.
    raw_answer(server.port, b"GET /%1B[31mRED%0AFORGED-LINE HTTP/1.1\r\nHost: x\r\n"
               b"Connection: close\r\n\r\n")
    raw_answer(server.port, b"GET /\x1b[31mRED HTTP/2.0\r\nHost: x\r\n\r\n")
    server.logged('" 505 ', 2)
    lines = server.logged("libmicrohttpd: ")
    expect(lines and all(re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ libmicrohttpd: ", line)
                         for line in lines), f"libmicrohttpd's lines unstamped: {lines[:2]}")
    expect(not any("\x1b" in line or line.startswith("FORGED") for line in server.lines),
           "a client's bytes reached the log raw")


def test_sighup(server):
    server.process.send_signal(signal.SIGHUP)
    expect(server.logged("SIGHUP"), "no line for SIGHUP")
    status, _, _ = get(server.base + "/healthz")
    expect(status == 200 and server.process.poll() is None, "SIGHUP ended the server")


def test_listen_forms():
    for listen, address in (("localhost:0", "127.0.0.1"), (":0", "0.0.0.0")):
        server = Server(listen=listen)
        expect(f"listening on {address}:" in server.first_line, f"{listen}: {server.first_line}")
        expect(server.first_line.count("drawing thread") == 1, server.first_line)
        server.stop()
    one = Server("--threads", "1")
    expect("1 drawing thread and" in one.first_line, f"no singular: {one.first_line!r}")
    one.stop()


def test_trusted_proxy():
    server = Server("--trusted-proxy", "127.0.0.1")
    try:
        for source in ("127.0.0.1", "127.0.0.2"):
            raw_answer(server.port, b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                       b"X-Forwarded-For: 198.51.100.9, 203.0.113.7\r\n\r\n", source)
        server.logged('"GET /healthz ', 2)
        expect(len(server.logged(' 203.0.113.7 "GET /healthz ')) == 1 and
               len(server.logged(' 127.0.0.2 "GET /healthz ')) == 1,
               "X-Forwarded-For was not taken from the trusted proxy alone")
    finally:
        server.stop()


def slow_heads(port, addresses, each):
    """Connections that send the start of a head and no more, `each` from
    every address; those refused at once are left out."""
    held = []
    for address in addresses:
        for _ in range(each):
            connection = socket.create_connection(("127.0.0.1", port),
                                                  source_address=(address, 0))
            connection.sendall(b"GET /v1/abc.png HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            held.append(connection)
    return held


def ended(connection):
    """What the server sent on `connection` before closing it."""
    answer = b""
    try:
        while chunk := connection.recv(4096):
            answer += chunk
    except ConnectionResetError:
        pass
    connection.close()
    return answer


def test_slow_clients():
    # 300 connections from 100 addresses sending heads that never end,
    # with room for 200: a new client still gets its picture, the slowest
    # heads are cut for it, and every slow one ends with a 408 at its
    # deadline, not the idle timeout's.
    server = Server("--header-seconds", "2", "--timeout", "600", "--max-connections", "200",
                    "--max-per-address", "3")
    held = []
    try:
        addresses = [f"127.0.0.{i}" for i in range(2, 102)]
        held = slow_heads(server.port, addresses, 3)
        # A fourth from one address is closed at once (the last address's:
        # the first ones' were cut to make room).
        extra = slow_heads(server.port, addresses[-1:], 1)[0]
        expect(ended(extra) == b"", "a connection over the bound of its address was answered")
        status, _, body = curl(server.base + "/v1/9e107d9d.png?resolution=64",
                               "--interface", "127.0.0.200")
        expect(status == 200 and body == command_png("9e107d9d", 0, ["-l", "8", "-r", "64"]),
               f"a new client beside 300 slow heads: status {status}")
        answers = [ended(connection) for connection in held]
        timed_out = sum(answer.startswith(b"HTTP/1.1 408 ") for answer in answers)
        expect(timed_out == len(held), f"{timed_out} of {len(held)} slow heads were answered 408")
        expect(server.metric("tessadox_heads_cut_total") >= len(held), "heads cut not counted")
        expect(server.metric("tessadox_connections_refused_total") >= 1, "refusal not counted")
    finally:
        for connection in held:
            connection.close()
        expect(server.stop() == 0, "the server did not stop with status 0")


def test_strangers():
    server = Server()
    try:
        test_library_refusals(server)
        test_messages_escaped(server)
        test_sighup(server)
    finally:
        expect(server.stop() == 0, "the server did not stop with status 0")
    test_listen_forms()
    test_trusted_proxy()
    test_slow_clients()


def asked_and_closed(server, url):
    """A request sent on a socket that is then closed, its answer unread."""
    connection = socket.create_connection(("127.0.0.1", server.port))
    connection.sendall(f"GET {url} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
    return connection


def test_fair():
    # One drawing thread for any picture, busy with a slow one: small
    # pictures still come at once; requests whose clients left are not
    # drawn; twenty asking for one picture make one draw.
    server = Server("--threads", "1", "--queue", "8", "--max-steps", "0", "--max-per-address",
                    "64")
    try:
        intensity = slow_intensity(server)
        draws = server.metric("tessadox_draw_seconds_count")
        slow = start_slow_request(server, intensity)

        left = [asked_and_closed(server, f"/v1/{i:08x}dead.png?resolution=600") for i in range(3)]
        expect(server.wait_for_metric("tessadox_draws_queued", 4), "the abandoned never queued")
        for connection in left:
            connection.close()

        shared_url = f"{server.base}/v1/5ba7ed5ba7ed.png?resolution=500"
        sharing = [subprocess.Popen(["curl", "-sS", "-o", "-", shared_url],
                                    stdout=subprocess.PIPE) for _ in range(20)]
        expect(server.wait_for_metric("tessadox_draws_shared_total", 19),
               "twenty asking for one picture did not share one draw")

        status, _, body = get(server.base + "/v1/0badf00d.png?resolution=32")
        expect(status == 200 and slow.poll() is None,
               f"a small picture waited behind large ones: {status}, slow done: {slow.poll()}")

        status, _ = slow_answer(slow)
        expect(status == 200, f"the slow draw: {status}")
        pictures = {process.communicate()[0] for process in sharing}
        expect(len(pictures) == 1 and pictures.pop()[:4] == b"\x89PNG", "the shared answers")
        expect(len(server.logged('" 499 ', 3)) == 3, "the abandoned requests were not logged 499")
        # The slow one, the small one, the shared one: no abandoned one.
        expect(server.wait_for_metric("tessadox_draws_queued", 0), "draws left queued")
        drawn = server.metric("tessadox_draw_seconds_count") - draws
        expect(drawn == 3, f"{drawn} draws, wanted 3: an abandoned request was drawn")

        # A draw running when its client leaves stops: logged 499, not drawn.
        gone = asked_and_closed(server, f"/v1/{SLOW_CHECKSUM}.png?resolution=1000"
                                        f"&intensity={intensity + 1}")
        expect(server.wait_for_metric("tessadox_draws_queued", 1), "the draw did not start")
        gone.close()
        expect(len(server.logged('" 499 ', 4)) == 4, "the stopped draw was not logged 499")
        expect(server.wait_for_metric("tessadox_draws_queued", 0), "the draw went on")
        expect(server.metric("tessadox_draw_seconds_count") - draws == 3,
               "the draw whose client left was finished")
    finally:
        expect(server.stop() == 0, "the server did not stop with status 0")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


SHIPPED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "server", "nginx",
                       "tessadox-server.conf")
DEBIAN_NGINX = "/etc/nginx/nginx.conf"


def nginx_configuration(folder, site):
    """Debian's own nginx.conf with its conf.d holding `site` alone, its pid
    file and logs in `folder`: what the README's steps make, beside the
    system's own nginx and without its default site."""
    with open(DEBIAN_NGINX) as text:
        main = text.read()
    os.makedirs(os.path.join(folder, "conf.d"), exist_ok=True)
    with open(os.path.join(folder, "conf.d", "tessadox.conf"), "w") as text:
        text.write(site)
    main = main.replace("/etc/nginx/conf.d/", f"{folder}/conf.d/")
    main = re.sub(r"^\s*include /etc/nginx/sites-enabled/\*;\n", "", main, flags=re.M)
    main = re.sub(r"^pid [^;]*;", f"pid {folder}/nginx.pid;", main, flags=re.M)
    main = main.replace("/var/log/nginx/", f"{folder}/")
    path = os.path.join(folder, "nginx.conf")
    with open(path, "w") as text:
        text.write(main)
    return path


def start_nginx(folder, ports):
    """nginx as the README's steps start it with the shipped configuration:
    `nginx -t` on it exactly, then run with its ports turned to free ones."""
    with open(SHIPPED) as text:
        shipped = text.read()
    check = subprocess.run(["nginx", "-t", "-c", nginx_configuration(folder, shipped)],
                           capture_output=True, text=True)
    expect(check.returncode == 0, f"nginx -t on the shipped configuration: {check.stderr}")
    site, servers = re.subn(r"server 127\.0\.0\.1:\d+ ", lambda _: "server 127.0.0.1:%d " %
                            ports.pop(0), shipped)
    expect(servers == 2, "the shipped configuration has not two upstream servers")
    port = free_port()
    site, listens = re.subn(r"listen \d+;", f"listen 127.0.0.1:{port};", site)
    expect(listens == 1, "the shipped configuration has no `listen PORT;`")
    # Started as a daemon: nginx's first process ends once it listens.
    started = subprocess.run(["nginx", "-c", nginx_configuration(folder, site)],
                             capture_output=True, text=True)
    if started.returncode != 0:
        raise SystemExit("nginx did not start: " + started.stderr)
    return f"http://127.0.0.1:{port}"


def stop_nginx(folder):
    with open(os.path.join(folder, "nginx.pid")) as text:
        os.kill(int(text.read()), signal.SIGQUIT)


def flood(front, source, stop, statuses):
    """Large misses from `source`, one after the other on one kept-alive
    connection, until `stop`."""
    host, port = front[len("http://"):].split(":")
    connection = None
    i = 0
    while not stop.is_set():
        i += 1
        try:
            connection = connection or http.client.HTTPConnection(host, int(port),
                                                                  source_address=(source, 0))
            connection.request("GET", f"/v1/{i:06x}{source.split('.')[-1]:0>3}f100d.png"
                                      "?resolution=1000")
            answer = connection.getresponse()
            answer.read()
            statuses.append(answer.status)
        except ConnectionRefusedError:
            statuses.append(0)
            connection = None
        except (OSError, http.client.HTTPException):
            # nginx ends a kept-alive connection now and then: a new one.
            connection.close()
            connection = None
    if connection:
        connection.close()


def test_nginx():
    if os.geteuid() != 0:
        print("server nginx: skipped, nginx runs as root here as Debian's does")
        return
    first = Server("--trusted-proxy", "127.0.0.1", "--queue", "4")
    second = Server("--trusted-proxy", "127.0.0.1", "--queue", "4")
    folder = tempfile.mkdtemp()
    front = start_nginx(folder, [first.port, second.port])
    try:
        # The cache: a picture asked twice reaches a server once; the
        # client's address reaches the server's log.
        # nginx's cache outlives the test: a picture of its own each run.
        path = f"/v1/{os.urandom(16).hex()}.png?resolution=64"
        status, headers, body = get(front + path, "--interface", "127.0.0.3")
        expect(status == 200 and headers.get("x-cache-status") == "MISS", f"first: {status}")
        again, again_headers, again_body = get(front + path)
        expect(again == 200 and again_headers.get("x-cache-status") == "HIT", "second: no HIT")
        expect(again_body == body and again_headers.get("etag") == headers.get("etag"),
               "the cached answer differs")
        # SIGHUP's line is written at once, and the lines before it with it.
        for server in (first, second):
            server.process.send_signal(signal.SIGHUP)
            server.logged("SIGHUP")
        asked = first.lines + second.lines
        expect(sum(f'"GET {path} ' in line for line in asked) == 1,
               "a server was asked again for a picture nginx holds")
        expect(any(f' 127.0.0.3 "GET {path} ' in line for line in asked),
               "the client's address did not reach the server's log")
        status, headers, _ = get(front + "/healthz")
        expect(status == 200 and "x-cache-status" not in headers, "/healthz went through a cache")

        # A flood of large misses from 32 addresses, two connections each:
        # /healthz and small pictures keep answering, and nginx never says
        # 502 (a busy server's 503 takes it out of no rotation).
        stop, statuses = threading.Event(), []
        flooders = [threading.Thread(target=flood, args=(front, f"127.0.1.{i // 2 + 1}", stop,
                                                         statuses)) for i in range(64)]
        for thread in flooders:
            thread.start()
        probes = []
        for i in range(30):
            for url in ("/healthz", f"/v1/{i:04x}5a11.png?resolution=32"):
                status, _, _ = curl(front + url, "--interface", "127.0.0.4")
                probes.append(status)
        large = len(statuses)
        stop.set()
        for thread in flooders:
            thread.join()
        expect(probes == [200] * len(probes),
               f"under the flood: {sum(s == 200 for s in probes)} of {len(probes)} probes 200, "
               f"others {sorted(set(probes) - {200})}")
        expect(502 not in statuses and 0 not in statuses,
               f"the flood saw {statuses.count(502)} 502s, {statuses.count(0)} failures")
        print(f"nginx: flood {len(statuses)} large misses ({large} during the probes): "
              f"{statuses.count(200)} drawn, {statuses.count(503)} 503, {statuses.count(429)} 429")
    finally:
        stop_nginx(folder)
        expect(first.stop() == 0 and second.stop() == 0, "a server did not stop with status 0")
        subprocess.run(["rm", "-rf", folder])


{"http": test_http, "stop": test_stop, "abandon": test_abandon, "idle": test_idle,
 "strangers": test_strangers, "fair": test_fair, "nginx": test_nginx}[group]()
print(f"server {group}: {len(failures)} failures")
sys.exit(1 if failures else 0)
