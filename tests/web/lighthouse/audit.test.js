// Guards the pages' accessibility and findability as Lighthouse 12 scores them in Debian's
// Chromium (a phone, as Lighthouse's mobile run has it), against: a text and background pair
// under 4.5:1, a missing description, title, language or link name, a page that forbids
// zooming, a robots.txt that search engines cannot read or that keeps them out, an image
// without its text. The gallery's pages must score 100 for accessibility, the app's page
// (a canvas) 95; all three 95 for SEO. With LUMI_LIGHTHOUSE_PERFORMANCE=1 the performance
// category runs too and its score and largest contentful paint are printed (a measurement,
// never a pass or fail).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {Server, chromium} = require("../harness");

const site = process.env.LUMI_WEB_SITE || path.join(__dirname, "../../../build-web/site");
const withApp = fs.existsSync(path.join(site, "index.html"));
const performance = process.env.LUMI_LIGHTHOUSE_PERFORMANCE === "1";

let server, chrome, lighthouse;
test.before(async () => {
  server = new Server({web: withApp});
  await server.start();
  server.admin("seed", "--designs", "30", "--jewels", "6");
  lighthouse = (await import("lighthouse")).default;
  const launcher = await import("chrome-launcher");
  const flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic"];
  if (process.getuid?.() === 0) flags.push("--no-sandbox");
  chrome = await launcher.launch({chromePath: chromium, chromeFlags: flags,
                                  userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), "lumi-lighthouse-"))});
});
test.after(async () => {
  if (chrome) await chrome.kill();
  if (server) await server.close();
});

async function audit(pathname) {
  const categories = ["accessibility", "seo", ...(performance ? ["performance"] : [])];
  const result = await lighthouse(server.url.replace(/\/$/, "") + pathname,
                                  {port: chrome.port, output: "json", logLevel: "error", onlyCategories: categories});
  const lhr = result.lhr;
  if (lhr.runtimeError) throw new Error(pathname + ": " + lhr.runtimeError.message);
  const score = (c) => Math.round(lhr.categories[c].score * 100);
  // What cost points, to fix without running Lighthouse again by hand.
  const failed = Object.values(lhr.audits).filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode === "binary")
      .map((a) => a.id + ": " + a.title + " " + (a.explanation || a.displayValue || "") + (a.details?.items?.length ? " " + JSON.stringify(a.details.items.slice(0, 3)) : ""));
  const measured = performance ? `, performance ${score("performance")}, largest contentful paint ` +
      `${(lhr.audits["largest-contentful-paint"].numericValue / 1000).toFixed(2)} s` : "";
  console.log(`lighthouse ${pathname}: accessibility ${score("accessibility")}, SEO ${score("seo")}${measured}`);
  return {accessibility: score("accessibility"), seo: score("seo"), failed};
}

test("the gallery's pages score 100 for accessibility and 95 for SEO", async () => {
  for (const pathname of ["/gallery", "/d/7"]) {
    const got = await audit(pathname);
    assert.equal(got.accessibility, 100, `${pathname}: ${got.failed.join("; ")}`);
    assert.ok(got.seo >= 95, `${pathname}: SEO ${got.seo}: ${got.failed.join("; ")}`);
  }
});

test("the app's page scores 95 for accessibility and for SEO", {skip: !withApp && "no browser build (make web)"}, async () => {
  const got = await audit("/");
  assert.ok(got.accessibility >= 95, `accessibility ${got.accessibility}: ${got.failed.join("; ")}`);
  assert.ok(got.seo >= 95, `SEO ${got.seo}: ${got.failed.join("; ")}`);
});
