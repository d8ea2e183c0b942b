#!/usr/bin/env bash
# The layer check on a copy of src/: it passes as the tree stands, and fails, naming the file
# and the line, once formats/ includes console/ (only commands/, editor/ and app/ may).
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/src" "$work/src"

if ! out=$(python3 "$here/tools/check_layers.py" --root "$work"); then
    echo "the unchanged tree fails the layer check:"; echo "$out"; exit 1
fi
printf '#pragma once\n#include "console/console.h"\n' > "$work/src/formats/planted.h"
if out=$(python3 "$here/tools/check_layers.py" --root "$work"); then
    echo "a planted include of console/ from formats/ passed the layer check:"; echo "$out"; exit 1
fi
expected='src/formats/planted.h:2: formats/ may not include console/ (#include "console/console.h")'
if ! grep -qxF "$expected" <<<"$out"; then
    echo "the layer check did not name the planted include:"; echo "$out"; exit 1
fi
echo "layer check: the planted include is caught"
