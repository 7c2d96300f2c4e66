// Guards the gallery's web pages (/gallery, /d/<id>) in headless Chromium against: a drawing
// that does not load (a broken or refused image, a blocked request), a console error or a
// policy violation; a page that needs JavaScript to show its designs or to follow its sort,
// page and design links; a link that keyboard focus never reaches or that shows no focus ring;
// "Open in Lumitrove" missing or not leading to /?d=<id>. The server runs without the browser
// app (--web), as the pages must work either way. With LUMI_SCREENSHOTS=DIR set, the pages are
// also captured there at a phone's and a desktop's width.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");
const {Server, chromium} = require("./harness");

const server = new Server({web: false});
let browser = null;
let profile = null;

test.before(async () => {
  server.admin("seed", "--designs", "30", "--jewels", "12", "--seed", "7");  // two pages
  await server.start();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "lumi-chromium-"));
  browser = await puppeteer.launch({executablePath: chromium, headless: true, userDataDir: profile,
                                    args: ["--no-sandbox", "--no-first-run"]});
});
test.after(async () => {
  if (browser) await browser.close();
  if (profile) fs.rmSync(profile, {recursive: true, force: true});
  await server.close();
});

// A page that records every console error, uncaught exception, failed request and reply
// of 400 or more.
async function open(url, {width = 390, height = 844, mobile = true, javaScript = true} = {}) {
  const page = await browser.newPage();
  const problems = [];
  const images = [];
  page.on("console", (m) => { if (m.type() === "error" || m.type() === "warning") problems.push(m.type() + ": " + m.text()); });
  page.on("pageerror", (e) => problems.push("uncaught: " + e.message));
  page.on("requestfailed", (r) => problems.push("failed: " + r.url() + " " + (r.failure() || {}).errorText));
  page.on("response", (r) => {
    if (r.status() >= 400) problems.push(r.status() + ": " + r.url());
    if (r.request().resourceType() === "image") images.push({url: r.url(), status: r.status(), type: r.headers()["content-type"]});
  });
  await page.setJavaScriptEnabled(javaScript);
  await page.setViewport({width, height, deviceScaleFactor: mobile ? 3 : 1, isMobile: mobile, hasTouch: mobile});
  await page.goto(url, {waitUntil: "networkidle0"});
  return {page, problems, images};
}

// Brings every image into view and waits until it has been decoded; returns the ones that
// did not load.
async function broken(page) {
  return page.evaluate(async () => {
    const bad = [];
    for (const img of document.querySelectorAll("img")) {
      img.scrollIntoView();
      try { await img.decode(); } catch (e) { bad.push(img.getAttribute("src")); continue; }
      if (!img.complete || img.naturalWidth === 0) bad.push(img.getAttribute("src"));
    }
    window.scrollTo(0, 0);
    return bad;
  });
}

// Tabs through the page; returns the links that focus never reached, and those that showed no
// focus ring when it did.
async function tabThrough(page) {
  const links = await page.$$eval("a[href]", (as) => as.map((a) => a.getAttribute("href") + " " + a.textContent.trim()));
  const reached = new Set();
  const unringed = new Set();
  for (let i = 0; i < links.length + 3; ++i) {
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => {
      const a = document.activeElement;
      if (!a || a.tagName !== "A") return null;
      const style = getComputedStyle(a);
      return {key: a.getAttribute("href") + " " + a.textContent.trim(), ring: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2};
    });
    if (!focused) continue;
    reached.add(focused.key);
    if (!focused.ring) unringed.add(focused.key);
  }
  return {missed: links.filter((l) => !reached.has(l)), unringed: [...unringed]};
}

async function firstDesign() {
  const {page} = await open(server.url + "gallery");
  const href = await page.$eval("a.card", (a) => a.getAttribute("href"));
  await page.close();
  return href;
}

const views = [
  {name: "phone", width: 390, height: 844, mobile: true},
  {name: "desktop", width: 1366, height: 900, mobile: false},
];

test("the gallery and a design page load every drawing without a console error", async () => {
  const design = await firstDesign();
  for (const view of views) {
    for (const [name, url] of [["gallery", "gallery"], ["design", design.slice(1)]]) {
      const {page, problems} = await open(server.url + url, view);
      assert.deepEqual(await broken(page), [], `${view.name} ${name}: images that did not load`);
      if (name === "gallery") {
        assert.equal(await page.$$eval("ul.grid > li", (li) => li.length), 24);
        assert.equal(await page.$$eval("img[alt='']", (i) => i.length), 0, "every drawing has alt text");
      } else {
        const open = await page.$eval("a.cta", (a) => [a.getAttribute("href"), a.textContent]);
        assert.deepEqual(open, ["/?d=" + design.split("/")[2], "Open in Lumitrove"]);
      }
      if (process.env.LUMI_SCREENSHOTS) {
        fs.mkdirSync(process.env.LUMI_SCREENSHOTS, {recursive: true});
        await page.screenshot({path: path.join(process.env.LUMI_SCREENSHOTS, `web-${name}-${view.name}.png`)});
      }
      assert.deepEqual(problems, [], `${view.name} ${name}`);
      await page.close();
    }
  }
});

test("with JavaScript off, the designs show and the sort, page and design links work", async () => {
  const {page, problems, images} = await open(server.url + "gallery", {javaScript: false, width: 1366, height: 900, mobile: false});
  // The first row loads at once; every drawing asked for arrives as a picture.
  assert.ok(images.length >= 4, "drawings loaded: " + images.length);
  for (const img of images) {
    assert.equal(img.status, 200, img.url);
    assert.match(img.type || "", /^image\//, img.url);
  }
  const follow = async (selector, expected) => {
    await Promise.all([page.waitForNavigation({waitUntil: "networkidle0"}), page.click(selector)]);
    assert.match(page.url(), expected);
  };
  await follow("nav.sorts a[href='/gallery?sort=popular']", /\/gallery\?sort=popular$/);
  await follow("nav.pager a[rel=next]", /\/gallery\?sort=popular&page=2$/);
  assert.equal(await page.$$eval("ul.grid > li", (li) => li.length), 6);
  await follow("a.card", /\/d\/\d+$/);
  assert.ok(await page.$("a.cta[href^='/?d=']"), "Open in Lumitrove is there");
  await follow("a.back", /\/gallery$/);
  assert.deepEqual(problems, []);
  await page.close();
});

test("keyboard focus reaches every link, with a visible ring", async () => {
  const design = await firstDesign();
  for (const url of ["gallery?sort=trending", design.slice(1)]) {
    const {page, problems} = await open(server.url + url, {width: 1366, height: 900, mobile: false});
    const {missed, unringed} = await tabThrough(page);
    assert.deepEqual(missed, [], url + ": links focus never reached");
    assert.deepEqual(unringed, [], url + ": links without a focus ring");
    // Enter on a focused link follows it, as a click would.
    await page.focus("a.brand");
    await Promise.all([page.waitForNavigation({waitUntil: "networkidle0"}), page.keyboard.press("Enter")]);
    assert.match(page.url(), /\/gallery$/);
    assert.deepEqual(problems, [], url);
    await page.close();
  }
});
