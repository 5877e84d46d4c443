#!/bin/bash
# The .deb as `cpack -G DEB` makes it: installed under /usr with the
# libraries it needs, clean by lintian (no errors), and, unpacked into a
# scratch root, started through the commands of its own menu entry.
#
#   deb_test.sh BUILD_DIR CPACK
. "$(dirname "$0")/lib.sh"
build="$1"
cpack="$2"
out="$scratch/deb"

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack -G DEB"
  finish
  exit 1
fi
debs=("$out"/kx-bowls_*.deb)
check "one package: ${debs[*]}" test "${#debs[@]}" -eq 1 -a -f "${debs[0]}"
deb="${debs[0]}"

# -- control data
field() { dpkg-deb -f "$deb" "$1"; }
check "package name" test "$(field Package)" = kx-bowls
depends="$(field Depends)"
echo "Depends: $depends"
for lib in libsdl2-2.0-0 libadplug libpng16-16 libstdc++6 libc6; do
  check "depends on $lib" grep -q "\\b$lib" <<< "$depends"
done

# -- contents: everything under /usr
dpkg-deb -c "$deb" | awk '{print $6}' > "$scratch/contents"
outside="$(grep -v '^\./usr/' "$scratch/contents" | grep -vx '\./')"
check "nothing outside /usr: $outside" test -z "$outside"
for f in bin/kx-bowls bin/kx-bowls-learn lib/games/kx-bowls/kxbowls lib/games/kx-bowls/kxdetail \
         share/games/kx-bowls/KXBOWLS.INI share/applications/kx-bowls.desktop \
         share/metainfo/org.example.kxbowls.metainfo.xml \
         share/icons/hicolor/48x48/apps/kx-bowls.png share/man/man6/kx-bowls.6.gz \
         share/doc/kx-bowls/copyright share/doc/kx-bowls/changelog.gz; do
  check "holds /usr/$f" grep -qx "\./usr/$f" "$scratch/contents"
done

# -- lintian: errors fail, the rest is shown
# (its scratch files in ours: it leaves some of them behind in TMPDIR)
mkdir -p "$scratch/lintian-tmp"
TMPDIR="$scratch/lintian-tmp" lintian --fail-on error --tag-display-limit 0 "$deb" > "$scratch/lintian.log" 2>&1
lintian_status=$?
echo "--- lintian:"
cat "$scratch/lintian.log"
check "lintian finds no error" test "$lintian_status" -eq 0

# -- unpacked, validated as installed, and started from its menu entry
root="$scratch/root"
check "unpacks" dpkg-deb -x "$deb" "$root"
entry="$root/usr/share/applications/kx-bowls.desktop"
check "the installed desktop entry is valid" desktop-file-validate "$entry"
check "the installed AppStream data is valid" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.kxbowls.metainfo.xml"
# Exec= of the entry and of its action, as a menu runs them (from PATH).
mapfile -t execs < <(sed -n 's/^Exec=//p' "$entry")
check "the entry has two commands: ${execs[*]}" test "${#execs[@]}" -eq 2
texts=("Press [ F1 ] for HELP and instructions" "Your bowl...")
keys=("$scratch/play.keys" "$scratch/learn.keys")
for i in 0 1; do
  [ -n "${execs[$i]:-}" ] || continue
  read -r -a cmd <<< "${execs[$i]}"
  check "menu command ${cmd[*]} ends normally" \
    headless "$scratch/menu$i" "${keys[$i]}" env PATH="$root/usr/bin:$PATH" "${cmd[@]}"
  check "menu command ${cmd[*]} reaches its first screen" shows_text "$scratch/menu$i" "${texts[$i]}"
done

finish
