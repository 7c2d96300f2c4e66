// A room member over the room's WebSocket, for scripts/screenshots/rooms.sh: joins CODE, selects
// the first jewel of the design when asked, and stays for SECONDS.
// usage: node --experimental-websocket room-member.js PORT CODE SECONDS [select]
const [port, code, seconds, select] = process.argv.slice(2);
const ws = new WebSocket(`ws://127.0.0.1:${port}/room/${code}/ws`);
const client = [...Array(32)].map(() => "0123456789abcdef"[Math.floor(Math.random() * 16)]).join("");
ws.onopen = () => ws.send(JSON.stringify({t: "join", client, seq: 0}));
ws.onmessage = (e) => {
  const f = JSON.parse(e.data);
  if (f.t === "welcome") {
    console.log("welcome", f.you, f.colour, f.design.jewels.map((j) => j.id).join(","));
    if (select && f.design.jewels.length) ws.send(JSON.stringify({t: "sel", id: f.design.jewels[0].id}));
  } else if (f.t === "error") console.log("error", f.code, f.message);
};
ws.onclose = () => console.log("closed");
setTimeout(() => process.exit(0), Number(seconds) * 1000);
