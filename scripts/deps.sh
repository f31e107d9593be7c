# Sourced by the build scripts: installs Debian packages that are missing.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
# VOSTREL_JOBS caps the parallel build and test jobs.
jobs() { echo "${VOSTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
