#!/bin/bash
# The launcher on its own, with stand-in programs that only say how they were
# started: which program it picks, where and with what it runs it, which files
# of the game folder it refreshes and which of the player's it leaves alone,
# and that every failure stops it with a message before any program runs.
# Some starts are made from an empty folder of their own, to see that
# nothing lands where the launcher was started.
#
#   launcher_test.sh SOURCE_DIR
. "$(dirname "$0")/lib.sh"
launcher="$(readlink -f -- "$1")/data/desktop/kx-bowls"
# A known umask, so a folder's mode says what the launcher asked for.
umask 022

# The installed copies: six stand-in programs, read-only data and the seeds
# of the player's files.
files="$scratch/files"
mkdir -p "$files"
for p in kxbowls kxlearn kxmenu kxhelp kxloader kxdetail; do
  printf '#!/bin/sh\nprintf "%%s|%%s|%%s|%%s\\n" "${0##*/}" "$PWD" "$KX_VIDEO" "$*" > "$KX_TEST_RECORD"\n%s\n' \
    'env -0 > "$KX_TEST_RECORD.env"' > "$files/$p"
  chmod 755 "$files/$p"
done
echo "shipped data" > "$files/KXBOWLS.INI"
echo "shipped settings" > "$files/KXMENU.CFG"
echo "shipped player" > "$files/KXPLAYER.ID"
echo "shipped world list" > "$files/kx-world.txt"
ln -s "$launcher" "$scratch/kx-bowls-learn"

record="$scratch/record"
game="$scratch/home/.local/share/kx-bowls"
here="$scratch/here"
# start [ENV=VALUE...] -- COMMAND... : the launcher from the stand-in copies.
start() {
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  rm -f "$record" "$record.env"
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u KX_VIDEO HOME="$scratch/home" KX_BOWLS_FILES="$files" \
      KX_TEST_RECORD="$record" "${vars[@]}" "$@" > "$scratch/out.log" 2>&1
}
recorded() { [ -f "$record" ] && [ "$(cat "$record")" = "$1" ]; }
same() { cmp -s "$1" "$2"; }
# in_here COMMAND... : COMMAND from an empty folder; here_empty: it still is.
in_here() { rm -rf -- "$here" && mkdir -- "$here" && (cd -- "$here" && "$@"); }
here_empty() { [ -z "$(ls -A -- "$here")" ]; }
# says LINE : the launcher said LINE, once; quiet: it said nothing.
says() { [ "$(grep -cxF -- "$1" "$scratch/out.log")" -eq 1 ]; }
quiet() { [ ! -s "$scratch/out.log" ]; }
# sees_config VALUE : the program ran with XDG_CONFIG_HOME=VALUE, or without
# it when VALUE is empty.
sees_config() {
  [ -f "$record.env" ] || return 1
  if [ -n "$1" ]; then grep -qzxF -- "XDG_CONFIG_HOME=$1" "$record.env"
  else ! grep -qz '^XDG_CONFIG_HOME=' "$record.env"; fi
}
mode_is() { [ "$(stat -c %a -- "$2")" = "$1" ]; }  # MODE PATH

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
check "a replay named from where it started reaches the game whole" \
  in_here start -- "$launcher" --verify "my games/-a.kxr"
check "  recorded" recorded "kxbowls|$game|window|--verify $here/my games/-a.kxr"
check "  as does one to watch in the learning edition" \
  in_here start -- "$scratch/kx-bowls-learn" --replay b.kxr
check "  recorded" recorded "kxlearn|$game|window|--replay $here/b.kxr"
check "  an absolute one as it is" start -- "$launcher" --replay /x/c.kxr
check "  recorded" recorded "kxbowls|$game|window|--replay /x/c.kxr"
check "KX_VIDEO set by the player is kept" start KX_VIDEO=none -- "$launcher"
check "  recorded" recorded "kxbowls|$game|none|"
check "an absolute XDG_DATA_HOME holds the game folder" \
  start XDG_DATA_HOME="$scratch/xdg" -- "$launcher"
check "  recorded" recorded "kxbowls|$scratch/xdg/kx-bowls|window|"
check "HOME is not needed under an absolute XDG_DATA_HOME" \
  in_here start HOME=-rf XDG_DATA_HOME="$scratch/xdg" -- "$launcher"
check "  recorded" recorded "kxbowls|$scratch/xdg/kx-bowls|window|"
check "  nothing is made where it started" here_empty

# -- a relative XDG folder is ignored, said once, and the game folder is made
# under HOME; the programs never see a relative XDG_CONFIG_HOME.
for value in rel ./rel -rf; do
  check "XDG_DATA_HOME=$value counts as unset" in_here start XDG_DATA_HOME="$value" -- "$launcher"
  check "  recorded" recorded "kxbowls|$game|window|"
  check "  said once" says "kx-bowls: XDG_DATA_HOME is not an absolute path ($value): using ~/.local/share"
  check "  nothing is made where it started" here_empty
