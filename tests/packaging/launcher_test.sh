#!/bin/bash
# The launcher on its own, with stand-in programs that only say how they were
# started: which program it picks, where and with what it runs it, which files
# of the game folder it refreshes and which of the player's it leaves alone,
# and that every failure stops it with a message before any program runs.
#
#   launcher_test.sh SOURCE_DIR
. "$(dirname "$0")/lib.sh"
launcher="$1/data/desktop/kx-bowls"

# The installed copies: six stand-in programs, read-only data and the seeds
# of the player's files.
files="$scratch/files"
mkdir -p "$files"
for p in kxbowls kxlearn kxmenu kxhelp kxloader kxdetail; do
  printf '#!/bin/sh\nprintf "%%s|%%s|%%s|%%s\\n" "${0##*/}" "$PWD" "$KX_VIDEO" "$*" > "$KX_TEST_RECORD"\n' \
    > "$files/$p"
  chmod 755 "$files/$p"
done
echo "shipped data" > "$files/KXBOWLS.INI"
echo "shipped settings" > "$files/KXMENU.CFG"
echo "shipped player" > "$files/KXPLAYER.ID"
echo "shipped world list" > "$files/kx-world.txt"
ln -s "$launcher" "$scratch/kx-bowls-learn"

record="$scratch/record"
game="$scratch/home/.local/share/kx-bowls"
# start [ENV=VALUE...] -- COMMAND... : the launcher from the stand-in copies.
start() {
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  rm -f "$record"
  env -u XDG_DATA_HOME -u KX_VIDEO HOME="$scratch/home" KX_BOWLS_FILES="$files" \
      KX_TEST_RECORD="$record" "${vars[@]}" "$@" > "$scratch/out.log" 2>&1
}
recorded() { [ -f "$record" ] && [ "$(cat "$record")" = "$1" ]; }
same() { cmp -s "$1" "$2"; }

# -- which program, where, with what
check "kx-bowls starts kxbowls in the game folder, in a window" \
  start -- "$launcher"
check "  recorded" recorded "kxbowls|$game|window|"
check "kx-bowls-learn starts kxlearn" start -- "$scratch/kx-bowls-learn"
check "  recorded" recorded "kxlearn|$game|window|"
check "a program's name picks it and the rest are its arguments" \
  start -- "$launcher" kxmenu "a b" c
check "  recorded" recorded "kxmenu|$game|window|a b c"
check "any other first word is an argument of the game" start -- "$launcher" other
check "  recorded" recorded "kxbowls|$game|window|other"
check "KX_VIDEO set by the player is kept" start KX_VIDEO=none -- "$launcher"
check "  recorded" recorded "kxbowls|$game|none|"
check "an absolute XDG_DATA_HOME holds the game folder" \
  start XDG_DATA_HOME="$scratch/xdg" -- "$launcher"
check "  recorded" recorded "kxbowls|$scratch/xdg/kx-bowls|window|"
check "a relative XDG_DATA_HOME counts as unset" start XDG_DATA_HOME=rel -- "$launcher"
check "  recorded" recorded "kxbowls|$game|window|"

# -- the first start fills the folder, programs still executable
check "every file is copied" same "$files/KXBOWLS.INI" "$game/KXBOWLS.INI"
for f in KXMENU.CFG KXPLAYER.ID kx-world.txt kxdetail; do
  check "$f is copied" same "$files/$f" "$game/$f"
done
check "programs stay executable" test -x "$game/kxhelp"
check "data files are not executable" test ! -x "$game/KXBOWLS.INI"

# -- later starts: the player's files stay, in any case of their names; a
# seed the player no longer has comes back; read-only files are refreshed.
echo "my name" > "$game/KXPLAYER.ID"
mv "$game/kx-world.txt" "$game/KX-WORLD.TXT"
echo "my list" > "$game/KX-WORLD.TXT"
rm "$game/KXMENU.CFG"
echo "damaged" > "$game/KXBOWLS.INI"
echo "damaged" > "$game/kxhelp"
echo "my best" > "$game/kx-best.txt"
check "a later start runs" start -- "$launcher"
check "  recorded" recorded "kxbowls|$game|window|"
check "the player's KXPLAYER.ID is kept" grep -qx "my name" "$game/KXPLAYER.ID"
check "the player's world list is kept under its own case" grep -qx "my list" "$game/KX-WORLD.TXT"
check "  and no second copy beside it" test ! -e "$game/kx-world.txt"
check "a removed KXMENU.CFG comes back from the seed" same "$files/KXMENU.CFG" "$game/KXMENU.CFG"
check "a damaged data file is refreshed" same "$files/KXBOWLS.INI" "$game/KXBOWLS.INI"
check "a damaged program is refreshed" same "$files/kxhelp" "$game/kxhelp"
check "  and executable again" test -x "$game/kxhelp"
check "files nobody ships are left alone" grep -qx "my best" "$game/kx-best.txt"
leftovers="$(find "$game" -name '.*' -print)"
check "no temporary copy is left: $leftovers" test -z "$leftovers"

# -- failures stop the launcher before any program runs, and say why
expect_refusal() {  # WHAT PATTERN ENV...
  local what="$1" pattern="$2" before=$failures
  shift 2
  if start "$@" -- "$launcher"; then fail "$what: the launcher succeeded"; return; fi
  if [ -f "$record" ]; then fail "$what: a program ran"; fi
  grep -q -- "$pattern" "$scratch/out.log" || fail "$what: no message ($(cat "$scratch/out.log"))"
  [ "$failures" -eq "$before" ] && passes=$((passes + 1))
}
expect_refusal "a missing folder of copies" "no game files in" KX_BOWLS_FILES="$scratch/nowhere"
mkdir -p "$scratch/empty"
expect_refusal "a folder without files" "no game files in" KX_BOWLS_FILES="$scratch/empty"
touch "$scratch/blocked"
expect_refusal "a game folder that cannot be made" "cannot make the game folder" \
  XDG_DATA_HOME="$scratch/blocked"
mkdir -p "$scratch/stuck/kx-bowls/KXBOWLS.INI"
expect_refusal "a file that cannot be replaced" "cannot copy KXBOWLS.INI" XDG_DATA_HOME="$scratch/stuck"
check "  the folder in its way is untouched" test -d "$scratch/stuck/kx-bowls/KXBOWLS.INI"
mkdir -p "$scratch/noprog"
cp "$files/KXBOWLS.INI" "$scratch/noprog/"
expect_refusal "copies without the program asked for" "kxbowls is missing" \
  KX_BOWLS_FILES="$scratch/noprog" XDG_DATA_HOME="$scratch/noprog-home"

finish
