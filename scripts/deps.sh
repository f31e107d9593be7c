# Sourced by the build scripts: installs Debian packages that are missing.
# Installing needs root. On a machine busy with its own updates another
# apt-get or dpkg holds the package manager's locks: apt_get waits for them,
# saying so, at most VOSTREL_APT_WAIT seconds (default 600).
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Installing them needs root: run this script as root, or install them first with" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq || return
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get, tried again while another package manager holds a lock that it
# needs. apt waits by itself (DPkg::Lock::Timeout) only for dpkg's locks, and
# silently under -qq; the package lists' lock (apt-get update) and the download
# cache's lock it does not wait for at all. A run refused a lock has changed
# nothing, so running it again is safe.
apt_get() {
  local limit=${VOSTREL_APT_WAIT:-600} start=$SECONDS err said=0 rc left
  err=$(mktemp)
  while :; do
    rc=0
    # After the first refusal apt itself waits for dpkg's locks, up to what is left.
    left=0
    [ $said = 1 ] && left=$((limit - (SECONDS - start)))
    [ $left -lt 0 ] && left=0
    apt-get -o DPkg::Lock::Timeout=$left "$@" 2>"$err" || rc=$?
    if [ $rc = 0 ] || ! grep -q '^E: Could not get lock' "$err"; then
      cat "$err" >&2
      rm -f "$err"
      return $rc
    fi
    if [ $((SECONDS - start)) -ge "$limit" ]; then
      cat "$err" >&2
      echo "Gave up after waiting ${limit} s for the package manager (VOSTREL_APT_WAIT sets the wait)." >&2
      rm -f "$err"
      return $rc
    fi
    if [ $said = 0 ]; then
      echo "Waiting, at most ${limit} s, for another apt-get or dpkg to finish:" \
        "$(sed -n 's/^E: //p' "$err" | head -n 1)"
      said=1
    fi
    sleep 3
  done
}

# VOSTREL_JOBS caps the parallel build and test jobs.
jobs() { echo "${VOSTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
