#!/usr/bin/env bash
# The README's commands as a newcomer types them:
# - its first screen (40 lines) gives scripts/run and scripts/test in code blocks;
# - the record/playback pair runs as written against the built program (in a
#   temporary copy of the checkout's layout: build/release with its packs,
#   docs/ beside it) and plays back the same last frame from a folder of its own;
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

# The record/playback pair: scripts/run runs the program in build/release.
record=$(code_lines | sed 's/^[0-9]*: //' | grep -E '^scripts/run .*--record ' | grep -- '--keys ' | head -n 1)
play=$(code_lines | sed 's/^[0-9]*: //' | grep -E '^scripts/run .*--play ' | grep -- '--headless' | head -n 1)
[ -n "$record" ] || fail "no headless scripts/run line with --keys and --record"
[ -n "$play" ] || fail "no headless scripts/run line with --play"
if [ -n "$record" ] && [ -n "$play" ]; then
  mkdir -p "$work/checkout/build/release"
  ln -s "$src/docs" "$work/checkout/docs"
  ln -s "$src/tests" "$work/checkout/tests"
  ln -s "$packs" "$work/checkout/build/release/res"
  run() {
    local line=$1
    eval "set -- ${line#scripts/run }"
    (cd "$work/checkout/build/release" && "$program" --dump-dir frames "$@") > "$work/out" 2>&1 ||
      fail "\"$line\" ended with status $?: $(cat "$work/out")"
  }
  # The folder of the last picture, from the line's own options.
  last_picture() {
    local line=$1 dir=frames dump=
    eval "set -- ${line#scripts/run }"
    while [ $# -gt 0 ]; do
      case $1 in --dump-dir) dir=$2; shift;; --dump) dump=$2; shift;; esac
      shift
    done
    printf '%s/frame%05d.bmp' "$dir" "${dump##*,}"
  }
  recorded=$(last_picture "$record") played=$(last_picture "$play")
  [ "$recorded" != "$played" ] || fail "recording and playback both write $recorded"
  run "$record"
  [ -s "$work/checkout/build/release/$recorded" ] || fail "the recorded run wrote no $recorded"
  run "$play"
  [ -s "$work/checkout/build/release/$played" ] || fail "the playback wrote no $played"
  cmp -s "$work/checkout/build/release/$recorded" "$work/checkout/build/release/$played" ||
    fail "the playback's last frame differs from the recorded run's"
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
