#!/usr/bin/env bash
# Builds the browser edition from a native build folder and assembles the
# page in BUILD/web/ (index.html beside its files), ready for any static
# file server.
#
#   tools/web/build.sh BUILD     BUILD: a native build (its dist/ gives the
#                                data, its generated/ the font)
#
# The Emscripten build tree is BUILD/web-build/; KX_WEB_DEBUG=ON builds the
# modules with Emscripten's run-time checks and function names.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: tools/web/build.sh BUILD}" && pwd)"
cd "$here"
tools/install-deps.sh web
tools/web/npm-deps.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# Emscripten keeps its cache under its own folder unless told otherwise;
# a user's build must not need root.
if [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="${EM_CACHE:-$build/web-build/em-cache}"
fi
for need in "$build/dist/KXBOWLS.INI" "$build/generated/font8x14.inc"; do
  [ -e "$need" ] || { echo "build.sh: $need is missing: build $build natively first" >&2; exit 1; }
done
tree="$build/web-build"
emcmake cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DKX_NATIVE_BUILD="$build" -DKX_WEB_DEBUG="${KX_WEB_DEBUG:-OFF}" >"$build/web-build.log" 2>&1 ||
  { tail -n 30 "$build/web-build.log" >&2; echo "build.sh: configuring the web build failed" >&2; exit 1; }
cmake --build "$tree" -j"$(nproc)" >>"$build/web-build.log" 2>&1 ||
  { grep -E "error" "$build/web-build.log" | head -n 30 >&2; echo "build.sh: the web build failed; see $build/web-build.log" >&2; exit 1; }

# The page: assembled beside, then put in place whole.
page="$build/web"
next="$build/web.next"
rm -rf "$next"
mkdir -p "$next/vendor"
cp platform/web/page/* "$next/"
cp "$tree"/modules/*.js "$tree"/modules/*.wasm "$next/"
python3 tools/web/pack.py "$build/dist" "$next/shipped.bin" >/dev/null
while read -r src dst; do
  [ -n "$src" ] || continue
  cp "node_modules/$src" "$next/vendor/$dst"
done < tools/web/vendor.list
rm -rf "$page"
mv "$next" "$page"
size=$(du -sb "$page" | cut -f1)
echo "The browser edition is in $page ($((size / 1024)) KiB)"
