// npm's prepack: a tarball of the package needs the module that
// scripts/build-wasm makes, the option table written from it, and the
// licence it copies beside them. Without them npm would pack the sources
// alone, a package that fails on its first import: refuse instead.
import { existsSync, readFileSync } from "node:fs";

const needed = ["dist/tessadox_module.js", "dist/option_table.js", "LICENSE"];
const missing = needed.filter((name) => !existsSync(new URL(`../${name}`, import.meta.url)));
if (missing.length > 0) {
  console.error(`tessadox: not packing without ${missing.join(", ")}: ` +
    "run scripts/build-wasm (from the repository's root) first");
  process.exit(1);
}
const table = readFileSync(new URL("../dist/option_table.js", import.meta.url), "utf8");
const { version } = JSON.parse(readFileSync(new URL("../package.json", import.meta.url), "utf8"));
const built = table.match(/^export const version = "([\d.]+)";$/m)?.[1];
if (built === undefined || !version.startsWith(`${built}.`)) {
  console.error(`tessadox: dist/ holds the engine ${built ?? "of no version"}, ` +
    `not ${version}: run scripts/build-wasm again`);
  process.exit(1);
}
