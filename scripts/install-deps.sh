#!/usr/bin/env bash
# Installs the Debian packages a profile needs; only what is missing, so a second run does nothing.
# Usage: scripts/install-deps.sh [run|test|bench|fuzz|package]...
set -euo pipefail

# The program runs on X (XWayland on a Wayland session): qt6-qpa-plugins holds Qt's xcb platform
# plugin, and libqt6gui6, which it depends on, brings libQt6XcbQpa with the xcb and X libraries.
# Automatic logins drive a Chromium-family browser over its pipe, or Firefox over WebDriver BiDi
# (a WebSocket of our own). The global hotkey grabs its key through xcb (libxcb-keysyms for the key
# code).
run_pkgs=(g++ make cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libsqlcipher-dev
  libsodium-dev fonts-dejavu-core chromium publicsuffix libxcb1-dev libxcb-keysyms1-dev)
# The locking tests run on a private D-Bus bus (dbus-run-session) and send signals with dbus-send.
# Accessible names are read as a screen reader reads them: the accessibility bus (at-spi2-core's
# at-spi-bus-launcher and registry) and its Python client (python3-pyatspi). One-time codes are
# checked against oathtool. Two program folders are kept in step by a real sync engine, a pair of
# Syncthing instances on 127.0.0.1 driven through their REST API (curl). The login tests run
# against both browsers the program drives: Chromium and Firefox (firefox-esr), each in turn the
# desktop's default browser (xdg-utils).
test_pkgs=(firefox-esr xdg-utils sqlcipher xvfb xdotool trayer util-linux desktop-file-utils libglib2.0-bin procps xclip
  appstream dpkg-dev file dbus-daemon dbus-bin at-spi2-core python3 python3-pyatspi oathtool syncthing
  curl)
# make package: dpkg-shlibdeps (dpkg-dev) finds the packages the program's libraries come from.
package_pkgs=(dpkg-dev file)
bench_pkgs=(libbenchmark-dev sqlcipher firefox-esr)
fuzz_pkgs=(clang libclang-rt-dev)

wanted=()
[ $# -gt 0 ] || set -- run
for profile in "$@"; do
  case "$profile" in
  run) wanted+=("${run_pkgs[@]}") ;;
  test) wanted+=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
  bench) wanted+=("${run_pkgs[@]}" "${bench_pkgs[@]}") ;;
  fuzz) wanted+=("${run_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  package) wanted+=("${run_pkgs[@]}" "${package_pkgs[@]}") ;;
  *)
    echo "unknown profile: $profile" >&2
    exit 2
    ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]-} " in *" $pkg "*) ;; *) missing+=("$pkg") ;; esac
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "need root or sudo to install: ${missing[*]}" >&2
    exit 1
  }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
