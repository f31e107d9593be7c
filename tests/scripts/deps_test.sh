#!/usr/bin/env bash
# scripts/deps.sh against stand-ins of apt-get, dpkg-query, id and sleep on
# PATH: the wait for another package manager's lock is said, bounded and then
# proceeds; other failures are not retried; a user who is not root is told
# what to install instead of meeting apt's refusal.
set -uo pipefail
deps=$(cd "$(dirname "$0")/../../scripts" && pwd)/deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# apt-get: refuses the lock $work/refusals times (apt's own message, exit
# 100), then fails with $work/other when that file exists, else succeeds.
# Every call's arguments go to $work/calls, one line each.
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$WORK/calls"
n=$(cat "$WORK/refusals")
if [ "$n" -gt 0 ]; then
  echo $((n - 1)) > "$WORK/refusals"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
if [ -f "$WORK/other" ]; then echo "E: Unable to locate package nosuch" >&2; exit 100; fi
exit 0
STUB
# dpkg-query: every package in $work/installed is installed.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
grep -qx "${@: -1}" "$WORK/installed" && printf 'install ok installed' || printf 'unknown ok not-installed'
STUB
cat > "$work/bin/id" <<'STUB'
#!/usr/bin/env bash
cat "$WORK/uid"
STUB
printf '#!/bin/sh\necho "$*" >> "$WORK/sleeps"\n' > "$work/bin/sleep"
chmod +x "$work/bin/"*
export WORK=$work PATH="$work/bin:$PATH"

reset() {
  echo "$1" > "$work/refusals"
  rm -f "$work/calls" "$work/sleeps" "$work/other"
  touch "$work/calls" "$work/sleeps"
  echo 0 > "$work/uid"
  printf 'cmake\nzlib1g-dev\n' > "$work/installed"
}
run() { (. "$deps" && "$@") > "$work/out" 2> "$work/err"; }

# Refused twice, then the lock is free: one line says it waits and what for,
# apt waits for dpkg's locks itself once the wait is under way.
reset 2
VOSTREL_APT_WAIT=60 run apt_get update -qq || fail "the third try should succeed: $(cat "$work/err")"
[ "$(wc -l < "$work/calls")" = 3 ] || fail "three tries expected: $(cat "$work/calls")"
[ "$(grep -c Waiting "$work/out")" = 1 ] || fail "one line about the wait expected: $(cat "$work/out")"
grep -q "at most 60 s.*held by process 4242" "$work/out" || fail "the wait names its bound and holder: $(cat "$work/out")"
head -n 1 "$work/calls" | grep -q "DPkg::Lock::Timeout=0 update -qq" || fail "first try: $(head -n 1 "$work/calls")"
tail -n 1 "$work/calls" | grep -Eq "DPkg::Lock::Timeout=[1-9][0-9]* update -qq" || fail "later try: $(tail -n 1 "$work/calls")"
grep -q "Could not get lock" "$work/err" && fail "a refusal that was waited out is not shown as an error"

# No time to wait: the refusal is shown, and the call fails with apt's code.
reset 5
rc=0
VOSTREL_APT_WAIT=0 run apt_get update -qq || rc=$?
[ $rc = 100 ] || fail "apt's code 100 expected, got $rc"
[ "$(wc -l < "$work/calls")" = 1 ] || fail "no second try when no wait is left"
grep -q "Could not get lock" "$work/err" && grep -q "Gave up after waiting 0 s" "$work/err" ||
  fail "the refusal and the give-up are shown: $(cat "$work/err")"

# Any other failure is not tried again.
reset 0
touch "$work/other"
rc=0
run apt_get install -y nosuch || rc=$?
[ $rc = 100 ] && [ "$(wc -l < "$work/calls")" = 1 ] || fail "other failure: rc $rc, calls $(cat "$work/calls")"
grep -q "Unable to locate package nosuch" "$work/err" || fail "apt's error is shown"
[ -s "$work/sleeps" ] && fail "no wait after another failure"

# As root: the lists are updated once and only the missing packages installed.
reset 1
VOSTREL_APT_WAIT=60 run need_packages cmake ninja-build zlib1g-dev python3 || fail "need_packages: $(cat "$work/err")"
grep -q "^Installing: ninja-build python3$" "$work/out" || fail "$(cat "$work/out")"
[ "$(grep -c ' update ' "$work/calls")" = 2 ] || fail "update refused once, then done: $(cat "$work/calls")"
grep -q "install -y -qq --no-install-recommends ninja-build python3$" "$work/calls" || fail "$(cat "$work/calls")"

# Lists that could not be updated: nothing is installed from stale ones.
reset 5
rc=0
VOSTREL_APT_WAIT=0 run need_packages cmake ninja-build || rc=$?
[ $rc = 100 ] || fail "need_packages returns the update's failure, got $rc"
grep -q " install " "$work/calls" && fail "installed after the update failed: $(cat "$work/calls")"

# Nothing missing: apt is not called, whoever runs it.
reset 0
echo 1000 > "$work/uid"
run need_packages cmake zlib1g-dev || fail "nothing to install"
[ -s "$work/calls" ] && fail "apt-get called with nothing missing"

# Not root: the missing packages and the command, and no apt-get.
reset 0
echo 1000 > "$work/uid"
rc=0
run need_packages cmake ninja-build || rc=$?
[ $rc != 0 ] || fail "a user who is not root cannot install"
[ -s "$work/calls" ] && fail "apt-get called without root"
grep -q "sudo apt-get install ninja-build" "$work/err" || fail "$(cat "$work/err")"

[ $failures = 0 ] && echo "scripts/deps.sh: all cases pass"
exit $((failures != 0))
