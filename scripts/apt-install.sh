# Installs the named Debian packages that are not installed yet (with sudo when not root).
# Source it, then: install_missing PACKAGE...
install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  # Servers that only the tests start (etcd, Prometheus, PostgreSQL, nginx) are not started by
  # their packages while this installs them: each test runs its own on ports of its own. A
  # policy-rc.d of the machine's own is left as it is.
  local policy=/usr/sbin/policy-rc.d guard=""
  if [ ! -e "$policy" ]; then
    guard=$policy
    printf '#!/bin/sh\nexit 101\n' | $sudo_cmd tee "$policy" >/dev/null
    $sudo_cmd chmod 755 "$policy"
  fi
  local status=0
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
  [ -z "$guard" ] || $sudo_cmd rm -f "$guard"
  return $status
}
