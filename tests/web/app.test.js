// Guards against: the browser build not starting or not reaching the data server from the
// page; touches at the real controls' positions not completing the tutorial; a save lost by a
// reload (IndexedDB not written through); the last edit missing from the kept design when the
// page is left right after it (pagehide); the gallery, likes or uploads not reaching the
// server's database from the browser; the album picture not taken from the page's file input;
// share not handing a PNG, the text and the link to the Web Share API, or, without it, not
// downloading the PNG and copying the text and link; the hex colour field not
// bringing up the on-screen keyboard or not taking its text; a design's link (?d=N) not
// offered after start, replacing the design without a yes, not counted as a download, or
// offered again by a reload; "Copy link" not reaching the page's clipboard, not falling back
// to the copy command where navigator.clipboard refuses, or claiming a copy that failed; a
// two- or three-finger tap after the page has idled not undoing or redoing (the idle time
// counted into the tap), or moving, scaling or turning the jewel; and any console error on
// the way.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {Server, AppPage} = require("./harness");

// The design the desktop storage tests place: three jewels, moved, zoomed and turned.
const PLACE_JEWELS = "wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\n" +
  "tap jewel_100000\ndrag jewel_slot0 180 -90\ncall m_obj_tiaraPanel.onzoomBtn\n" +
  "call m_obj_tiaraPanel.onLRoBtn\ntap jewel_100007\ncall m_obj_tiaraPanel.onRightBtn\n" +
  "call m_obj_tiaraPanel.onupBtn\ntap jewel_100012\n";

const server = new Server();
let app = null;
test.before(() => server.start());
test.after(() => server.close());
test.afterEach(async () => {
  if (app) await app.close();
  app = null;
});

test("the tutorial is completed by touches at the real controls", async () => {
  app = await AppPage.open(server.url);
  await app.run("wait 0.3");
  await app.touch("onStart");
  await app.run("wait 0.5");
  // A finger touches where the pointer points: the real controls, under the step controls.
  for (const name of ["base_10001", "m_nextBtn", "jewel_100000", "m_previewBtn", "m_swBack", "m_ttrBtn6"]) {
    await app.touch(name);
  }
  const [scene, prefs, model, tutorial] =
    await app.run("wait 0.3\nprint scene\nprint prefs\nprint model\nprint visible m_obj_ttrPanel");
  assert.equal(scene.scene, "S_Main");
  assert.equal(prefs.strKeyTtrEnd, 2);
  assert.equal(model.baseID, 10000);
  assert.equal(model.jewels.length, 0);
  assert.equal(tutorial.visible, false);
  app.assertNoErrors();
});

test("a design saved in a slot is still there after a reload", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  const stored = app.stored();
  const saved = await app.run(PLACE_JEWELS + "print model\ncall go_Main.onSave\ntap doSave\nprint saves");
  const before = saved.find((l) => l.jewels);
  assert.equal(before.jewels.length, 3);
  assert.equal(saved.find((l) => l.slots).saveCnt, 1);
  await stored;

  await app.reload();
  // The placed jewels may also have been kept by the autosave before the reload (it writes a
  // second after a change); then the editor first asks whether to restore them: not this time.
  const [question] = await app.run("wait 0.2\ntap onStart\nwait 0.5\nprint visible m_restorePanel");
  if (question.visible) await app.run("tap m_restorePanel/onNo");
  const loaded = await app.run("print saves\ncall go_Main.onLoad\n" +
    "tap m_pref_loadItemPanel0/onSelect\ntap m_loadDataKakuninnPanel/selectItem2\nwait 0.2\nprint model");
  assert.equal(loaded[0].saveCnt, 1);
  const after = loaded[1];
  assert.equal(after.baseID, before.baseID);
  assert.deepEqual(after.jewels.map((j) => j.itemID), before.jewels.map((j) => j.itemID));
  app.assertNoErrors();
});

