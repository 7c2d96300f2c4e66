// Guards "Design together" where its two apps meet: the desktop app and the browser app in one
// room each seeing the other's edits and selected jewel, the browser joining by the room's link
// (?room=CODE, then dropped from the address bar); a connection cut for five seconds (as a
// tunnel or a locked phone does) coming back with every edit confirmed before the cut and every
// edit made during it, on both sides, and the two designs equal afterwards.
"use strict";
const {test, before, after} = require("node:test");
const assert = require("node:assert/strict");
const {spawn} = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const readline = require("node:readline");
const {Server, AppPage, root} = require("./harness");
const {Relay} = require("./relay");

const appBin = process.env.LUMITROVE_BIN || path.join(root, "build/lumitrove");
// To the editor, with the jewels' palette open.
const start = "wait 0.5\ntap onStart\nwait 0.5\ncall obj_selectPanel.onNextBtn\nwait 0.2\n";
// One jewel from the palette: the first jewel's button adds it and selects it.
const addJewel = "tap jewel_100000\nwait 0.3\n";

// The desktop app, headless, playing `script` against `serverUrl`; its JSON lines as they come.
class DesktopApp {
  constructor(serverUrl, script) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "lumi-room-"));
    fs.writeFileSync(path.join(this.dir, "prefs.json"), "\ufeff{\"strKeyTtrEnd\":2}");
    fs.writeFileSync(path.join(this.dir, "script.txt"), script);
    this.lines = [];
    this.waiters = [];
    this.err = "";
    this.proc = spawn(appBin, ["--headless", "--data-dir", this.dir, "--script", path.join(this.dir, "script.txt"),
                               "--server", serverUrl + "tiara/"], {cwd: this.dir, stdio: ["ignore", "pipe", "pipe"]});
    this.proc.stderr.on("data", (d) => { this.err += d; });
    readline.createInterface({input: this.proc.stdout}).on("line", (line) => {
      if (!line.startsWith("{")) return;
      this.lines.push(JSON.parse(line));
      this.waiters = this.waiters.filter((w) => !w());
    });
    this.exited = new Promise((resolve) => this.proc.on("exit", (code) => {
      this.code = code;
      this.waiters.forEach((w) => w());
      resolve(code);
    }));
  }
  // The first line that `match` accepts, waiting for it while the app runs.
  line(match, what) {
    return new Promise((resolve, reject) => {
      const look = () => {
        const found = this.lines.find(match);
        if (found) { resolve(found); return true; }
        if (this.code !== undefined) { reject(new Error("the desktop app ended without " + what + ":\n" + this.err)); return true; }
        return false;
      };
      if (!look()) this.waiters.push(look);
    });
  }
  async finish() {
    const code = await this.exited;
    assert.equal(code, 0, "the desktop app's script failed:\n" + this.err);
  }
  close() {
    if (this.code === undefined) this.proc.kill("SIGKILL");
    fs.rmSync(this.dir, {recursive: true, force: true});
  }
}

let server;
before(async () => {
  server = new Server();
  await server.start();
});
after(async () => { await server.close(); });

test("the desktop app and the browser app in one room see each other's edits and selection", async () => {
  const desktop = new DesktopApp(server.url, start +
    "room-create\nroom-wait-in 10\nprint room\nroom-wait-members 1 30\n" + addJewel +
    "room-settle 10\nroom-wait-jewels 2 30\nroom-settle 10 1\nprint room\nprint room-design\n");
  let app;
  try {
    const made = await desktop.line((l) => l.code && l.state === "in", "a room");
    assert.match(made.code, /^[0-9A-HJKMNP-TV-Z]{6}$/);
    app = await AppPage.open(server.url + "?room=" + made.code, {tutorialDone: true});
    const [joined] = await app.run(start + "room-wait-in 10\nprint room");
    assert.equal(joined.code, made.code);
    assert.equal(joined.state, "in");
    assert.ok(!(await app.page.evaluate(() => location.search)).includes("room="), "the link is dropped once followed");
    // The desktop's jewel, and its selection, while the desktop waits for the browser's jewel.
    const [room] = await app.run("room-wait-jewels 1 20\nroom-settle 10 0.5\nprint room");
    const [design] = await app.run(addJewel + "room-settle 10 1\nprint room-design");
    await desktop.finish();
    const desktopRoom = desktop.lines.filter((l) => l.code).pop();
    const desktopDesign = desktop.lines.find((l) => l.jewels);
    assert.equal(design.jewels.length, 2);
    assert.deepEqual(design, desktopDesign, "both apps hold the same design");
    // Each sees the other's selected jewel: the one that person added.
    const mine = (me) => design.jewels.find((j) => (j.id >> 20) === me).id;
    assert.deepEqual(room.members.map((m) => m.selected), [mine(desktopRoom.me)]);
    assert.deepEqual(desktopRoom.members.map((m) => m.selected), [mine(room.me)]);
    app.assertNoErrors();
  } finally {
    desktop.close();
    if (app) await app.close();
  }
});

test("a browser cut off for five seconds comes back with every edit, its own and the others'", async () => {
  const relay = new Relay(server.port);
  await relay.start();
  let app;
  const desktopScript = (code) => start + `room-join ${code}\nroom-wait-in 10\n` + addJewel + "room-settle 10\n" +
    "print room\nroom-wait-jewels 3 30\n" + addJewel + addJewel + "room-settle 10\nroom-wait-jewels 8 40\n" +
    "room-settle 20 1\nprint room-design\n";
  let desktop;
  try {
    app = await AppPage.open(relay.url, {tutorialDone: true, allow: [/WebSocket/]});
    const [made] = await app.run(start + "room-create\nroom-wait-in 10\nprint room");
    desktop = new DesktopApp(server.url, desktopScript(made.code));
    await app.run("room-wait-members 1 30\nroom-wait-jewels 1 20\n" + addJewel + addJewel + "room-settle 10");
    const [confirmed] = await app.run("print room");
    assert.equal(confirmed.pending, 0);
    relay.cut(5000);
    // Away: three more jewels of its own while the desktop adds two.
    await app.run(addJewel + addJewel + addJewel + "wait 0.5");
    const [away] = await app.run("print room");
    assert.notEqual(away.state, "in", "the cut was noticed");
    const [back] = await app.run("room-wait-in 30\nroom-wait-jewels 8 30\nroom-settle 20 1\nprint room");
    assert.equal(back.pending, 0);
    assert.ok(relay.accepted >= 2, "the app connected again");
    const [design] = await app.run("print room-design");
    const desktopDesign = await desktop.line((l) => l.jewels, "its design");
    await desktop.finish();
    assert.equal(design.jewels.length, 8, "2 + 3 of the browser's and 1 + 2 of the desktop's");
    assert.deepEqual(design, desktopDesign);
    app.assertNoErrors();
  } finally {
    if (desktop) desktop.close();
    if (app) await app.close();
    await relay.close();
  }
});
