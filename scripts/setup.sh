#!/bin/sh
# Installs the Debian packages that building and testing quennar need, when
# they are missing. Safe to run again: it does nothing when all are present.
set -eu

PACKAGES="cmake ninja-build g++ make libgmp-dev liblpsolve55-dev flex bison \
libgtest-dev libgmock-dev libisl-dev qepcad python3"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages:$missing (run as root to install them)" >&2
        exit 1
    fi
    echo "setup: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
