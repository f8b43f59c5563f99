#!/usr/bin/env bash
# Installs the Debian packages that are not yet present:
#   install.sh       those of scripts/packages.txt (building and running the app and its content)
#   install.sh test  those and the ones of scripts/packages-test.txt (tests, benchmarks, packaging)
# Does nothing (and needs no network) when everything is already installed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lists=("$here/packages.txt")
[[ "${1:-}" == test ]] && lists+=("$here/packages-test.txt")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=0
update_once() { ((updated)) || { "${sudo[@]}" apt-get update -q; updated=1; }; }

missing=()
while read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  IFS='|' read -ra choices <<<"$line"
  pick=
  for pkg in "${choices[@]}"; do
    if installed "$pkg"; then pick=; continue 2; fi
  done
  pick=${choices[0]}
  if ((${#choices[@]} > 1)); then
    # The first alternative this release knows.
    update_once
    for pkg in "${choices[@]}"; do
      if apt-cache show "$pkg" >/dev/null 2>&1; then pick=$pkg; break; fi
    done
  fi
  missing+=("$pick")
done < <(cat "${lists[@]}")

((${#missing[@]} == 0)) && exit 0
echo "install: ${missing[*]}"
update_once
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
