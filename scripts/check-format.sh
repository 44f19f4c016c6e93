#!/bin/sh
# Fails, naming the files, when a tracked C++ file differs from the repository's clang-format
# style. Fix with: clang-format -i FILE...
set -eu
cd "$(dirname "$0")/.."
. scripts/require-tools.sh
require_tools clang-format git

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
