// Guards the returning visitor, whose service worker is installed, against: the site's other
// addresses (/gallery, /d/N, the health and readiness routes) answered with the cached app
// instead of the network; those pages showing nothing offline instead of the offline notice;
// the app no longer starting or editing offline from the worker, also at its query forms
// (?d=N, ?room=CODE); a room's requests (/room/new, /room/CODE/ws) answered by the worker
// instead of the server; and an older worker, which answered every page of the site with the app, staying in
// charge once the site has the new one.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {Server, AppPage, site} = require("./harness");

// Offline, the app's registration request and the notice's own status are logged as failures.
const OFFLINE = [/ERR_CONNECTION_REFUSED|ERR_FAILED|Failed to load resource|Failed to fetch/];

// What the page at the current address shows.
async function shown(page) {
  return page.evaluate(() => {
    if (window.LUMI_FILES) return "app";
    if (document.getElementById("offline")) return "offline";
    if (document.querySelector("ul.grid a.card")) return "gallery";
    if (document.querySelector("a.cta[href^='/?d=']")) return "design";
    return "text " + document.body.innerText.trim().slice(0, 40);
  });
}

async function visit(app, address) {
  await app.page.goto(app.url + address, {waitUntil: "load"});
  return shown(app.page);
}

async function designs(app) {
  await app.page.goto(app.url + "gallery", {waitUntil: "load"});
  return app.page.$$eval("a.card", (as) => as.map((a) => a.getAttribute("href").slice(1)));
}

test("a returning visitor reaches the gallery pages online, gets the notice for them offline, and edits offline", async () => {
  const server = new Server();
  server.admin("seed", "--designs", "3", "--jewels", "4", "--seed", "5");
  await server.start();
  const app = await AppPage.open(server.url, {tutorialDone: true, allow: OFFLINE});
  try {
    app.url = server.url;
    await app.workerInCharge();
    await app.reload();  // the second load: the worker answers it
    const [design, other] = await designs(app);
    const online = [
      ["gallery", "gallery"], ["gallery?sort=popular", "gallery"], [design, "design"],
      ["healthz", 'text {"alive":true}'], ["readyz", "text {"], ["?d=1", "app"], ["?room=K7QX2M", "app"], ["", "app"],
    ];
    for (const [address, what] of online) assert.ok((await visit(app, address)).startsWith(what), "online /" + address);
    // What the page asks of /room/ is the server's to answer, online and off.
    const rooms = () => app.page.evaluate(() => Promise.all([
      fetch("/room/new", {method: "POST", body: new URLSearchParams({uuid: "x"})}),
      fetch("/room/K7QX2M/ws"),
    ].map((p) => p.then((r) => r.text()).then((t) => t.includes("LUMI_FILES") ? "app" : "server", () => "failed"))));
    assert.deepEqual(await rooms(), ["server", "server"]);

    // Offline, a page the browser's cache still holds (the gallery's pages may be kept for a
    // while) is shown from there; the others get the notice.
    await server.stop();
    assert.deepEqual(await rooms(), ["failed", "failed"]);
    for (const [address, what] of [["gallery?sort=trending", "offline"], ["?room=K7QX2M", "app"], [other, "offline"],
                                   ["metrics", "offline"]])
      assert.equal(await visit(app, address), what, "offline /" + address);
    // The notice leads back to the app, which starts and edits without the server.
    await Promise.all([app.page.waitForNavigation({waitUntil: "load"}), app.page.click("a[href='/']")]);
    await app.ready();
    const [scene, model] = await app.run("wait 0.3\ntap onStart\nwait 0.5\nprint scene\n" +
      "call obj_selectPanel.onNextBtn\ntap jewel_100000\nprint model");
    assert.equal(scene.scene, "S_Main");
    assert.equal(model.jewels.length, 1);
    app.assertNoErrors();
  } finally {
    await app.close();
    await server.close();
  }
});

// The worker the site had before: every navigation of the site answered with the cached app.
const OLD_WORKER = `
const CACHE = "lumitrove-0123456789ab";
self.addEventListener("install", (e) => e.waitUntil(caches.open(CACHE).then((c) => c.addAll(["./", "index.html", "app.js"])).then(() => self.skipWaiting())));
self.addEventListener("activate", (e) => e.waitUntil(self.clients.claim()));
self.addEventListener("fetch", (e) => {
  if (e.request.method !== "GET" || e.request.url.includes("/tiara/")) return;
  if (e.request.mode === "navigate") e.respondWith(caches.match("index.html").then((hit) => hit || fetch(e.request)));
  else e.respondWith(caches.match(e.request, {ignoreSearch: true}).then((hit) => hit || fetch(e.request)));
});`;

test("an older worker that answered every page with the app is replaced on the next visit", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lumi-site-"));
  fs.cpSync(site, dir, {recursive: true});
  const current = fs.readFileSync(path.join(site, "sw.js"));
  fs.rmSync(path.join(dir, "sw.js.gz"));  // else the server sends the gzip copy of the new one
  fs.writeFileSync(path.join(dir, "sw.js"), OLD_WORKER);
  const server = new Server({site: dir});
  server.admin("seed", "--designs", "1", "--jewels", "2", "--seed", "3");
  await server.start();
  const app = await AppPage.open(server.url, {tutorialDone: true});
  try {
    app.url = server.url;
    await app.workerInCharge();
    assert.equal(await visit(app, "gallery"), "app", "the fault the new worker mends");

    fs.writeFileSync(path.join(dir, "sw.js"), current);  // the site is updated
    await app.load(server.url);
    await app.page.waitForFunction(async () => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0].startsWith("lumitrove-app-");
    }, {timeout: 20000, polling: 200});
    assert.equal(await visit(app, "gallery"), "gallery");
    app.assertNoErrors();
  } finally {
    await app.close();
    await server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
