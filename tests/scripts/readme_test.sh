#!/usr/bin/env bash
# The README's commands as a newcomer types them:
# - its first screen (40 lines) gives scripts/run and scripts/test in code blocks;
# - the record/playback pair runs as written against the built program (in a
#   temporary copy of the checkout's layout: build/release with its packs,
#   docs/ beside it) and plays back the same last frame from a folder of its
#   own, and the cmp line after them compares exactly those two pictures;
# - the whole-game example writes every frame it dumps (before its Quit),
#   the same on each fresh start, and not all the same on the game it saved;
# - the quick test command's pattern finds tests of this build for each of
#   its names.
# Usage: readme_test.sh SOURCE_DIR PROGRAM PACK_DIR BUILD_DIR CTEST [CASES: ON, or OFF where a program is one entry]
set -uo pipefail
src=$1 program=$2 packs=$3 build=$4 ctest=$5 cases=${6:-ON}
readme=$src/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Lines of code blocks only, with the block's first line number.
code_lines() { awk '/^```/ { inside = !inside; next } inside { print NR ": " $0 }' "$readme"; }

for command in scripts/run scripts/test; do
  first=$(code_lines | grep -E "^[0-9]+: $command\$" | head -n 1 | cut -d: -f1)
  if [ -z "$first" ]; then fail "no code block holds \"$command\" alone on a line"
  elif [ "$first" -gt 40 ]; then fail "\"$command\" first stands in a code block at line $first, after the first screen"
  fi
done

# A copy of the checkout's layout with no saved game: build/release with its
# packs, docs/ and tests/ beside it.
checkout() {
  mkdir -p "$1/build/release"
  ln -s "$src/docs" "$1/docs"
  ln -s "$src/tests" "$1/tests"
  ln -s "$packs" "$1/build/release/res"
}
# A scripts/run line run as scripts/run runs it, in the checkout $1.
run() {
  local top=$1 line=$2
  eval "set -- ${line#scripts/run }"
  (cd "$top/build/release" && "$program" --dump-dir frames "$@") > "$work/out" 2>&1 ||
    fail "\"$line\" ended with status $?: $(cat "$work/out")"
}
# The pictures a scripts/run line saves, from the line's own options.
pictures() {
  local line=$1 dir=frames dump=
  eval "set -- ${line#scripts/run }"
  while [ $# -gt 0 ]; do
    case $1 in --dump-dir) dir=$2; shift;; --dump) dump=$2; shift;; esac
    shift
  done
  for frame in ${dump//,/ }; do printf '%s/frame%05d.bmp\n' "$dir" "$frame"; done
}
last_picture() { pictures "$1" | tail -n 1; }

# The record/playback pair and the cmp line that follows them.
lines=$(code_lines | sed 's/^[0-9]*: //')
record=$(grep -E '^scripts/run .*--record ' <<<"$lines" | grep -- '--keys ' | head -n 1)
play=$(grep -E '^scripts/run .*--play ' <<<"$lines" | grep -- '--headless' | head -n 1)
compare=$(grep -A1 -xF -- "$play" <<<"$lines" | sed -n 2p)
[ -n "$record" ] || fail "no headless scripts/run line with --keys and --record"
[ -n "$play" ] || fail "no headless scripts/run line with --play"
if [ -n "$record" ] && [ -n "$play" ]; then
  checkout "$work/checkout"
  recorded=$(last_picture "$record") played=$(last_picture "$play")
  [ "$recorded" != "$played" ] || fail "recording and playback both write $recorded"
  # scripts/run runs in build/release; the cmp line runs from the top.
  read -r -a words <<<"$compare"
  if [ "${#words[@]}" != 3 ] || [ "${words[0]}" != cmp ]; then
    fail "the line after the playback is not \"cmp FILE FILE\": $compare"
  elif [ "${words[1]} ${words[2]}" != "build/release/$recorded build/release/$played" ] &&
       [ "${words[2]} ${words[1]}" != "build/release/$recorded build/release/$played" ]; then
    fail "\"$compare\" does not compare the pictures the two runs save (build/release/$recorded, build/release/$played)"
  fi
  run "$work/checkout" "$record"
  [ -s "$work/checkout/build/release/$recorded" ] || fail "the recorded run wrote no $recorded"
  run "$work/checkout" "$play"
  [ -s "$work/checkout/build/release/$played" ] || fail "the playback wrote no $played"
  (cd "$work/checkout" && eval "$compare") > "$work/out" 2>&1 ||
    fail "\"$compare\" fails: $(cat "$work/out")"
fi

# The whole-game example: run fresh twice, then again on the game it saved.
whole=$(grep -E '^scripts/run .*--keys [^ ]*whole_game\.keys' <<<"$lines" | head -n 1)
if [ -z "$whole" ]; then fail "no scripts/run line plays whole_game.keys"
elif [ -z "$(pictures "$whole")" ]; then fail "\"$whole\" saves no picture"
else
  checkout "$work/fresh"
  checkout "$work/again"
  run "$work/fresh" "$whole"
  run "$work/again" "$whole"
  mv "$work/again/build/release/$(dirname "$(last_picture "$whole")")" "$work/again/fresh"
  run "$work/again" "$whole"
  differ=0
  for picture in $(pictures "$whole"); do
    a=$work/fresh/build/release/$picture b=$work/again/fresh/${picture##*/} saved=$work/again/build/release/$picture
    if [ ! -s "$a" ] || [ ! -s "$b" ] || [ ! -s "$saved" ]; then fail "the whole game saved no $picture"; continue; fi
    cmp -s "$a" "$b" || fail "two fresh whole games differ in $picture"
    cmp -s "$a" "$saved" || differ=$((differ + 1))
  done
  [ $differ -gt 0 ] || fail "the whole game on the game it saved gives the pictures of a fresh one"
fi

# Every key script a scripts/run line names (relative to build/release) is committed.
for keys in $(code_lines | sed 's/^[0-9]*: //' | grep -E '^(VOSTREL_[A-Z]+=[^ ]+ )?scripts/run ' |
              grep -oE -- '--keys [^ ]+' | cut -d' ' -f2 | sort -u); do
  [ -f "$src/build/release/$keys" ] || [ -f "$src/${keys#../../}" ] || fail "the key script $keys is not in the checkout"
done

# The quick test command's pattern: each of its names finds tests here.
pattern=$(code_lines | sed 's/^[0-9]*: //' | grep -E '^ctest .*-R ' | head -n 1 | sed -E 's/.*-R "([^"]*)".*/\1/')
if [ -z "$pattern" ]; then fail "no ctest -R \"...\" line in a code block"
else
  for name in ${pattern//|/ }; do
    if [ "$cases" = ON ]; then
      n=$("$ctest" --test-dir "$build" -N -R "$name" | sed -n 's/^Total Tests: //p')
    else
      # A build of one CTest entry per program (CI's) lists programs, not
      # cases: the name must still be a test suite of the sources.
      n=$(grep -rhoE "TEST(_F|_P)?\\($name," "$src/tests" | wc -l)
    fi
    [ "${n:-0}" -gt 0 ] || fail "the pattern's \"$name\" finds no test in $build"
  done
fi

[ $failures = 0 ] && echo "README commands: all cases pass"
exit $((failures != 0))
