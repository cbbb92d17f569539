#!/bin/sh
# Set-up, release build when needed, then build/quennar on the given file
# (with any options before it).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh" >&2
if [ ! -f "$here/build/build.ninja" ]; then
    cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$here/build" --target quennar >/dev/null
exec "$here/build/quennar" "$@"
