// Guards the browser app on phones and tablets against: controls under a finger's 44 CSS
// pixels on a 390 x 844 phone at its real pixel ratio; a turn of the phone (the page resized
// under the running app) leaving the portrait column, instead of the canvas beside the panels,
// or the old layout squeezed into the new shape; and, with LUMI_SCREENSHOTS=DIR set, captures
// the editor at the four screen shapes there (docs/screenshots/ keeps them).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {Server, AppPage} = require("./harness");

const server = new Server();
test.before(() => server.start());
test.after(() => server.close());

// A design with a selected jewel: the jewel buttons show under the canvas.
const EDIT = "wait 0.2\ntap onStart\nwait 0.5\ntap base_10002\ncall obj_selectPanel.onNextBtn\n" +
  "tap jewel_100003\ntap jewel_100000\nwait 0.3";

function inside(a, b) {
  return a.x - a.w / 2 >= b.x - b.w / 2 - 1 && a.x + a.w / 2 <= b.x + b.w / 2 + 1;
}

test("on a phone every control of the editor is a finger wide, and a turn lays the editor out beside the canvas", async () => {
  const app = await AppPage.open(server.url, {width: 390, height: 844, scale: 3, tutorialDone: true});
  try {
    await app.run(EDIT);
    for (const name of ["topBar/onReset", "topBar/onShare2", "onUndoBtn", "m_moveBtnPanel/onDelBtn", "m_previewBtn",
                        "m_colorBtn1", "jewel_100000"]) {
      const w = await app.where(name);
      assert.ok(w.w >= 44 && w.h >= 44, `${name}: ${w.w} x ${w.h} CSS px`);
    }
    // The phone turns: the page gets the other shape, the running app follows it.
    await app.page.setViewport({width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    await app.page.waitForFunction(() => window.innerWidth === 844);
    await app.run("wait 0.3");
    const design = await app.where("m_obj_tiaraPanel"), panel = await app.where("m_obj_selectPanel");
    assert.ok(design.x + design.w / 2 <= panel.x - panel.w / 2 + 1, "the canvas stands left of the panels");
    assert.ok(inside(panel, {x: 422, w: 844}), "the panels are on the page");
    const [win] = await app.run("print window");
    assert.ok(win.outputW > win.outputH, JSON.stringify(win));
    app.assertNoErrors();
  } finally {
    await app.close();
  }
});

test("the editor at a phone's and a tablet's size in both orientations", {skip: !process.env.LUMI_SCREENSHOTS}, async () => {
  const dir = process.env.LUMI_SCREENSHOTS;
  fs.mkdirSync(dir, {recursive: true});
  for (const [width, height, scale] of [[390, 844, 2], [844, 390, 2], [820, 1180, 2], [1180, 820, 2]]) {
    const app = await AppPage.open(server.url, {width, height, scale, tutorialDone: true});
    try {
      await app.run(EDIT);
      await app.page.screenshot({path: path.join(dir, `web-editor-${width}x${height}.png`)});
      app.assertNoErrors();
    } finally {
      await app.close();
    }
  }
});
