// First load of the browser app on loopback: bytes over the wire (compressed, as sent) and
// the time from navigation to the app's ready signal (its first frame drawn), in a fresh
// browser profile each time (nothing cached, no service worker yet), at a phone's and a
// tablet's size. Also keeps a screenshot of the title screen and the editor at each size.
// Usage: node bench/web/first-load.js [OUT_DIR]   (after make web; uses build/ for the server)
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const {Server, AppPage} = require("../../tests/web/harness");

const sizes = [{name: "phone-390x844", width: 390, height: 844, scale: 3},
               {name: "phone-412x915", width: 412, height: 915, scale: 2.625},
               {name: "tablet-820x1180", width: 820, height: 1180, scale: 2}];
const runs = Number(process.env.LUMI_BENCH_RUNS || 5);
// Goals: the title screen within 2 s of navigation, at most 4 MB over the wire.
const GOAL_MS = 2000, GOAL_MB = 4;

// A row of bench/rows.py's table, when bench/run.sh collects them.
function row(name, unit, samples, goal) {
  if (!process.env.LUMI_BENCH_ROWS) return;
  fs.appendFileSync(process.env.LUMI_BENCH_ROWS,
                    JSON.stringify({name, unit, better: "lower", goal, ours: samples, baseline: []}) + "\n");
}

(async () => {
  const out = process.argv[2] || path.resolve(__dirname, "../../build-web/bench");
  fs.mkdirSync(out, {recursive: true});
  const server = new Server();
  await server.start();
  try {
    for (const size of sizes) {
      const times = [], bytes = [];
      for (let i = 0; i < runs; ++i) {
        const app = await AppPage.open(null, {...size, tutorialDone: true});
        let wire = 0;
        const cdp = await app.page.createCDPSession();
        await cdp.send("Network.enable");
        cdp.on("Network.loadingFinished", (e) => { wire += e.encodedDataLength; });
        await app.page.goto(server.url, {waitUntil: "load"});
        await app.ready();
        const ms = await app.page.evaluate(() => window.lumitroveReadyAt);
        times.push(ms);
        bytes.push(wire);
        if (i === 0) {
          await app.page.screenshot({path: path.join(out, size.name + "-title.png")});
          await app.run("wait 0.3\ntap onStart\nwait 0.8");
          await app.page.screenshot({path: path.join(out, size.name + "-editor.png")});
        }
        await app.close();
      }
      times.sort((a, b) => a - b);
      console.log(`${size.name}: first frame ${times[Math.floor(times.length / 2)].toFixed(0)} ms (median of ${runs}, ` +
                  `min ${times[0].toFixed(0)}, max ${times[times.length - 1].toFixed(0)}), ` +
                  `${(bytes[0] / 1048576).toFixed(2)} MiB over the wire`);
      row(`web: first load to the first frame, ${size.name} (loopback)`, "ms", times, GOAL_MS);
      row(`web: first load over the wire, ${size.name}`, "MB", bytes.map((b) => b / 1e6), GOAL_MB);
    }
  } finally {
    await server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