done
check "an empty XDG_DATA_HOME counts as unset" start XDG_DATA_HOME= -- "$launcher"
check "  recorded" recorded "kxbowls|$game|window|"
check "  without a word" quiet
config_seen() {  # VALUE SEEN [MESSAGE]
  check "XDG_CONFIG_HOME=$1 starts the game" in_here start XDG_CONFIG_HOME="$1" -- "$launcher"
  check "  which sees ${2:-no XDG_CONFIG_HOME}" sees_config "$2"
  if [ -n "${3-}" ]; then check "  said once" says "$3"; else check "  without a word" quiet; fi
  check "  nothing is made where it started" here_empty
}
config_seen cfg "" "kx-bowls: XDG_CONFIG_HOME is not an absolute path (cfg): using ~/.config"
config_seen -rf "" "kx-bowls: XDG_CONFIG_HOME is not an absolute path (-rf): using ~/.config"
config_seen "" ""
config_seen "$scratch/config" "$scratch/config"

# -- paths that begin with "-" are never taken for options
dashed="$scratch/dashed"
mkdir -p "$dashed"
cp -r -- "$files" "$dashed/-files"
ln -s -- "$launcher" "$dashed/-kx-bowls"
in_dashed() { (cd -- "$dashed" && "$@"); }
check "a relative folder of copies named -files" \
  in_dashed start KX_BOWLS_FILES=-files XDG_DATA_HOME="$scratch/dash" -- "$launcher"
check "  recorded" recorded "kxbowls|$scratch/dash/kx-bowls|window|"
check "  and copied" same "$files/KXBOWLS.INI" "$scratch/dash/kx-bowls/KXBOWLS.INI"
check "started by a name that begins with -" in_dashed start -- bash -- -kx-bowls
check "  recorded" recorded "kxbowls|$game|window|"

# -- a new game folder is the player's alone (its lock and files are in it);
# its parents are made as any folder, and an old folder keeps its mode.
mkdir -p "$scratch/plain/parent"
check "a start that makes the game folder" start XDG_DATA_HOME="$scratch/new/share" -- "$launcher"
check "  which is 700" mode_is 700 "$scratch/new/share/kx-bowls"
for f in new new/share; do
  check "  $f is made as mkdir -p makes it" \
    mode_is "$(stat -c %a -- "$scratch/plain/parent")" "$scratch/$f"
done
chmod 750 "$scratch/new/share/kx-bowls"
check "a later start" start XDG_DATA_HOME="$scratch/new/share" -- "$launcher"
check "  leaves the folder's mode alone" mode_is 750 "$scratch/new/share/kx-bowls"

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

# A HOME that is not an absolute path, when the game folder would be under
# it, stops the launcher with status 1 and a one-line message before it makes
# anything, where it was started or anywhere else.
scratch_files() { find "$scratch" -path "$record*" -prune -o -print | sort; }
refuses_home() {  # WHAT MESSAGE ENV...
  local what="$1" message="$2" before=$failures listing rc
  shift 2
  rm -rf -- "$here" && mkdir -- "$here"
  listing="$(scratch_files)"
  in_here start "$@" -- "$launcher"
  rc=$?
  [ "$rc" -eq 1 ] || fail "$what: status $rc"
  [ ! -f "$record" ] || fail "$what: a program ran"
  grep -qxF -- "$message" "$scratch/out.log" || fail "$what: not said ($(cat "$scratch/out.log"))"
  ! grep -qv '^kx-bowls: ' "$scratch/out.log" || fail "$what: a message is split ($(cat "$scratch/out.log"))"
  here_empty || fail "$what: made $(ls -A "$here") where it started"
  [ "$(scratch_files)" = "$listing" ] ||
    fail "$what: made $(comm -13 <(echo "$listing") <(scratch_files) | head -n 3)"
  [ "$failures" -eq "$before" ] && passes=$((passes + 1))
}
why="set it, or XDG_DATA_HOME, to an absolute folder"
refuses_home "a relative HOME" "kx-bowls: HOME is not an absolute path (home): $why" HOME=home
refuses_home "a HOME that begins with -" "kx-bowls: HOME is not an absolute path (-rf): $why" HOME=-rf
refuses_home "an empty HOME" "kx-bowls: HOME is empty: $why" HOME=
refuses_home "a HOME of two lines" "kx-bowls: HOME is not an absolute path (a?b): $why" HOME=$'a\nb'
refuses_home "a relative HOME under a relative XDG_DATA_HOME" \
  "kx-bowls: HOME is not an absolute path (-rf): $why" HOME=-rf XDG_DATA_HOME=-x
refuses_home "an empty HOME under an empty XDG_DATA_HOME" "kx-bowls: HOME is empty: $why" \
  HOME= XDG_DATA_HOME=

finish
