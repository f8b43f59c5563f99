#!/usr/bin/env bash
# Builds the app, its content and its tests in a Debian 13 (trixie) chroot, runs every test there
# and builds and checks the Debian packages there. Needs root (debootstrap, chroot, mounts).
#   scripts/debian13.sh            reuse the chroot if it is there, else make it
#   scripts/debian13.sh --fresh    make the chroot anew first
# The chroot (TOVIK_DEBIAN13_ROOT, by default /var/tmp/tovik-debian13) is a minimal debootstrap
# with nothing more than what the scripts install; the source is copied into it afresh and built
# from nothing on every run.
set -euo pipefail
TOVIK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=$(realpath -m -- "${TOVIK_DEBIAN13_ROOT:-/var/tmp/tovik-debian13}")
# The chroot is removed whole with --fresh: never the machine's own root.
[[ $root != / ]] || { echo "debian13: TOVIK_DEBIAN13_ROOT must name a folder of its own, not /" >&2; exit 2; }
jobs=${TOVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
[[ $(id -u) -eq 0 ]] || { echo "debian13: needs root (debootstrap and chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { apt-get update -q && apt-get install -y -q --no-install-recommends debootstrap; }

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

if [[ "${1:-}" == --fresh ]]; then rm -rf --one-file-system "$root"; fi
if [[ ! -x "$root/usr/bin/apt-get" ]]; then
  rm -rf --one-file-system "$root"
  echo "debian13: debootstrap trixie into $root"
  debootstrap --variant=minbase trixie "$root" >"${root%/}.debootstrap.log" 2>&1 ||
    { tail -20 "${root%/}.debootstrap.log"; echo "debian13: debootstrap failed" >&2; exit 1; }
fi
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
  mounted+=("$root/$m")
done
mount -t tmpfs tmpfs "$root/dev/shm"
mounted+=("$root/dev/shm")
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# The suites a Debian 13 install has, not only the one debootstrap sets up: the updates and the
# security fixes, as on the Debian 12 machines the scripts know.
mirror=$(awk '$1 == "deb" {print $2; exit}' "$root/etc/apt/sources.list" 2>/dev/null || true)
if [[ -n $mirror ]]; then
  printf 'deb %s trixie main\ndeb %s trixie-updates main\ndeb %s-security trixie-security main\n' \
    "$mirror" "$mirror" "${mirror%/}" >"$root/etc/apt/sources.list"
fi
# The certificate authorities this machine adds to Debian's (a proxy's, say) are trusted inside
# too, so that what reaches the network from here (npm) reaches it from there.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi

rm -rf "$root/root/tovik"
mkdir -p "$root/root/tovik"
tar -C "$TOVIK_ROOT" --exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude='./tests/web/node_modules' -cf - . | tar -C "$root/root/tovik" -xf -
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 TOVIK_JOBS="$jobs" /bin/bash -c '
    set -euo pipefail
    cd /root/tovik
    if command -v update-ca-certificates >/dev/null; then update-ca-certificates >/dev/null; fi
    scripts/test.sh
    scripts/package.sh'
echo "debian13: every test passed and the packages are fine on Debian $(cat "$root/etc/debian_version")"
