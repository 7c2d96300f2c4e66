// A TCP relay in front of a server, for tests of what a dropped connection does: cut(ms)
// resets every connection through it and refuses new ones for that long, as a tunnel or a
// locked phone does to the app's sockets; everything else passes byte for byte.
"use strict";
const net = require("node:net");

class Relay {
  constructor(targetPort, targetHost = "127.0.0.1") {
    this.target = {port: targetPort, host: targetHost};
    this.sockets = new Set();
    this.cutUntil = 0;
    this.accepted = 0;
  }
  async start() {
    this.server = net.createServer((client) => {
      if (Date.now() < this.cutUntil) { client.resetAndDestroy(); return; }
      this.accepted++;
      const upstream = net.connect(this.target);
      for (const s of [client, upstream]) {
        this.sockets.add(s);
        s.on("close", () => this.sockets.delete(s));
        s.on("error", () => {});
      }
      client.pipe(upstream);
      upstream.pipe(client);
      client.on("close", () => upstream.destroy());
      upstream.on("close", () => client.destroy());
    });
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.port = this.server.address().port;
    this.url = "http://127.0.0.1:" + this.port + "/";
  }
  cut(ms) {
    this.cutUntil = Date.now() + ms;
    for (const s of this.sockets) s.resetAndDestroy();
  }
  async close() {
    for (const s of this.sockets) s.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

module.exports = {Relay};
