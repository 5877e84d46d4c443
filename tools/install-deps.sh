#!/usr/bin/env bash
# Installs the Debian packages a build needs, when missing.
#
#   tools/install-deps.sh play   what the six programs need to build and run
#   tools/install-deps.sh test   that, and what the tests, the benchmarks,
#                                the packaging checks and the browser
#                                edition's build and test need (the default)
#   tools/install-deps.sh web    what the browser edition's build needs
set -euo pipefail
trap 'echo "install-deps.sh: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
mode="${1:-test}"
play=(build-essential cmake pkg-config libsdl2-dev libadplug-dev libpng-dev zlib1g-dev
      console-setup-linux)
# The browser edition: Emscripten (whose optimiser needs node-acorn), the
# compressors of the page's files, and Chromium for its test.
web=(emscripten node-acorn python3 zopfli brotli)
webtest=(chromium chromium-driver)
# openbox: the window tests run under a window manager as well as without.
tests=(libgtest-dev libbenchmark-dev xvfb xauth openbox
       desktop-file-utils appstream lintian dpkg-dev fakeroot file)
case "$mode" in
  play) pkgs=("${play[@]}") ;;
  test) pkgs=("${play[@]}" "${tests[@]}" "${web[@]}" "${webtest[@]}") ;;
  web) pkgs=("${web[@]}") ;;
  *) echo "usage: $0 [play|test|web]" >&2; exit 2 ;;
esac
missing=()
# Node.js and npm may come from elsewhere than Debian: only a missing
# command asks for Debian's.
if [ "$mode" != play ]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q || true
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
