// A refusal of the library: its code, and its sentence after "tessadox: ",
// with the option it concerns first where there is one.
export class TessadoxError extends Error {
  constructor(code, message, option) {
    super(message);
    this.name = "TessadoxError";
    this.code = code;
    if (option !== undefined) this.option = option;
  }
}

// What a worker sends for an error, and the error made from it again on the
// caller's side: an Error's class does not cross postMessage.
export function errorMessage(error) {
  if (error instanceof TessadoxError) {
    return { kind: "TessadoxError", code: error.code, message: error.message, option: error.option };
  }
  const kind = ["RangeError", "TypeError"].includes(error?.name) ? error.name : "Error";
  return { kind, message: String(error?.message ?? error), advice: error?.advice };
}

// A refused checksum's error carries the library's advice on it, so that a
// page can say in its own words what was wrong.
export function errorFrom({ kind, code, message, option, advice }) {
  if (kind === "TessadoxError") return new TessadoxError(code, message, option);
  const made = new ({ RangeError, TypeError }[kind] ?? Error)(message);
  if (advice !== undefined) made.advice = advice;
  return made;
}