test("a page left right after an edit keeps that edit for the restore question", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  await app.run(PLACE_JEWELS + "call m_obj_tiaraPanel.onDelBtn\nprint model");
  // Left at once, before the second the kept design waits after a change: pagehide writes it.
  const kept = await app.page.evaluate(() => {
    window.dispatchEvent(new Event("pagehide"));
    return JSON.parse(window.Module.FS.readFile("/data/FILENAME_AUTOSAVE", {encoding: "utf8"}).replace(/^\uFEFF/, ""));
  });
  assert.equal(kept.jewels.length, 2, "the deleted jewel is not kept");
  await app.page.evaluate(() => new Promise((resolve) => {
    window.addEventListener("lumitrove-stored", resolve, {once: true});
    window.Module.lumitrove.persist();
  }));
  await app.reload();
  const [question] = await app.run("wait 0.2\ntap onStart\nwait 0.5\nprint visible m_restorePanel");
  assert.equal(question.visible, true);
  const [model] = await app.run("tap m_restorePanel/onYes\nwait 0.2\nprint model");
  assert.equal(model.jewels.length, 2);
  app.assertNoErrors();
});

test("the gallery is listed, liked and uploaded to from the browser, into the server's database", async () => {
  const designsBefore = server.counts().designs;
  app = await AppPage.open(server.url, {tutorialDone: true});
  const posted = await app.run(PLACE_JEWELS + "call go_Main.onNetworkUpload\ntap m_obj_sharePanel/onShare\n" +
    "wait-until visible m_obj_msgPanel 10\nprint text m_obj_msgPanel/m_expText");
  assert.equal(posted[0].text, "share success");
  assert.equal(server.counts().designs, designsBefore + 1);

  // Another device (a browser of its own) likes it: one's own likes do not count.
  await app.close();
  app = await AppPage.open(server.url, {tutorialDone: true});
  const likesBefore = server.counts().likes;
  const viewed = await app.run("wait 0.2\ntap onStart\nwait 0.3\ncall go_Main.onNetwork\nwait 2\nprint gallery\n" +
    "tap m_pref_networkPanel0/onGood\nwait 1.5\nprint text m_pref_networkPanel0/m_goodCnt");
  assert.ok(viewed[0].items.length >= 1, JSON.stringify(viewed[0]));
  assert.equal(viewed[1].text, "1");
  assert.equal(server.counts().likes, likesBefore + 1);
  app.assertNoErrors();
});

test("a design's link opens it in the download confirmation once, and its entry copies that link", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  const posted = await app.run("wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\n" +
    "tap jewel_100000\ntap jewel_100004\ncall go_Main.onNetworkUpload\ntap m_obj_sharePanel/onShare\n" +
    "wait-until visible m_obj_msgPanel 10\ncall go_Main.onNetwork\nwait 2\nprint gallery");
  const infoNo = posted[0].items[0].infoNo;
  assert.equal(posted[0].items[0].jitemCnt, 2);
  await app.close();

  const downloadsBefore = server.counts().downloads;
  app = await AppPage.open(server.url + "?d=" + infoNo, {tutorialDone: true});
  const followed = await app.run("wait 0.2\ntap onStart\nwait-until visible m_dlDataKakuninnPanel 10\nprint model\n" +
    "tap m_obj_networkPanel/selectItem2\nwait 1.5\nprint model\nprint visible m_obj_networkPanel");
  assert.equal(followed[0].jewels.length, 0, "nothing replaced before the yes");
  assert.equal(followed[1].jewels.length, 2, "the linked design after it");
  assert.equal(followed[2].visible, false);
  assert.equal(server.counts().downloads, downloadsBefore + 1);
  assert.equal(await app.page.evaluate(() => location.search), "", "the link is taken out of the address");

  await app.reload();
  // The autosave may have stored the downloaded design before the reload: then it is offered
  // back first (not this time).
  const [question] = await app.run("wait 0.2\ntap onStart\nwait 1\nprint visible m_restorePanel");
  if (question.visible) await app.run("tap m_restorePanel/onNo");
  const [again] = await app.run("wait 2\nprint visible m_dlDataKakuninnPanel");
  assert.equal(again.visible, false, "a reload does not offer it again");

  // The entry's button, through navigator.clipboard.
  await app.browser.defaultBrowserContext().overridePermissions(server.url.replace(/\/$/, ""),
    ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  const copied = await app.run("call go_Main.onNetwork\nwait 2\ntap m_pref_networkPanel0/onCopyLink\nwait 0.5\n" +
    "print clipboard\nprint text m_undoNotice/m_text");
  const link = server.url + "d/" + infoNo;
  assert.equal(copied[0].last, link);
  assert.equal(copied[1].text, "Link copied");
  assert.equal(await app.page.evaluate(() => navigator.clipboard.readText()), link);
  app.assertNoErrors();
});

