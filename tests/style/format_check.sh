#!/usr/bin/env bash
# The C++ sources follow .clang-format. Another clang-format release lays some lines out
# differently, so only the release the file was tuned with is a verdict; others skip (77).
set -euo pipefail
root=$1
cd "$root"
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [[ "$version" != 14 ]]; then
  echo "clang-format $version: the layout is checked with clang-format 14 only"
  exit 77
fi
mapfile -t files < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} files follow .clang-format"
