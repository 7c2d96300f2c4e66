// Keeps the app in the browser's cache so that it starts and edits offline. It answers for
// the app alone: its own files, and its page (the folder's address, with or without a query
// such as ?d=N, ?room=CODE or ?script=URL). Every other address of the site (the gallery's web
// pages, /d/N, the health and metrics routes, the data server's scripts, the rooms' /room/new
// and /room/CODE/ws) goes to the network as if there were no worker; a page among them that cannot be reached offline gets a short notice.
// The "app-" in the name is new with this rule: a worker that kept the older caches, which
// answered every page with the app, finds its cache gone and is replaced.
const CACHE = "lumitrove-app-@LUMI_VERSION@";
const FILES = ["./", "index.html", "offline.html", "app.js", "manifest.webmanifest", "@LUMI_JS@", "@LUMI_WASM@",
               "@LUMI_DATA@", "icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png"];
const scope = new URL("./", self.location).pathname;
const appFiles = new Set(FILES.map((f) => new URL(f, self.location).pathname));

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("lumitrove-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function fromCache(path, req) {
  return caches.open(CACHE).then((c) => c.match(path)).then((hit) => hit || fetch(req));
}

// The notice links to the app, whose address it cannot know from where it is shown (/d/N).
function offlinePage() {
  return caches.open(CACHE).then((c) => c.match("offline.html")).then((hit) => {
    if (!hit) return Response.error();
    return hit.text().then((html) => new Response(html.replace('href="./"', 'href="' + scope + '"'),
                                                  {status: 503, headers: {"Content-Type": "text/html; charset=utf-8"}}));
  });
}

self.addEventListener("fetch", (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== "GET" || url.origin !== self.location.origin) return;
  const appPage = url.pathname === scope || url.pathname === scope + "index.html";
  if (req.mode === "navigate") {
    if (appPage) event.respondWith(fromCache("index.html", req));
    else event.respondWith(fetch(req).catch(offlinePage));
    return;
  }
  // The app's files by their exact names (the hashed ones never change under a name).
  if (appFiles.has(url.pathname) && !url.search) event.respondWith(fromCache(url.pathname, req));
});
