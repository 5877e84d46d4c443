#!/bin/bash
# `cmake --install` into a scratch prefix lays out everything a player gets,
# and the installed launchers start both editions headless, from the
# player's game folder, as far as their first screens.
#
#   install_test.sh BUILD_DIR CMAKE
. "$(dirname "$0")/lib.sh"
build="$1"
cmake="$2"
prefix="$scratch/prefix"

if ! "$cmake" --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "cmake --install"
  finish
  exit 1
fi

# -- the layout
for p in kxbowls kxlearn kxmenu kxhelp kxloader kxdetail; do
  check "program $p" test -x "$prefix/lib/games/kx-bowls/$p"
done
for f in KXBOWLS.INI KXMENU.CFG KXPLAYER.ID kx-world.txt KXloader.dat KXSWAD.KXB KXentr.kxb \
         KX-SCN01.BMP KX-SCN87.BMP; do
  check "data $f" test -f "$prefix/share/games/kx-bowls/$f"
  check "data $f readable by all" test "$(stat -c %a "$prefix/share/games/kx-bowls/$f")" = 644
done
# Whatever the build puts in dist/ is installed: the programs with theirs,
# the rest with the data.
for f in "$build"/dist/*; do
  name="${f##*/}"
  if [ -x "$f" ]; then
    check "dist/$name installed as a program" cmp -s "$f" "$prefix/lib/games/kx-bowls/$name"
  else
    check "dist/$name installed as data" cmp -s "$f" "$prefix/share/games/kx-bowls/$name"
  fi
done
check "launcher" test -x "$prefix/bin/kx-bowls"
check "learning launcher is the same script" test "$(readlink "$prefix/bin/kx-bowls-learn")" = kx-bowls
check "desktop entry" test -f "$prefix/share/applications/kx-bowls.desktop"
check "AppStream data" test -f "$prefix/share/metainfo/org.example.kxbowls.metainfo.xml"
for size in 48 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kx-bowls.png"
  check "icon $size" test "$(png_size "$icon" 2>/dev/null)" = "$size $size"
done
check "screenshot at 4:3" test "$(png_size "$prefix/share/doc/kx-bowls/screenshot.png")" = "640 480"
check "manual page" gzip -t "$prefix/share/man/man6/kx-bowls.6.gz"
check "manual page of the learning launcher" \
  test "$(readlink "$prefix/share/man/man6/kx-bowls-learn.6.gz")" = kx-bowls.6.gz
for f in copyright changelog.gz README.md; do
  check "doc $f" test -f "$prefix/share/doc/kx-bowls/$f"
done

# -- both editions from their launchers
game="$scratch/home/.local/share/kx-bowls"
check "kx-bowls ends normally" headless "$scratch/play" "$scratch/play.keys" "$prefix/bin/kx-bowls"
check "kx-bowls reaches the first screen" shows_text "$scratch/play" "Press [ F1 ] for HELP and instructions"
check "the game folder holds the programs" cmp -s "$prefix/lib/games/kx-bowls/kxbowls" "$game/kxbowls"
check "the game folder holds the data" cmp -s "$prefix/share/games/kx-bowls/KXBOWLS.INI" "$game/KXBOWLS.INI"
check "kx-bowls-learn ends normally" \
  headless "$scratch/learn" "$scratch/learn.keys" "$prefix/bin/kx-bowls-learn"
check "kx-bowls-learn reaches the first lesson" shows_text "$scratch/learn" "Your bowl..."
for run in play learn; do
  [ -s "$scratch/$run/out.log" ] && { echo "--- $run said:"; cat "$scratch/$run/out.log"; }
done

finish
