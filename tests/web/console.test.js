// Guards the moderation console as an operator meets it in headless Chromium, against: a sign-in
// form that a browser cannot complete (a cookie the browser drops, a form token lost on the way);
// a hide that leaves the design in the web gallery or the app's listing; a restore that does not
// bring it back; an action missing from the audit log; a console page that needs JavaScript.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");
const {Server, chromium} = require("./harness");

const SETTINGS = JSON.parse(fs.readFileSync(path.join(__dirname, "../../config/settings.json"), "utf8"));
const PASSWORD = "a moderator's long password";

const server = new Server({web: false});
let browser = null;
let profile = null;

async function post(script, fields) {
  const res = await fetch(server.url + "tiara/" + script, {method: "POST", body: new URLSearchParams(fields)});
  return res.json();
}
function signed(uuid) {
  const t = String(Math.floor(Date.now() / 1000));
  return {uuid, chkKey: crypto.createHash("md5").update(t + uuid + SETTINGS.checkKey).digest("hex"), sendtime: t};
}
async function device() {
  return (await post("app_init.php", {uuid: "", osInfo: "test", sendtime: "0", OS: "20"})).uuid;
}
// The design numbers of the app's newest listing, as a device sees them.
async function appListing(uuid) {
  const r = await post("app_getDataListTiara.php", {...signed(uuid), PAGEITEMCNT: "6", pageCnt: "1", selectMode: "1"});
  return Array.from({length: r.getCnt}, (_, i) => String(r["infoNo" + i]));
}
// The app's listing as a device sees it within `ms` (the server shows others' changes to a
// device's cached pages within half a second): true once `holds(ids)` is.
async function appListingSoon(uuid, holds, ms = 1500) {
  const until = Date.now() + ms;
  for (;;) {
    if (holds(await appListing(uuid))) return true;
    if (Date.now() > until) return false;
    await new Promise((r) => setTimeout(r, 100));
  }
}
async function webGallery() {
  const html = await (await fetch(server.url + "gallery")).text();
  return [...html.matchAll(/<a class="card" href="\/d\/(\d+)">/g)].map((m) => m[1]);
}

test.before(async () => {
  server.admin("seed", "--designs", "3", "--jewels", "6", "--seed", "3");
  server.admin("user", "add", "ada", {input: PASSWORD + "\n"});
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

test("an operator signs in, hides a reported design, restores it and reads the audit log", async () => {
  const viewer = await device();
  const [infoNo] = await appListing(viewer);
  assert.ok(infoNo, "the seeded gallery lists a design");
  // Hidden as reports would hide it, then restored: the queue keeps it until it is dealt with.
  server.admin("hide", infoNo);
  server.admin("restore", infoNo);

  const page = await browser.newPage();
  await page.setJavaScriptEnabled(false);
  const problems = [];
  // The server here has no browser app, so no favicon: that 404 is not the console's.
  page.on("response", (r) => { if (r.status() >= 400 && !r.url().endsWith("/favicon.ico")) problems.push(r.status() + ": " + r.url()); });
  await page.goto(server.url + "admin", {waitUntil: "load"});
  await page.type("input[name=name]", "ada");
  await page.type("input[name=password]", PASSWORD);
  await Promise.all([page.waitForNavigation(), page.click("button[type=submit]")]);
  assert.match(await page.content(), /Audit log/, "signed in");

  await page.goto(server.url + "admin/design/" + infoNo, {waitUntil: "load"});
  assert.match(await page.content(), new RegExp("Design #" + infoNo));
  const act = async (action, reason) => {
    const form = `form[action="/admin/design/${infoNo}/${action}"]`;
    await page.type(form + " input[name=reason]", reason);
    await Promise.all([page.waitForNavigation(), page.click(form + " button")]);
  };
  await act("hide", "copies another user's design");
  assert.ok(!(await webGallery()).includes(infoNo), "hidden, yet on /gallery");
  assert.ok(await appListingSoon(viewer, (ids) => !ids.includes(infoNo)), "hidden, yet in the app's listing");
  await act("restore", "the original's author agreed");
  assert.ok((await webGallery()).includes(infoNo), "restored, yet not on /gallery");
  assert.ok(await appListingSoon(viewer, (ids) => ids.includes(infoNo)), "restored, yet not in the app's listing");

  await page.goto(server.url + "admin/audit", {waitUntil: "load"});
  const rows = await page.$$eval("tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent.trim())));
  const mine = rows.filter((r) => r[1] === "ada").map((r) => [r[2], r[3], r[5]]);
  assert.deepEqual(mine.slice(0, 2), [
    ["design restore", "#" + infoNo, "the original's author agreed"],
    ["design hide", "#" + infoNo, "copies another user's design"],
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});
