#include "platform/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

UrlOpener::~UrlOpener() { reap(); }

void UrlOpener::reap() {
  // xdg-open exits soon after handing the link on; collect those that have, so none is left
  // as a zombie.
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

void UrlOpener::open(const std::string& url) {
  opened_.push_back(url);
  reap();
  if (!launch_ || url.empty() || url[0] == '-') return;  // never let a link pose as an option
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) children_.push_back(pid);
}
