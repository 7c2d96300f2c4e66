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

// Designs posted through the app's own upload script, one device each: jewels set along the
// band and a centre stone, as a user would place them (canvas units, y up, the frame's centre
// at 0, 0), so the pages and their screenshots show designs people make. The last is the
// newest: the design page shown is its.
const SETTINGS = JSON.parse(fs.readFileSync(path.join(__dirname, "../../config/settings.json"), "utf8"));
const hex = (h) => [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16) / 255);
const SHOWCASE = [
  {base: 10005, type: 3, colors: ["C8CCD8", "6A7BD8", "F2E6A0"], band: [100025, 0.38, "FFFFFF"], centre: [100037, 1.0, "FFE38A"], tips: [100035, 0.6, "BFD4FF"]},
  {base: 10001, type: 2, colors: ["E7A1C0", "FFF4F8", "000000"], band: [100012, 0.5, "FF7FB0"], centre: [100070, 1.0, "E0245E"], tips: [100024, 0.55, "FF9EC4"]},
  {base: 10011, type: 2, colors: ["7FB069", "F7D6E0", "000000"], band: [100043, 0.45, "8FB8FF"], centre: [100044, 1.05, "E85A7A"], tips: [100048, 0.6, "6DBF6A"]},
  {base: 10012, type: 1, colors: ["2C3E70", "000000", "000000"], band: [100026, 0.42, "F0F0FF"], centre: [100058, 1.0, "F6D66B"], tips: [100033, 0.5, "F6D66B"]},
  {base: 10004, type: 2, colors: ["C9A23A", "6E9E4F", "000000"], band: [100050, 0.5, "7DAF5A"], centre: [100076, 0.9, "56C4B0"], tips: [100049, 0.55, "9CCB7A"]},
  {base: 10006, type: 2, colors: ["3B8FC4", "DDF3FF", "000000"], band: [100025, 0.4, "FFFFFF"], centre: [100074, 1.0, "FFD1DC"], tips: [100030, 0.55, "6FD3F0"]},
  {base: 10014, type: 1, colors: ["E9B7D3", "000000", "000000"], band: [100032, 0.4, "FFE3F1"], centre: [100039, 1.05, "F48FB1"], tips: [100047, 0.55, "F8BBD0"]},
  {base: 10002, type: 3, colors: ["D8B04C", "EEF0F8", "C9508A"], band: [100000, 0.42, "F4F1FF"], centre: [100081, 0.95, "C9508A"], tips: [100002, 0.55, "2F5FD0"]},
];
function showcaseFields(d) {
  const f = {baseID: d.base, basecolorType: d.type};
  const channels = d.colors.flatMap(hex);
  ["1_r", "1_g", "1_b", "2_r", "2_g", "2_b", "3_r", "3_g", "3_b"].forEach((n, i) => { f["baseColor" + n] = Math.trunc(channels[i] * 100000); });
  const jewels = [];
  // Seven stones along the band (its middle runs about y = -244 - 166 (x / 560)^2), a stone on
  // each side tip, turned outwards, and the centrepiece above the band.
  for (let k = -3; k <= 3; ++k) {
    const x = k * 150;
    jewels.push([d.band[0], d.band[1], 0, x, -244 - 166 * (x / 560) ** 2 + 4, d.band[2]]);
  }
  jewels.push([d.tips[0], d.tips[1], 20, -330, -40, d.tips[2]], [d.tips[0], d.tips[1], -20, 330, -40, d.tips[2]]);
  jewels.push([d.centre[0], d.centre[1], 0, 0, -40, d.centre[2]]);
  f.jitemCnt = jewels.length;
  jewels.forEach(([item, scale, turn, x, y, color], j) => {
    const [r, g, b] = hex(color);
    const values = {itemID: item, itemColortype: 1, scale: Math.trunc(scale * 100000), rotate: Math.trunc(turn * 100000),
                    posX: Math.trunc(x * 100000), posY: Math.trunc(y * 100000), itemColor1_r: Math.trunc(r * 100000),
                    itemColor1_g: Math.trunc(g * 100000), itemColor1_b: Math.trunc(b * 100000),
                    itemColor2_r: 0, itemColor2_g: 0, itemColor2_b: 0};
    for (const [name, v] of Object.entries(values)) f["jw" + name + j] = v;
  });
  return f;
}
async function post(script, fields) {
  const res = await fetch(server.url + "tiara/" + script, {method: "POST", body: new URLSearchParams(fields)});
  return res.json();
}
function signed(uuid) {
  const t = String(Math.floor(Date.now() / 1000));
  return {uuid, chkKey: require("node:crypto").createHash("md5").update(t + uuid + SETTINGS.checkKey).digest("hex"), sendtime: t};
}
// Each device posts one design, then likes and downloads some of the others'.
async function postShowcase() {
  const devices = [];
  for (const d of SHOWCASE) {
    const {uuid} = await post("app_init.php", {uuid: "", osInfo: "test", sendtime: "0", OS: "20"});
    const reply = await post("app_updataTiaraData.php", {...signed(uuid), ...showcaseFields(d)});
    assert.equal(reply.errorstatus, 0, JSON.stringify(reply));
    devices.push(uuid);
  }
  const newest = await (await fetch(server.url + "gallery")).text();
  const ids = [...newest.matchAll(/<a class="card" href="\/d\/(\d+)">/g)].slice(0, SHOWCASE.length).map((m) => m[1]);
  // How many of the other devices like and download each design, newest first (a device's
  // like of its own design does not count).
  const likes = [7, 3, 6, 2, 5, 7, 4, 1], downloads = [4, 1, 3, 0, 2, 5, 1, 0];
  for (const [i, uuid] of devices.entries()) {
    for (const [j, infoNo] of ids.entries()) {
      const k = (i - (SHOWCASE.length - 1 - j) + SHOWCASE.length) % SHOWCASE.length;  // 0 is the uploader
      if (k >= 1 && k <= likes[j]) await post("app_updataGoodItemTiara.php", {...signed(uuid), infoNo});
      if (k >= 1 && k <= downloads[j]) await post("app_updataDLItemTiara.php", {...signed(uuid), infoNo});
    }
  }
}

const server = new Server({web: false});
let browser = null;
let profile = null;

test.before(async () => {
  server.admin("seed", "--designs", "30", "--jewels", "12", "--seed", "7");
  await server.start();
  await postShowcase();  // 38 designs: two pages, the showcase first among the newest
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
  await page.setViewport({width, height, deviceScaleFactor: mobile ? 2 : 1, isMobile: mobile, hasTouch: mobile});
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
  assert.equal(await page.$$eval("ul.grid > li", (li) => li.length), 14);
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
