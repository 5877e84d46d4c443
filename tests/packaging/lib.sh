# Shared by the packaging tests: checks that count and say what failed, a
# scratch folder removed at the end, and a headless start of the game.
set -uo pipefail

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check WHAT COMMAND... : passes when COMMAND succeeds
  local what="$1"
  shift
  if "$@"; then passes=$((passes + 1)); else fail "$what"; fi
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kx-packaging.XXXXXX")" || exit 1
trap 'rm -rf -- "$scratch"' EXIT

# The first screen of each edition: the play edition's after the pre-game
# check, and the learning edition's first lesson.
printf 'key space\nwaitfor Press [ F1 ] for HELP\nsnap first\nclose\n' > "$scratch/play.keys"
printf 'wait 5\nwaitfor Your bowl...\nsnap first\nclose\n' > "$scratch/learn.keys"

# headless SNAPDIR KEYS COMMAND... : COMMAND as a player would start it, on
# the virtual clock without a window, with HOME in the scratch folder.
headless() {
  local snaps="$1" keys="$2"
  shift 2
  rm -rf -- "$snaps"
  mkdir -p -- "$snaps"
  env HOME="$scratch/home" KX_VIDEO=none KX_CLOCK=virtual KX_SEED=1 KX_KEYS="$keys" \
      KX_SNAPDIR="$snaps" "$@" > "$snaps/out.log" 2>&1
}

# shows_text SNAPDIR TEXT : the snapshot "first" holds TEXT in its text cells.
shows_text() { grep -qF -- "$2" "$1/first.txt"; }

# png_size FILE : "W H" from the PNG header.
png_size() {
  local hex
  hex="$(od -An -tx1 -j16 -N8 -- "$1" | tr -d ' \n')" || return 1
  echo "$((16#${hex:0:8})) $((16#${hex:8:8}))"
}
