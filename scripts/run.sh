#!/usr/bin/env bash
# Sets up, builds, creates the demo database when it is missing and starts the host program
# (vorne-host), which loads the stock report plug-in. Without a display the host runs under
# a virtual X server (xvfb-run), and the script says so.
#
#   bash scripts/run.sh [vorne-host options]
#
# The demo database goes to $VORNE_DEMO_DB (default build/demo-db), created there by the host
# when it is missing (--create-demo); a --database given by hand is used as it is. Its generated account
# and role passwords are written, mode 0600, to the deployment settings file
# ($VORNE_SETTINGS, default build/bin/vorne.ini), from which the host and the plug-in read
# them; nothing is built in.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target vorne-host vorne_estoque vorne-db vorne-report vorne_erp_routines

case $build in /*) ;; *) build=$root/$build ;; esac
db=${VORNE_DEMO_DB:-$build/demo-db}
export VORNE_SETTINGS=${VORNE_SETTINGS:-$build/bin/vorne.ini}
# The demo database is created by the host, asked in so many words (--create-demo), and only
# in the demo folder: a --database given by hand is never created.
host_args=(--database "$db" --create-demo)
for arg in "$@"; do
  case $arg in -d|--database|--database=*|-d*) host_args=() ;; esac
done
if [ ${#host_args[@]} -gt 0 ] && [ ! -e "$db/VORNE.sqlite" ]; then
  echo "Creating the demo database in $db (settings: $VORNE_SETTINGS)"
fi

# Qt wants a private runtime folder; give it one when the session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorne-runtime.XXXXXX")
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

host=("$build/bin/vorne-host" "${host_args[@]}" "$@")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "${host[@]}"
else
  echo "No display found: starting vorne-host under Xvfb (xvfb-run). The window is drawn on"
  echo "the virtual display; stop the host with Ctrl+C (it closes as if its window were closed)."
  # The virtual server runs in a session of its own, so Ctrl+C reaches only this script,
  # which asks the host to close; the server goes once the host has finished with it.
  setsid xvfb-run -a -s "-screen 0 1280x800x24" "${host[@]}" &
  runner=$!
  stop_host() {
    local pid
    pid=$(ps -o pid=,comm= --ppid "$runner" | awk '$2 == "vorne-host" {print $1}')
    if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; fi
  }
  trap stop_host INT TERM
  while :; do
    status=0
    wait "$runner" || status=$?
    # A trapped signal interrupts wait; keep waiting until the host has really ended.
    kill -0 "$runner" 2>/dev/null || break
  done
  exit "$status"
fi
