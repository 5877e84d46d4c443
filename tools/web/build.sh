#!/usr/bin/env bash
# Builds the browser edition from a native build folder and assembles the
# page in BUILD/web/ (index.html beside its files), ready for any static
# file server.
#
#   tools/web/build.sh BUILD     BUILD: a native build (its dist/ gives the
#                                data, its generated/ the font and the
#                                page's kx-facts.js)
#
# The Emscripten build tree is BUILD/web-build/; KX_WEB_DEBUG=ON builds the
# modules with Emscripten's run-time checks and function names.
set -euo pipefail
trap 'echo "build.sh: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: tools/web/build.sh BUILD}" && pwd)"
cd "$here"
tools/install-deps.sh web
tools/web/npm-deps.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
log="$build/web-build.log"
# Says what failed, with the end of its log, and stops.
fail() {
  echo "build.sh: $1 failed; the whole log is $log" >&2
  grep -iE "error|exception" "$log" | head -n 30 >&2 || tail -n 30 "$log" >&2 || true
  exit 1
}
# Emscripten's libraries come built in its cache. Debian's is complete and
# frozen: a build uses it as it stands, for every user. A cache that may
# still be filled but is not ours to write gets one of our own, which the
# build fills.
cache="$(em-config CACHE 2>/dev/null)" || { echo "build.sh: em-config does not answer: is emscripten installed?" >&2; exit 1; }
if [ ! -w "$cache" ] && [ "$(em-config FROZEN_CACHE 2>/dev/null)" != True ]; then
  export EM_CACHE="${EM_CACHE:-$build/web-build/em-cache}"
fi
for need in "$build/dist/KXBOWLS.INI" "$build/generated/font8x14.inc" "$build/generated/kx-facts.js"; do
  [ -e "$need" ] || { echo "build.sh: $need is missing: build $build natively first" >&2; exit 1; }
done
# The web app manifest's icons, made with the desktop entry's.
art="$build/data/desktop/art"
for size in 192 512; do
  [ -e "$art/kx-bowls-$size.png" ] ||
    { echo "build.sh: $art/kx-bowls-$size.png is missing: build $build natively with -DKX_DESKTOP=ON" >&2; exit 1; }
done
tree="$build/web-build"
emcmake cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DKX_NATIVE_BUILD="$build" -DKX_WEB_DEBUG="${KX_WEB_DEBUG:-OFF}" >"$log" 2>&1 ||
  fail "configuring the web build"
echo "Building the browser edition in $tree (the log: $log)"
cmake --build "$tree" -j"$(nproc)" >>"$log" 2>&1 || fail "the web build"

# The page: assembled beside, then put in place whole.
page="$build/web"
next="$build/web.next"
rm -rf "$next"
mkdir -p "$next/vendor"
cp platform/web/page/* "$next/"
# The console's facts, written from the C++ headers by the native build.
cp "$build/generated/kx-facts.js" "$next/"
cp "$tree"/modules/*.js "$tree"/modules/*.wasm "$next/"
python3 tools/web/pack.py "$build/dist" "$next/shipped.bin" >/dev/null
while read -r src dst; do
  [ -n "$src" ] || continue
  cp "node_modules/$src" "$next/vendor/$dst"
done < tools/web/vendor.list
cp "$art/kx-bowls-192.png" "$art/kx-bowls-512.png" "$next/"
# The service worker keeps every file of the page (but itself) in a cache
# named for this build: a hash of those files, so that a new build is a
# new worker and a new cache. sizes.json follows from the files.
(
  cd "$next"
  find . -type f ! -name kx-sw.js ! -name sizes.json -printf '%P\n' | LC_ALL=C sort >"$build/web-files.txt"
  id=$(xargs -d '\n' sha256sum <"$build/web-files.txt" | sha256sum | cut -c1-16)
  list=$( (cat "$build/web-files.txt"; echo sizes.json) | sed "s/.*/'&'/" | paste -sd, | sed "s/,/, /g")
  sed -i -e "s|'@BUILD@'|'$id'|" -e "s|\['@FILES@'\]|[$list]|" kx-sw.js
  grep -q "'$id'" kx-sw.js || { echo "build.sh: the service worker's build id was not written" >&2; exit 1; }
) || exit 1
# The plain sizes of what a start loads, for the loading bar: a server that
# sends a file compressed gives the compressed length.
{
  sep='{'
  for f in "$next"/*.js "$next"/*.wasm "$next"/shipped.bin; do
    printf '%s\n  "%s": %s' "$sep" "$(basename "$f")" "$(stat -c %s "$f")"
    sep=','
  done
  printf '\n}\n'
} >"$next/sizes.json"
# Compressed copies beside the files, for a server to send a browser that
# takes them: gzip (zopfli's, smaller than gzip -9's) where it saves a
# tenth, and brotli where it beats that (browsers take it over https).
precompress() {
  set -e
  local f="$1" size
  size=$(stat -c %s "$f")
  if command -v zopfli >/dev/null; then zopfli -c "$f" >"$f.gz"; else gzip -9 -n -c "$f" >"$f.gz"; fi
  if [ "$(stat -c %s "$f.gz")" -ge $((size * 9 / 10)) ]; then rm -f "$f.gz"; return 0; fi
  command -v brotli >/dev/null || return 0
  brotli -q 11 -c "$f" >"$f.br"
  [ "$(stat -c %s "$f.br")" -lt "$(stat -c %s "$f.gz")" ] || rm -f "$f.br"
}
export -f precompress
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
find "$next" -type f -size +1k -print0 | xargs -0 -P "$jobs" -I{} bash -c 'precompress "$1"' _ {} ||
  { echo "build.sh: compressing the page's files failed" >&2; exit 1; }
rm -rf "$page"
mv "$next" "$page"
size=$(find "$page" -type f ! -name '*.gz' ! -name '*.br' -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "The browser edition is in $page ($((size / 1024)) KiB, with compressed copies beside)"
