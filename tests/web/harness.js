// Shared by the browser tests: a real lumitrove-server serving the built app (--web) on a
// SQLite database of its own, headless Chromium through puppeteer-core, and the app's hooks
// (the ready signal, the script player, the store-to-IndexedDB event).
"use strict";
const {spawn, execFileSync} = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "../..");
const site = process.env.LUMI_WEB_SITE || path.join(root, "build-web/site");
const serverBin = process.env.LUMI_SERVER_BIN || path.join(root, "build/server/lumitrove-server");
const chromium = process.env.LUMI_CHROMIUM || "/usr/bin/chromium";

// A server on a port of its own; stop() and start() again keep the same port and database.
// With {web: false} it serves the gallery alone, without the browser app at "/"; {site: DIR}
// serves the app from another folder than the build's.
class Server {
  constructor({web = true, site: dir = site} = {}) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "lumi-web-"));
    this.db = "sqlite:" + path.join(this.dir, "gallery.db");
    this.port = 0;
    this.web = web;
    this.site = dir;
  }
  async start() {
    const listen = "127.0.0.1:" + this.port;
    const args = ["--settings", path.join(root, "config/settings.json"), "--db", this.db, "--listen", listen];
    if (this.web) args.push("--web", this.site);
    this.proc = spawn(serverBin, args, {stdio: ["ignore", "ignore", "pipe"]});
    let log = "";
    this.port = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("lumitrove-server did not start:\n" + log)), 15000);
      this.proc.stderr.on("data", (d) => {
        log += d;
        const m = /serving on port (\d+)/.exec(log);
        if (m) { clearTimeout(timer); resolve(Number(m[1])); }
      });
      this.proc.on("exit", (code) => { clearTimeout(timer); reject(new Error("lumitrove-server exited " + code + ":\n" + log)); });
    });
    this.proc.removeAllListeners("exit");
    this.url = "http://127.0.0.1:" + this.port + "/";
  }
  async stop() {
    if (!this.proc) return;
    const p = this.proc;
    this.proc = null;
    await new Promise((resolve) => { p.on("exit", resolve); p.kill("SIGTERM"); });
  }
  // `lumitrove-server admin ARGS...` on this server's database; returns what it printed. A last
  // argument {input} is written to its standard input.
  admin(...args) {
    const input = typeof args[args.length - 1] === "object" ? args.pop().input : undefined;
    return execFileSync(serverBin, ["--settings", path.join(root, "config/settings.json"), "--db", this.db,
                                    "admin", ...args], {encoding: "utf8", input});
  }
  // `lumitrove-server admin counts` on this server's database: what is really stored.
  counts() {
    const out = this.admin("counts");
    const counts = {};
    for (const m of out.matchAll(/(\w+)\W+(\d+)/g)) counts[m[1]] = Number(m[2]);
    return counts;
  }
  async close() {
    await this.stop();
    fs.rmSync(this.dir, {recursive: true, force: true});
  }
}

// A phone-sized page in a fresh browser profile. Any console error, uncaught exception or
// failed script line fails the test (`allow` lists expected errors by pattern).
class AppPage {
  static async open(url, {width = 390, height = 844, scale = 3, allow = [], tutorialDone = false} = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lumi-chromium-"));
    const browser = await puppeteer.launch({
      executablePath: chromium, headless: true, userDataDir: profile,
      args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
             "--disable-background-timer-throttling", "--disable-renderer-backgrounding"],
    });
    const page = await browser.newPage();
    await page.setViewport({width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true});
    const app = new AppPage(browser, page, profile, allow);
    if (tutorialDone) await app.skipTutorial();
    if (url) await app.load(url);  // without one, the caller navigates
    return app;
  }
  constructor(browser, page, profile, allow) {
    Object.assign(this, {browser, page, profile, allow, errors: [], lines: [], waiters: []});
    page.on("console", (m) => this.console(m.type(), m.text()));
    page.on("pageerror", (e) => this.errors.push("uncaught: " + e.message));
  }
  console(type, text) {
    if (type === "error" && !this.allow.some((re) => re.test(text))) this.errors.push(text);
    if (type === "error" && text.startsWith("script: line")) this.waiters.splice(0).forEach((w) => w.reject(new Error(text)));
    else if (text === "script: done") this.waiters.splice(0).forEach((w) => w.resolve());
    else if (type === "log" && text.startsWith("{")) this.lines.push(JSON.parse(text));
  }
  async load(url) {
    await this.page.goto(url, {waitUntil: "load"});
    await this.ready();
  }
  async reload() {
    await this.page.reload({waitUntil: "load"});
    await this.ready();
  }
  async ready() {
    await this.page.waitForFunction("window.lumitroveReady === true", {timeout: 30000});
  }
  // Plays script lines in the page and returns the JSON lines they printed.
  async run(script, timeoutMs = 30000) {
    const from = this.lines.length;
    const done = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("script did not finish: " + script)), timeoutMs);
      this.waiters.push({resolve: () => { clearTimeout(timer); resolve(); }, reject: (e) => { clearTimeout(timer); reject(e); }});
    });
    await this.page.evaluate((text) => window.Module.lumitrove.run(text), script);
    await done;
    return this.lines.slice(from);
  }
  // Where an object is on the page (CSS pixels), from the app's own layout.
  async where(name) {
    const [w] = await this.run("print where " + name);
    if (!w.visible) throw new Error(name + " is hidden");
    return w;
  }
  // A finger's tap on the object's centre, as the touch screen reports it.
  async touch(name) {
    const w = await this.where(name);
    await this.page.touchscreen.tap(w.x, w.y);
    await this.run("wait 0.15");
  }
  // Resolves once the service worker is active and answers for this page.
  async workerInCharge() {
    await this.page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.ready;
      return !!reg.active && !!navigator.serviceWorker.controller;
    }, {timeout: 20000, polling: 200});
  }
  // Resolves after the data directory has been copied into IndexedDB (once the next copy ends).
  async stored() {
    await this.page.evaluate(() => new Promise((resolve) => window.addEventListener("lumitrove-stored", resolve, {once: true})));
  }
  // Before the app starts (this load and the next ones): a data directory without
  // preferences gets the tutorial recorded as done, as the desktop tests' installs have it.
  async skipTutorial() {
    await this.page.evaluateOnNewDocument(() => {
      window.lumitroveBeforeStart = (FS, dir) => {
        if (!FS.analyzePath(dir + "/prefs.json").exists) FS.writeFile(dir + "/prefs.json", "\ufeff{\"strKeyTtrEnd\":2}");
      };
    });
  }
  assertNoErrors() {
    if (this.errors.length) throw new Error("console errors:\n" + this.errors.join("\n"));
  }
  async close() {
    await this.browser.close();
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

module.exports = {Server, AppPage, root, site, chromium};
