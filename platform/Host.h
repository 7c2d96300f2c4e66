#pragma once
// The system around the app, chosen at build time: a Linux desktop (Host.cpp) or a browser
// page (web/Host.cpp). Each host keeps its own ways behind these calls, so the rest of the
// app runs unchanged on both.
class Engine;

// Whether desktop helpers exist: a file chooser process, the share panel with its Pictures
// folder, xdg-open. The browser offers its own through attachHost().
bool hostIsDesktop();
// Called once the engine is built. The browser connects sharing (Web Share), the album
// picture (a file input), links (window.open) and its automation hook here.
void attachHost(Engine& engine);
// Called after each real-time frame. The browser copies a changed data directory into
// IndexedDB here and raises its ready signal after the first frame.
void hostAfterFrame(Engine& engine);
// Called once the design of a followed link has been handled: the browser takes "d=" out of
// the page's address, so a reload does not offer it again.
void hostLinkFollowed();
