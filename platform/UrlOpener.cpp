#include "platform/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

void UrlOpener::open(const std::string& url) {
  opened_.push_back(url);
  if (!launch_ || url.empty() || url[0] == '-') return;  // never let a link pose as an option
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
    // xdg-open returns at once after handing the link on; reap it so no zombie is left.
    int status = 0;
    waitpid(pid, &status, WNOHANG);
  }
}
