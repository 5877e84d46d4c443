#!/bin/bash
# Makes the seed inputs of corpus/<target>/ from the shipped files of a
# build (its dist/ folder) and the source tree's data/. Seeds stay small: big
# files are cut after a few kilobytes. Regression inputs that once failed
# (named crash-*) are kept as they are.
#   tests/fuzz/make_seeds.sh build-fuzzgcc/dist
set -euo pipefail
dist=${1:?usage: make_seeds.sh DIST}
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../../data
c=$here/corpus

seed() {  # seed TARGET NAME < bytes
  mkdir -p "$c/$1"
  cat > "$c/$1/seed-$2"
}
# Two files as one input: a 16-bit little-endian length, the first, the second.
pair() {
  local n
  n=$(stat -c %s "$1")
  printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8)))"
  cat "$1" "$2"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# item reader: a count byte, order bytes (0 number, 1 string, 2 line), text
{ printf '\x03\x01\x00\x02'; cat "$dist/KXPLAYER.ID"; } | seed textin player
{ printf '\x04\x00\x01\x01\x00'; sed -n '11,14p' "$dist/kx-world.txt"; } | seed textin world
{ printf '\x00'; cat "$data/default-settings.tmp"; } | seed textin settings
printf '\x02\x01\x02"a, quoted" , next,\r\n  "open quote\r\n12,-3,.5,1E+09\nlf line\x1a' | seed textin mixed

# number forms
for s in 21 -3 .5 1E+09 999999999 3.4028235E+38 1.4E-45 ' 12abc' '-.5e-3' '+7D2' 0.1; do
  printf '%s' "$s" | seed numform "$(printf '%s' "$s" | tr -c 'A-Za-z0-9.+-' '_')"
done

# hand-off file, as the game and kxmenu read it
for t in game_handoff learn_handoff menu_handoff; do
  seed $t default < "$data/default-settings.tmp"
  sed '1s/^14,0,/32,1E+09,/' "$data/default-settings.tmp" | seed $t exponent
  head -1 "$data/default-settings.tmp" | seed $t short
done

# data file, whole and cut
seed game_datafile shipped < "$dist/KXBOWLS.INI"
head -c 1500 "$dist/KXBOWLS.INI" | seed game_datafile cut

# codec
seed codec cfg < "$dist/KXMENU.CFG"
seed codec tmp < "$data/default-settings.tmp"

# world files: kx-world.txt (cut after the list) and a kx-world.inf
sed -n '1,22p' "$dist/kx-world.txt" > "$tmp/txt"
printf '"KX-WORLD.INF from the club"\r\n1,"Ana Ruiz","Spain",1100.5\r\n2,Bo Chen,China,990\r\n3,"Cy, Jr","USA",1062.4\r\n4,"D","E",5\r\n5,"F","G",4\r\n6,"H","I",3\r\n7,"J","K",2\r\n8,"L","M",1\r\n9,"N","O",0\r\n' > "$tmp/inf"
pair "$tmp/txt" "$tmp/inf" | seed menu_world shipped
: > "$tmp/empty"
pair "$tmp/empty" "$tmp/inf" | seed menu_world inf-only

# player file
seed menu_player shipped < "$dist/KXPLAYER.ID"
printf 'Smith, John\r\nNew Zealand\r\n' | seed menu_player comma

# scene 0 runs, cut at a line end
head -c 3000 "$dist/KXSWAD.KXB" | sed '$d' | seed scene_runs shipped

# scene bitmaps: the scene number byte, then the file's first kilobytes
{ printf '\x00'; head -c 4000 "$dist/KX-SCN01.BMP"; } | seed scene_bitmap scn01
{ printf '\x4f'; head -c 2500 "$dist/KX-SCN80.BMP"; } | seed scene_bitmap scn80
printf '\x06short' | seed scene_bitmap tiny

# check data, cut
head -c 3000 "$dist/KXloader.dat" | seed loader_check shipped

# entry picture
head -c 4000 "$dist/KXentr.kxb" | seed entry_picture shipped
