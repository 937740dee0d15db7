// tessadox-server's home page in Debian's headless Chromium at a phone's
// width (390 x 844): nothing wider than the screen (a table may scroll in
// its own box), and the form draws the visitor's checksum through a plain
// GET. Playwright comes from web/node_modules (npm ci in web/).
//   usage: node tests/server_page_test.mjs SERVER
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { once } from "node:events";
import { createInterface } from "node:readline";
import assert from "node:assert/strict";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const server = spawn(process.argv[2], ["--listen", "127.0.0.1:0"], {
  stdio: ["ignore", "ignore", "pipe"],
});
const lines = createInterface({ input: server.stderr });
const [first] = await once(lines, "line");
const port = /listening on 127\.0\.0\.1:(\d+)/.exec(first)?.[1];
assert.ok(port, `the server did not start: ${first}`);
lines.on("line", () => {}); // keeps its log flowing

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    console.log(`FAIL: ${what}`);
  }
}
try {
  const page = await browser.newPage({ viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForLoadState("load");
  const layout = await page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const wider = [...document.body.querySelectorAll("*")]
      .filter((element) => !element.closest(".scroll") || element.classList.contains("scroll"))
      .filter((element) => element.getBoundingClientRect().right > width + 0.5)
      .map((element) => `${element.tagName}.${element.className}`);
    const boxes = [...document.querySelectorAll(".scroll")].map((box) => ({
      right: box.getBoundingClientRect().right,
      scrolls: getComputedStyle(box).overflowX === "auto" || box.scrollWidth <= box.clientWidth,
    }));
    const settings = document.querySelector(".settings")?.parentElement;
    return { width, innerWidth, pageWidth: document.documentElement.scrollWidth, wider, boxes,
      tables: document.querySelectorAll("table").length,
      settingsFit: settings ? settings.scrollWidth <= settings.clientWidth : false,
      settingsWidths: settings ? [settings.scrollWidth, settings.clientWidth] : [] };
  });
  check(layout.innerWidth === 390, `the page is laid out ${layout.innerWidth} px wide, not 390`);
  check(layout.pageWidth <= layout.width, `the page is ${layout.pageWidth} px wide at 390`);
  check(layout.wider.length === 0, `wider than the screen: ${layout.wider.join(", ")}`);
  check(layout.tables === 2 && layout.boxes.length === 2, "the tables are not each in a box");
  for (const box of layout.boxes) {
    check(box.right <= layout.width + 0.5 && box.scrolls, `a table's box ${JSON.stringify(box)}`);
  }
  // The settings, with their defaults, fit the screen without scrolling.
  check(layout.settingsFit,
    `the table of settings is wider than the screen: ${layout.settingsWidths.join(" > ")}`);
  const ranges = await page.locator("tr", { hasText: "background" }).first().innerText();
  check(/0 \(black\) to 255 \(white\)/.test(ranges), `background's range: ${ranges}`);

  // The form: a plain GET to /draw, which sends the browser on to the
  // picture's own URL.
  await page.fill("input[name=checksum]", "d41d8cd98f00b204e9800998ecf8427e  -");
  await page.fill("input[name=resolution]", "64");
  const [picture] = await Promise.all([
    page.waitForResponse((response) => response.url().includes("/v1/")),
    page.click("button"),
  ]);
  check(picture.status() === 200 && picture.headers()["content-type"] === "image/png",
    `the form's picture: ${picture.status()} ${picture.url()}`);
  check(new URL(picture.url()).pathname === "/v1/d41d8cd98f00b204e9800998ecf8427e.png",
    `the form led to ${picture.url()}`);
} finally {
  await browser.close();
  server.kill("SIGTERM");
  await once(server, "exit");
}
console.log(`server page: ${failures} failures`);
process.exit(failures ? 1 : 0);