test("where navigator.clipboard refuses, the link goes through the copy command, and a copy that fails is told", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  await app.run("wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\ntap jewel_100002\n" +
    "call go_Main.onNetworkUpload\ntap m_obj_sharePanel/onShare\nwait-until visible m_obj_msgPanel 10");
  await app.close();
  const cases = [
    {name: "the copy command copies", commandCopies: true, notice: "Link copied", count: 1},
    {name: "nothing copies", commandCopies: false, notice: "Could not copy the link", count: 0},
  ];
  for (const c of cases) {
    app = await AppPage.open(null, {tutorialDone: true});
    await app.page.evaluateOnNewDocument((copies) => {
      window.copyCommands = [];
      if (navigator.clipboard) navigator.clipboard.writeText = () => Promise.reject(new Error("not allowed"));
      document.execCommand = (command) => {
        const field = document.activeElement;
        window.copyCommands.push(command + " " + (field && field.value));
        return copies;
      };
    }, c.commandCopies);
    await app.load(server.url);
    const r = await app.run("wait 0.2\ntap onStart\nwait 0.3\ncall go_Main.onNetwork\nwait 2\nprint gallery\n" +
      "tap m_pref_networkPanel0/onCopyLink\nwait 0.5\nprint clipboard\nprint text m_undoNotice/m_text");
    const link = server.url + "d/" + r[0].items[0].infoNo;
    assert.equal(r[1].count, c.count, c.name);
    assert.equal(r[2].text, c.notice, c.name);
    assert.deepEqual(await app.page.evaluate(() => window.copyCommands), ["copy " + link], c.name);
    app.assertNoErrors();
    await app.close();
    app = null;
  }
});

test("the album picture is set from a file chosen in the page", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  const [before] = await app.run("wait 0.2\ntap onStart\nwait 0.5\nprint visible m_obj_albumImg");
  assert.equal(before.visible, false);
  // A picture to choose: the app's own icon.
  const picture = path.join(os.tmpdir(), "lumi-album-" + process.pid + ".png");
  fs.copyFileSync(path.join(__dirname, "../../web/shell/icons/icon-192.png"), picture);
  const [chooser] = await Promise.all([app.page.waitForFileChooser({timeout: 10000}), app.touch("topBar/OnPressShowPicker")]);
  assert.equal(chooser.isMultiple(), false);
  await chooser.accept([picture]);
  const [after] = await app.run("wait-until visible m_obj_albumImg 5\nprint visible m_obj_albumImg");
  assert.equal(after.visible, true);
  fs.rmSync(picture);
  app.assertNoErrors();
});

