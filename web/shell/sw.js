// Keeps the whole app in the browser's cache so that it starts and edits offline. Only the
// data server's requests (/tiara/, POST) go to the network, and fail offline as on the desktop.
const CACHE = "lumitrove-@LUMI_VERSION@";
const FILES = ["./", "index.html", "app.js", "manifest.webmanifest", "@LUMI_JS@", "@LUMI_WASM@", "@LUMI_DATA@",
               "icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("lumitrove-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== "GET" || url.origin !== self.location.origin || url.pathname.includes("/tiara/")) return;
  if (req.mode === "navigate") {
    // Any address of the app (with ?script= or not) starts the cached page.
    event.respondWith(caches.match("index.html").then((hit) => hit || fetch(req)));
    return;
  }
  event.respondWith(caches.match(req, {ignoreSearch: true}).then((hit) => hit || fetch(req)));
});
