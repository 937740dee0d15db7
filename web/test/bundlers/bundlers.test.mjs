// The packed package as bundlers' users take it: page/, which imports
// `tessadox` and `tessadox/element` by name, built by Vite, webpack and
// esbuild as their own documentation builds a page, each build served and
// drawing a golden vector in Debian's Chromium, by draw() and by the
// element; and the README's page without a bundler, whose import map finds
// the package where npm installed it. scripts/test-bundlers installs the
// bundlers (the versions of package.json, through package-lock.json) and
// the packed package into node_modules/ first.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { build as esbuild } from "esbuild";
import { build as vite } from "vite";
import webpack from "webpack";

import { launchBrowser } from "../browser.mjs";
import { runCommand } from "../native.mjs";
import { serve } from "../static_server.mjs";
import { vectors } from "../vectors.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const page = join(here, "page");
const out = join(here, "out");
rmSync(out, { recursive: true, force: true });
let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

// The page's HTML beside a bundle that is a script of its own (webpack's
// classic one, esbuild's module).
function withPage(folder, scriptType) {
  const html = readFileSync(join(page, "index.html"), "utf8")
    .replace('<script type="module" src="./main.js">', `<script ${scriptType} src="./main.js">`);
  writeFileSync(join(folder, "index.html"), html);
}

const builds = {
  async vite(folder) {
    await vite({ root: page, configFile: false, logLevel: "warn",
      build: { outDir: folder, emptyOutDir: true } });
  },
  async webpack(folder) {
    const stats = await new Promise((resolve, reject) => {
      webpack({ mode: "production", context: page, entry: "./main.js", output: { path: folder } },
        (error, done) => (error ? reject(error) : resolve(done)));
    });
    assert.ok(!stats.hasErrors(), stats.toString("errors-only"));
    withPage(folder, 'type="text/javascript"');
  },
  async esbuild(folder) {
    await esbuild({ entryPoints: [join(page, "main.js"), "tessadox/worker"], absWorkingDir: here,
      bundle: true, format: "esm", entryNames: "[name]", outdir: folder, logLevel: "warning" });
    withPage(folder, 'type="module"');
  },
};

// The page's golden vector, drawn by draw() and by a <tessadox-picture>
// with the vector's options as attributes: the hashes of both PNGs.
const vector = vectors.find((one) => one.name === "mixed-white") ?? vectors[0];
const hashing = `const sha256 = async (bytes) => [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))]
  .map((byte) => byte.toString(16).padStart(2, "0")).join("");`;

async function drawnIn(address) {
  const tab = await browser.newPage();
  const problems = [];
  tab.on("pageerror", (error) => problems.push(error.message));
  await tab.goto(`${address}/index.html`);
  await tab.waitForFunction(() => typeof globalThis.tessadoxDraw === "function");
  const attributes = Object.fromEntries([["checksum", vector.checksum], ["seed", vector.seed],
    ...Object.entries(vector.options).map(([name, value]) => [name.replaceAll("_", "-"), value])]);
  const seen = await tab.evaluate(async ([{ checksum, packageOptions }, settings, hash]) => {
    const sha256 = new Function(`${hash}; return sha256;`)();
    const picture = await globalThis.tessadoxDraw(checksum, packageOptions);
    const element = document.createElement("tessadox-picture");
    const loaded = new Promise((resolve, reject) => {
      element.addEventListener("load", resolve, { once: true });
      element.addEventListener("error", (event) => reject(event.error), { once: true });
    });
    for (const [name, value] of Object.entries(settings)) element.setAttribute(name, String(value));
    document.body.append(element);
    await loaded;
    return { drawn: await sha256(picture.png), element: await sha256(element.picture.png) };
  }, [{ checksum: vector.checksum, packageOptions: vector.packageOptions }, attributes, hashing]);
  await tab.close();
  return { ...seen, problems };
}

describe("a page built by each bundler draws the golden vector", () => {
  for (const [name, build] of Object.entries(builds)) {
    test(name, async () => {
      const folder = join(out, name);
      mkdirSync(folder, { recursive: true });
      await build(folder);
      const server = await serve(folder);
      try {
        assert.deepEqual(await drawnIn(server.address),
          { drawn: vector.png_sha256, element: vector.png_sha256, problems: [] });
      } finally {
        server.close();
      }
    });
  }
});

test("the README's page without a bundler draws through its import map", async () => {
  const readme = readFileSync(join(here, "node_modules/tessadox/README.md"), "utf8");
  const [, html] = readme.match(/## The element\n\n```html\n([\s\S]*?)```/);
  assert.match(html, /<script type="importmap">/);
  const [, checksum, resolution, seed] = html.match(
    /checksum="(\w+)" resolution="(\d+)"[^>]*?seed="(\d+)"/s);
  // The one other option of the README's element, which the command takes
  // as -a.
  assert.match(html, /color-mode="areas"/);
  writeFileSync(join(here, "readme_page.html"), `<!doctype html>\n${html}`);
  const server = await serve(here);
  const tab = await browser.newPage();
  try {
    const problems = [];
    tab.on("pageerror", (error) => problems.push(error.message));
    await tab.goto(`${server.address}/readme_page.html`);
    const png = await tab.evaluate(async () => {
      const element = document.querySelector("tessadox-picture");
      if (element.picture === undefined || element.picture === null) {
        await new Promise((resolve, reject) => {
          element.addEventListener("load", resolve, { once: true });
          element.addEventListener("error", (event) => reject(event.error), { once: true });
        });
      }
      return [...element.picture.png];
    });
    const native = runCommand(checksum, ["-r", resolution, "-a"], Number(seed));
    assert.equal(native.status, 0, native.stderr);
    assert.ok(Buffer.from(png).equals(Buffer.from(native.png)), "not the command's picture");
    assert.deepEqual(problems, []);
  } finally {
    await tab.close();
    server.close();
    rmSync(join(here, "readme_page.html"));
  }
});
