#!/bin/bash
# Set-up, release build when needed, then build/quennar on the given file
# (with any options before it). The set-up and the build report their steps
# on standard error and stay quiet when there is nothing to do; standard
# output carries only quennar's output.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
if [ ! -f "$here/build/build.ninja" ]; then
    echo "run.sh: configuring a release build in $here/build" >&2
    cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# The build's progress goes to standard error, less the two lines that an
# up-to-date build prints (the check of the source globs and "no work to
# do"); a failed build ends the script with its status (pipefail).
cmake --build "$here/build" --target quennar 2>&1 |
    { grep --line-buffered -v -e '^\[0/[0-9]*\] Re-checking globbed directories\.\.\.$' \
                             -e '^ninja: no work to do\.$' || true; } >&2
exec "$here/build/quennar" "$@"
