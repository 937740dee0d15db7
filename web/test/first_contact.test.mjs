// What a new user of the package meets first: what holds no checksum is
// refused with what to pass, the library's advice on what it drew, detached
// buffers, and one signal shared by many draws.
import assert from "node:assert/strict";
import { getEventListeners } from "node:events";
import { describe, test } from "node:test";

import { draw } from "../src/index.js";
import { runCommand } from "./native.mjs";

const sha256 = "2b3a8fd68a6c6bd8b4f7df7c30c9185c3ed1c0b0e1b3c30a1cf6ef1bda3ce6b7";
const small = { resolution: 8, intensity: 1, seed: 1 };
const refusal = (checksum, settings = small) =>
  draw(checksum, settings).then(() => null, (error) => error);

describe("the default checksum length", () => {
  test("is the checksum's own: a SHA-256 checksum draws what `tessadox -l 64` draws", async () => {
    const picture = await draw(sha256, { seed: 1700000000 });
    assert.deepEqual(picture.png, runCommand(sha256, ["-l", "64"], 1700000000).png);
    assert.equal(picture.options.checksumLength, 64);
  });
});

describe("what holds no checksum is refused with what to pass", () => {
  test("a digest's raw bytes, as crypto.subtle.digest gives them", async () => {
    for (const text of ["x", "first contact", "tessadox"]) {
      const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
      for (const form of [digest, new Uint8Array(digest)]) {
        const error = await refusal(form);
        assert.ok(error instanceof TypeError, `${text}: ${error}`);
        assert.match(error.message, /does not start with hexadecimal digits .*pass the checksum as hexadecimal text/);
      }
    }
  });

  const refused = [
    ["an empty string", "", /the checksum is empty/, "empty"],
    ["no bytes", new Uint8Array(0), /the checksum is empty/, "empty"],
    ["a word", "hello world", /does not start with hexadecimal digits/, "not-hexadecimal"],
    ["a blank first", ` ${sha256}`, /does not start with hexadecimal digits/, "not-hexadecimal"],
    ["a tagged line", `SHA256 (notes.txt) = ${sha256}\n`, /is a tagged line, NAME \(FILE\) = CHECKSUM/, "tagged"],
    ["an escaped name's line", `\\${sha256}  a\\nb\n`, /starts with a backslash/, "escaped"],
  ];
  for (const [name, checksum, message, kind] of refused) {
    test(name, async () => {
      const error = await refusal(checksum);
      assert.ok(error instanceof TypeError, `${error}`);
      assert.match(error.message, message);
      assert.equal(error.advice.kind, kind);
    });
  }

  test("a short checksum, another length's and one cut short still draw, with the library's advice", async () => {
    const cases = [
      ["9f3", {}, { kind: "short", digits: 3, fittingLength: 0 }],
      [`${sha256.slice(0, 32)}  -\n`, { checksumLength: 64 }, { kind: "other-length", digits: 32, fittingLength: 32 }],
      [sha256, { checksumLength: 32 }, { kind: "other-length", digits: 64, fittingLength: 64 }],
      [`${sha256.slice(0, 16)}ghij`, { checksumLength: 32 }, { kind: "cut", digits: 16, fittingLength: 0 }],
      [sha256.repeat(3), {}, { kind: "fits", digits: 128, fittingLength: 0 }], // of the bytes copied
    ];
    for (const [checksum, settings, advice] of cases) {
      const picture = await draw(checksum, { ...small, ...settings });
      assert.deepEqual(picture.advice, advice, checksum);
    }
    // A string longer than the bytes copied: its end is not known there, so
    // a length that reads part of it is no mistake.
    const long = await draw(sha256.repeat(3), { ...small, checksumLength: 64 });
    assert.equal(long.advice.kind, "fits");
  });
});

describe("detached buffers", () => {
  test("are refused with the package's own message, as views and as buffers", async () => {
    const bytes = new TextEncoder().encode(sha256);
    const view = new DataView(bytes.buffer);
    structuredClone(bytes.buffer, { transfer: [bytes.buffer] });
    for (const form of [bytes, bytes.buffer, view]) {
      const error = await refusal(form);
      assert.ok(error instanceof TypeError, `${error}`);
      assert.match(error.message, /^tessadox: the checksum's ArrayBuffer is detached/);
    }
  });
});

describe("one signal shared by many draws", () => {
  test("has one listener of the pool, and stops every draw", async () => {
    const warnings = [];
    const onWarning = (warning) => warnings.push(warning.name);
    process.on("warning", onWarning);
    const controller = new AbortController();
    const endless = { resolution: 1000, intensity: 2 ** 31 - 1, seed: 1, signal: controller.signal };
    const draws = Array.from({ length: 24 }, () => draw(sha256, endless).catch((error) => error));
    assert.equal(getEventListeners(controller.signal, "abort").length, 1);
    controller.abort();
    for (const error of await Promise.all(draws)) assert.equal(error.name, "AbortError");
    assert.equal(getEventListeners(controller.signal, "abort").length, 0);
    // A signal that lives on after its draws keeps no listener of theirs.
    const lasting = new AbortController();
    await Promise.all(Array.from({ length: 12 }, (_, seed) =>
      draw(sha256, { ...small, seed, signal: lasting.signal })));
    assert.equal(getEventListeners(lasting.signal, "abort").length, 0);
    // Warnings are emitted on the next tick.
    await new Promise((resolve) => setImmediate(resolve));
    process.off("warning", onWarning);
    assert.deepEqual(warnings.filter((name) => name === "MaxListenersExceededWarning"), []);
  });

  test("a signal-like object without removeEventListener is refused, and the draws queued behind it settle", async () => {
    const draws = [draw(sha256, small),
      draw(sha256, { ...small, signal: { aborted: false, addEventListener() {} } }),
      draw(sha256, small)];
    const [first, refused, last] = await Promise.allSettled(draws);
    assert.equal(first.status, "fulfilled");
    assert.ok(refused.reason instanceof TypeError, `${refused.reason}`);
    assert.equal(last.status, "fulfilled");
  });
});
