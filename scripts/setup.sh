#!/bin/sh
# Installs the Debian packages that building and testing quennar need, when
# they are missing. Safe to run again: it does nothing, and prints nothing,
# when all are present. Everything it prints goes to standard error, so that
# the standard output of the scripts that call it stays quennar's own.
set -eu
exec 1>&2

PACKAGES="cmake ninja-build g++ make libgmp-dev liblpsolve55-dev flex bison \
libgtest-dev libgmock-dev libisl-dev qepcad python3"

# Seconds to wait for another package manager (an unattended upgrade, say)
# to release the dpkg and package-list locks before giving up.
LOCK_TIMEOUT=600

# Runs apt-get with the given arguments. apt-get waits for the dpkg lock by
# itself (DPkg::Lock::Timeout), but not for the locks of the package lists
# and of the download cache: while it fails on one of those, it is run again
# every 5 seconds, LOCK_TIMEOUT seconds at most. Its errors are collected in
# $log and then shown.
apt_get() {
    waited=0
    while :; do
        apt-get -o DPkg::Lock::Timeout="$LOCK_TIMEOUT" "$@" 2>"$log" && { cat "$log"; return 0; }
        status=$?
        cat "$log"
        if ! grep -q -e "Could not get lock" -e "Unable to lock" "$log" || [ "$waited" -ge "$LOCK_TIMEOUT" ]; then
            return "$status"
        fi
        echo "setup: another package manager holds a lock; trying again in 5 s"
        sleep 5
        waited=$((waited + 5))
    done
}

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages:$missing (run as root to install them)"
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    echo "setup: updating the package lists"
    apt_get update -qq
    echo "setup: installing$missing"
    # shellcheck disable=SC2086
    apt_get install -y -qq --no-install-recommends $missing
    echo "setup: packages installed"
fi
