#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
# As root it uses apt-get, saying one line unless it fails; otherwise it names what to
# install and fails.
set -euo pipefail

packages=(cmake g++ make pkg-config nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libvterm-dev libncurses-dev clang libclang-rt-14-dev groff-base man-db
          dpkg-dev file lintian tmux strace valgrind bash-completion libical-dev libicu-dev
          nlohmann-json3-dev python3-icalendar python3-dateutil libsystemd-dev dbus-daemon
          python3-dbus python3-gi systemd radicale vdirsyncer xandikos python3-caldav dunst
          xvfb clang-format clang-tidy)
if [[ "${1:-}" == "--run-only" ]]; then
  packages=(cmake g++ make libical-dev libicu-dev nlohmann-json3-dev libsystemd-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  echo "installing Debian packages: ${missing[*]}" >&2
  log=$(mktemp "${TMPDIR:-/tmp}/kalendro-deps.XXXXXX")
  trap 'rm -f "$log"' EXIT
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
    </dev/null >"$log" 2>&1 || { tail -n 30 "$log" >&2; echo "apt-get failed" >&2; exit 1; }
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