test("share hands a PNG, the text and the store link to the Web Share API", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  // Headless Chromium has no share sheet: a stand-in records what it is given.
  await app.page.evaluateOnNewDocument(() => {
    window.sharedData = [];
    navigator.canShare = (d) => !!d;
    navigator.share = async (d) => {
      const f = d.files[0];
      const bytes = new Uint8Array(await f.arrayBuffer());
      window.sharedData.push({name: f.name, type: f.type, size: bytes.length, head: Array.from(bytes.slice(0, 8)),
                              text: d.text, url: d.url});
    };
  });
  await app.reload();
  await app.run("wait 0.2\ntap onStart\nwait 0.5\ncall obj_selectPanel.onNextBtn\ntap jewel_100000");
  await app.touch("topBar/onShare2");
  await app.page.waitForFunction("window.sharedData.length === 1", {timeout: 10000});
  const [shared] = await app.page.evaluate(() => window.sharedData);
  assert.equal(shared.type, "image/png");
  assert.deepEqual(shared.head, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.ok(shared.size > 1000);
  assert.equal(shared.text, "#ルミトローブ #イラスト #Lumitrove");
  assert.match(shared.url, /^https:\/\//);
  app.assertNoErrors();
});

test("without file sharing, share downloads the PNG and copies the text and link", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  await app.page.evaluateOnNewDocument(() => {
    window.fallback = {downloads: [], copied: []};
    navigator.canShare = () => false;
    Object.defineProperty(navigator, "clipboard", {value: {writeText: async (t) => { window.fallback.copied.push(t); }}});
    HTMLAnchorElement.prototype.click = function () {
      const a = this;
      fetch(a.href).then((r) => r.arrayBuffer()).then((b) => {
        window.fallback.downloads.push({name: a.download, head: Array.from(new Uint8Array(b).slice(0, 4)), size: b.byteLength});
      });
    };
  });
  await app.reload();
  await app.run("wait 0.2\ntap onStart\nwait 0.5");
  await app.touch("topBar/onShare2");
  await app.page.waitForFunction("window.fallback.downloads.length === 1", {timeout: 10000});
  const got = await app.page.evaluate(() => window.fallback);
  assert.equal(got.downloads[0].name, "lumitrove.png");
  assert.deepEqual(got.downloads[0].head, [0x89, 0x50, 0x4e, 0x47]);
  assert.equal(got.copied.length, 1);
  assert.match(got.copied[0], /^#ルミトローブ #イラスト #Lumitrove\nhttps:\/\//);
  app.assertNoErrors();
});

test("the hex colour field brings up the keyboard and takes what is typed on it", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  const [before] = await app.run("wait 0.2\ntap onStart\nwait 0.5\nprint model");
  const picker = await app.where("m_obj_selectPanel/m_colorPicker");
  await app.page.touchscreen.tap(picker.x + picker.w / 2 - 8, picker.y);  // the hex field, at its right
  await app.run("wait 0.1");
  assert.equal(await app.page.evaluate(() => document.activeElement.id), "keyboard");
  await app.page.keyboard.type("336699FF");
  await app.page.keyboard.press("Enter");
  const [after] = await app.run("wait 0.1\nprint model");
  assert.notDeepEqual(after.baseColor1, before.baseColor1);
  assert.deepEqual(after.baseColor1.map((c) => Math.round(c * 255)), [0x33, 0x66, 0x99, 0xff]);
  assert.notEqual(await app.page.evaluate(() => document.activeElement.id), "keyboard");
  app.assertNoErrors();
});

test("after a pause, a two-finger tap undoes and a three-finger tap redoes, and neither edits the jewel", async () => {
  app = await AppPage.open(server.url, {tutorialDone: true});
  const [moved] = await app.run("wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\n" +
    "tap jewel_100000\nwait 0.2\ncall m_obj_tiaraPanel.onRightBtn\nwait 0.2\nprint model");
  const jewel = moved.jewels[0];
  const centre = await app.where("m_obj_tiaraPanel");
  const cdp = await app.page.target().createCDPSession();
  const tap = async (fingers) => {
    const points = Array.from({length: fingers}, (_, i) => ({x: centre.x - 60 + 60 * i, y: centre.y, id: fingers - i}));
    await new Promise((r) => setTimeout(r, 3000));  // the page idles and runs no frames
    await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: points});
    await new Promise((r) => setTimeout(r, 80));
    const shifted = points.map((p, i) => ({...p, x: p.x + (i % 2) * 3, y: p.y + (i % 2) * 4}));
    await cdp.send("Input.dispatchTouchEvent", {type: "touchMove", touchPoints: shifted});
    await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
    const [m] = await app.run("wait 0.2\nprint model");
    return m.jewels[0];
  };
  const undone = await tap(2);
  assert.notDeepEqual(undone.pos, jewel.pos, "two fingers undo the move");
  const redone = await tap(3);
  assert.deepEqual(redone, jewel, "three fingers redo it, and nothing else changes");
  app.assertNoErrors();
});
