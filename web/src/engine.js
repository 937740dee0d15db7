// The WebAssembly engine, inside one worker: loaded once, on the first
// request, and a draw through the library's own functions that copies the
// checksum into the module's memory and the pixels and PNG bytes out, then
// frees everything it allocated, whatever happens.
import createTessadoxModule from "../dist/tessadox_module.js";
import { TessadoxError } from "./errors.js";

let loading;

export function loadEngine() {
  loading ??= createTessadoxModule();
  return loading;
}

const text = (engine, address) => (address === 0 ? null : engine.UTF8ToString(address));
const int64 = (engine, address) => new BigInt64Array(engine.HEAPU8.buffer, address, 1)[0];

// An option whose values have names has few of them; those are looked up.
const namedValuesAtMost = 64n;

// The library's table of options as the package reads it: number, name,
// default, range and the names of the values, where they have names. The
// build writes it into dist/option_table.js for the caller's thread, and
// every worker checks that its module still answers the same.
export function describeOptions(engine) {
  const cells = engine._malloc(24);
  if (cells === 0) throw outOfMemory();
  try {
    const options = [];
    // The library numbers them 1 to its count, without a gap.
    const count = engine._tessadox_option_count();
    for (let number = 1; number <= count; ++number) {
      const name = text(engine, engine._tessadox_option_name(number));
      engine._tessadox_option_range(number, cells, cells + 8, cells + 16);
      const [defaultValue, lowest, highest] = [0, 8, 16].map((at) => int64(engine, cells + at));
      let values = null;
      if (highest - lowest < namedValuesAtMost) {
        for (let value = lowest; value <= highest; ++value) {
          const valueName = text(engine, engine._tessadox_option_value_name(number, value));
          if (valueName !== null) (values ??= {})[valueName] = value;
        }
      }
      options.push({ number, name, defaultValue, lowest, highest, values });
    }
    return options;
  } finally {
    engine._free(cells);
  }
}

// The most bytes of a checksum that any draw reads: those of a draw that
// reads as many as the checksum has, the library's 0 for the length.
export function checksumBytesAtMost(engine, checksumLength) {
  const options = engine._tessadox_options_new();
  if (options === 0) throw outOfMemory();
  try {
    engine._tessadox_options_set(options, checksumLength, 0n);
    return engine._tessadox_checksum_bytes(options);
  } finally {
    engine._tessadox_options_free(options);
  }
}

export function engineVersion(engine) {
  return text(engine, engine._tessadox_version());
}

// Memory that the module's allocator could not give: the library was not
// asked, so there is no code of its own to tell.
function outOfMemory() {
  return new Error("tessadox: the WebAssembly module has no more memory");
}

function refusal(engine, code, option) {
  const sentence = text(engine, engine._tessadox_error_text(code));
  return new TessadoxError(code, option === undefined ? `tessadox: ${sentence}`
    : `tessadox: ${option.name} ${option.value}: ${sentence}${option.range ?? ""}`, option?.name);
}

const clamped = 1; // TESSADOX_CLAMPED
const checksumLengthOption = 4; // TESSADOX_CHECKSUM_LENGTH: option numbers are fixed forever

// The library's TESSADOX_CHECKSUM_ cases, by their fixed numbers, as the
// package names them.
const adviceKinds = ["fits", "empty", "other-length", "escaped", "tagged", "short",
  "not-hexadecimal", "cut"];
const passInstead = "; pass the checksum as hexadecimal text, such as the hex digest of " +
  "crypto.subtle.digest's bytes, or as that text's bytes";
const refusedAdvice = new Map([
  ["empty", `tessadox: the checksum is empty${passInstead}`],
  ["escaped", "tessadox: the checksum starts with a backslash, as a checksum tool's line for " +
    `an escaped file name${passInstead}`],
  ["tagged", `tessadox: the checksum is a tagged line, NAME (FILE) = CHECKSUM${passInstead}`],
  ["not-hexadecimal", "tessadox: the checksum does not start with hexadecimal digits (raw " +
    `digest bytes, a word?)${passInstead}`],
]);

