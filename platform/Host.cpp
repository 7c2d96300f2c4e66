#include "platform/Host.h"

// The desktop: its helpers are child processes the platform classes start themselves.
bool hostIsDesktop() { return true; }
void attachHost(Engine&) {}
void hostAfterFrame(Engine&) {}
void hostLinkFollowed() {}
