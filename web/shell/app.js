// The page around the WebAssembly app: starts it at the size of the screen, keeps its data
// directory in IndexedDB, and gives it what a desktop would (sharing, picking a picture, the
// on-screen keyboard). The app calls Module.lumitrove.*; the page answers through the
// exported lumi_* functions. Tests wait for window.lumitroveReady (and the "lumitrove-ready"
// event) and drive it with Module.lumitrove.run(scriptText) or the ?script=URL parameter.
// ?d=N (the "Open in Lumitrove" link of a design's web page) offers design N for download;
// ?room=CODE (a room's link) joins that room.
"use strict";
(function () {
  const files = window.LUMI_FILES;
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("canvas");
  const keyboard = document.getElementById("keyboard");
  const DATA = "/data";
  let syncing = false, syncAgain = false;

  function persist() {
    const FS = Module.FS;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn("lumitrove: cannot store the saves in IndexedDB:", err);
      if (syncAgain) { syncAgain = false; persist(); }
      else window.dispatchEvent(new Event("lumitrove-stored"));
    });
  }

  function download(blob, name) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // The share sheet: the Web Share API with the picture, the text and the store link; where
  // the browser cannot share files, the picture is downloaded and the text and link copied.
  // Nothing is reported back, as on the desktop.
  function share(path, text, url) {
    let bytes;
    try { bytes = Module.FS.readFile(path); } catch (e) { console.warn("lumitrove: no picture to share at " + path); return; }
    const file = new File([bytes], "lumitrove.png", {type: "image/png"});
    const data = {files: [file], text: text, url: url};
    if (navigator.canShare && navigator.share && navigator.canShare(data)) {
      navigator.share(data).catch(() => {});
      return;
    }
    download(file, "lumitrove.png");
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text + "\n" + url).catch(() => {});
  }

  // The album picture: the browser's file input, which on a phone offers the camera and the
  // photo library. The chosen file is copied into memory and handed to the app's picker.
  function pickPicture(title) {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = "image/png,image/jpeg";
    input.title = title;
    input.style.display = "none";
    input.addEventListener("change", () => {
      const f = input.files && input.files[0];
      input.remove();
      if (!f) return;
      f.arrayBuffer().then((buf) => {
        const ext = /\.jpe?g$/i.test(f.name) || f.type === "image/jpeg" ? ".jpg" : ".png";
        const path = "/tmp/album-pick" + ext;
        Module.FS.writeFile(path, new Uint8Array(buf));
        Module.ccall("lumi_picture_chosen", null, ["string"], [path]);
      });
    });
    document.body.appendChild(input);
    input.click();
  }

  function showKeyboard(on) {
    if (on) { keyboard.value = ""; keyboard.focus(); } else { keyboard.blur(); canvas.focus(); }
  }
  keyboard.addEventListener("input", () => {
    if (keyboard.value) Module.ccall("lumi_text_input", null, ["string"], [keyboard.value]);
    keyboard.value = "";
  });
  // Typed characters reach the app through the input event only; other keys (Backspace,
  // Enter) go on to the app's key handling.
  keyboard.addEventListener("keypress", (e) => e.stopPropagation());

  function ready() {
    document.getElementById("loading").remove();
    window.lumitroveReadyAt = performance.now();  // since navigation began
    window.lumitroveReady = true;
    console.log("lumitrove: ready");
    window.dispatchEvent(new Event("lumitrove-ready"));
  }

  const scriptUrl = params.get("script");
  const width = Math.max(16, Math.round(window.innerWidth)), height = Math.max(16, Math.round(window.innerHeight));
  const args = ["--data-dir", DATA, "--server", location.origin + location.pathname.replace(/[^/]*$/, "") + "tiara/",
                "--size", width + "x" + height];
  if (scriptUrl) args.push("--script", "/tmp/script.txt");
  // A design's web page links here with ?d=N: the app offers that design once it is ready.
  const linked = params.get("d");
  if (linked && /^[1-9][0-9]{0,17}$/.test(linked)) args.push("--open-design", linked);
  // A room's link is ?room=CODE: the app joins that room once the editor is up.
  const room = params.get("room");
  if (room && /^[0-9A-Za-z]{6}$/.test(room)) args.push("--room", room);

  // A link has been handled: a reload (or a bookmark of this page) starts the app plainly,
  // not in the design's download or the room again.
  function linkFollowed() {
    const url = new URL(location.href);
    if (!url.searchParams.has("d") && !url.searchParams.has("room")) return;
    url.searchParams.delete("d");
    url.searchParams.delete("room");
    history.replaceState(history.state, "", url.pathname + url.search + url.hash);
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    lumitrove: {share, pickPicture, persist, ready, showKeyboard, linkFollowed,
                run: (text) => Module.ccall("lumi_script", null, ["string"], [text])},
    locateFile: (name) => name.endsWith(".wasm") ? files.wasm : name.endsWith(".data") ? files.data : name,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    preRun: [() => {
      const FS = Module.FS;
      FS.mkdir(DATA);
      FS.mount(FS.filesystems.IDBFS, {}, DATA);
      Module.addRunDependency("lumitrove-data");
      FS.syncfs(true, (err) => {
        if (err) console.warn("lumitrove: cannot read the saves from IndexedDB:", err);
        // Tests prepare the data directory here (a first use with the tutorial done).
        if (window.lumitroveBeforeStart) window.lumitroveBeforeStart(FS, DATA);
        Module.removeRunDependency("lumitrove-data");
      });
      if (scriptUrl) {
        Module.addRunDependency("lumitrove-script");
        fetch(scriptUrl).then((r) => r.text()).then((t) => {
          FS.writeFile("/tmp/script.txt", t);
          Module.removeRunDependency("lumitrove-script");
        });
      }
    }],
  };
  // Saves are written through after every change. A page hidden or left may get no other
  // frame: the app writes what it keeps for that (the design being edited) and the data
  // directory is stored at once.
  function leaving() {
    if (!Module.FS) return;
    if (Module.calledRun) Module.ccall("lumi_leaving", null, [], []);
    persist();
  }
  document.addEventListener("visibilitychange", () => { if (document.hidden) leaving(); });
  window.addEventListener("pagehide", leaving);

  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("lumitrove: no offline copy:", e));

  const s = document.createElement("script");
  s.src = files.js;
  document.body.appendChild(s);
})();