// What the library says of the checksum's `length` bytes at `address`, as
// `options` read them: { kind, digits, fittingLength }. `cells` holds two
// words for the answers.
function checksumAdvice(engine, address, length, complete, options, cells) {
  engine._tessadox_options_get(options, checksumLengthOption, cells);
  const checksumLength = Number(int64(engine, cells));
  const code = engine._tessadox_checksum_advice(address, length, complete ? 1 : 0,
    checksumLength, cells, cells + 4);
  if (code < 0) throw refusal(engine, code);
  return { kind: adviceKinds[code] ?? "fits", digits: engine.HEAPU32[cells >> 2],
    fittingLength: engine.HEAPU32[(cells >> 2) + 1] };
}

// ", from 1 to 1000": the range of a refused option, as the library gives it.
function rangeOf(engine, number) {
  const cells = engine._malloc(16);
  if (cells === 0) return "";
  try {
    if (engine._tessadox_option_range(number, 0, cells, cells + 8) < 0) return "";
    return `, from ${int64(engine, cells)} to ${int64(engine, cells + 8)}`;
  } finally {
    engine._free(cells);
  }
}

// Draws `bytes` (a Uint8Array) with `settings`, a list of [option number,
// BigInt value] set in that order on the library's defaults. `names` gives
// each number's name for messages; `stopRequested` is asked between
// stretches of the draw whether to give up. Returns the picture's size, its
// pixels as the PNG holds them, the PNG bytes, and every option as the draw
// resolved it, as [number, BigInt] pairs; the numbers of the options that
// the library replaced, as the command replaces them; and the library's
// advice on the checksum, whose cases that hold no checksum are refused.
export function drawInEngine(engine, { bytes, complete = true, settings }, names,
  stopRequested = () => false) {
  const allocated = [];
  const allocate = (count) => {
    const address = engine._malloc(count);
    if (address === 0) throw outOfMemory();
    allocated.push(address);
    return address;
  };
  let options = 0;
  let picture = 0;
  let png = 0;
  try {
    options = engine._tessadox_options_new();
    if (options === 0) throw outOfMemory();
    const replaced = new Set();
    for (const [number, value] of settings) {
      const code = engine._tessadox_options_set(options, number, value);
      if (code < 0) {
        throw refusal(engine, code, { name: names.get(number), value, range: rangeOf(engine, number) });
      }
      if (code === clamped) replaced.add(number);
      else replaced.delete(number);
    }
    // Three words for the answers, a pointer, a size and a 64-bit value:
    // the pointer cleared before each call, so that a call that fails early
    // leaves nothing to free.
    const answers = allocate(16);
    const word = answers >> 2;
    const whole = allocate(Math.max(1, bytes.length));
    engine.HEAPU8.set(bytes, whole);
    const advice = checksumAdvice(engine, whole, bytes.length, complete, options, answers);
    if (refusedAdvice.has(advice.kind)) {
      throw Object.assign(new TypeError(refusedAdvice.get(advice.kind)), { advice });
    }

    const reads = engine._tessadox_checksum_bytes(options);
    if (reads < 0) throw refusal(engine, reads);
    const length = Math.min(bytes.length, reads);
    const input = whole;

    engine.HEAPU32[word] = 0;
    engine.stopRequested = stopRequested;
    let code;
    try {
      code = engine._tessadox_web_draw(input, length, options, answers);
    } finally {
      engine.stopRequested = undefined;
    }
    picture = engine.HEAPU32[word];
    if (code < 0) throw refusal(engine, code);
    const size = engine._tessadox_picture_size(picture);
    const start = engine._tessadox_picture_pixels(picture);
    const pixels = engine.HEAPU8.slice(start, start + size * size * 3);

    const resolved = [];
    for (const number of names.keys()) {
      const got = engine._tessadox_picture_option(picture, number, answers + 8);
      if (got < 0) throw refusal(engine, got);
      resolved.push([number, int64(engine, answers + 8)]);
    }

    engine.HEAPU32[word] = 0;
    code = engine._tessadox_encode_png(picture, answers, answers + 4);
    png = engine.HEAPU32[word];
    if (code < 0) throw refusal(engine, code);
    const pngBytes = engine.HEAPU8.slice(png, png + engine.HEAPU32[word + 1]);
    return { size, pixels, png: pngBytes, resolved, replaced: [...replaced], advice };
  } finally {
    if (png !== 0) engine._tessadox_png_free(png);
    if (picture !== 0) engine._tessadox_picture_free(picture);
    if (options !== 0) engine._tessadox_options_free(options);
    for (const address of allocated) engine._free(address);
  }
}
