#!/usr/bin/env bash
# Lays out the demo base folder inside the build tree: a registry store whose RootPath points
# at the demo base folder, so a program started with OSTREL_REGISTRY_DIR set finds it.
set -euo pipefail
build_dir=$(cd "${1:?build folder}" && pwd)
demo="$build_dir/demo"
base="$demo/base"
registry="$demo/registry"
mkdir -p "$base" "$registry"

hklm="$registry/HKEY_LOCAL_MACHINE.ini"
if [ ! -f "$hklm" ]; then
  printf '[Software\\Ostrel\\DUREdeduro]\r\nRootPath=%s\r\n' "$base" > "$hklm"
fi
echo "$demo"
