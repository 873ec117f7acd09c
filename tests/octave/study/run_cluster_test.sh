#!/bin/sh
# The cluster path of estim_study for real: an octave-pserver of the parallel package on this
# machine, reached through 127.0.0.1, and a client that runs test_study_cluster.m against it.
#   run_cluster_test.sh OCTAVE_CLI MEX_DIR SOURCE_DIR
# The server takes no authentication and listens on every address it has, so it runs in a
# network namespace of its own, where the only address is the loopback one, with a private
# /tmp for its pid file; it refuses to run as root, so it runs as nobody. Everything is bounded
# in time, and the server and its processes are ended on the way out, on failure too.
# Exit 77 (skipped) where no namespace can be made (not root, no unshare).
octave=$1 mex_dir=$2 source_dir=$3
server=/usr/libexec/octave-pserver
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null || ! command -v runuser >/dev/null \
   || [ ! -x "$server" ] || ! unshare --net --mount true 2>/dev/null; then
  echo "skipped: needs root, unshare, runuser and $server"
  exit 77
fi
export octave mex_dir source_dir server
exec timeout -k 10 300 unshare --net --mount sh -c '
  set -u
  ip link set lo up || exit 1
  mount -t tmpfs tmpfs /tmp || exit 1
  mkdir -m 777 /tmp/home
  pidfile=/tmp/.octave-$(hostname).pid
  tree() {  # a process and its descendants, by their ids
    echo "$1"
    for child in $(ps -o pid= --ppid "$1"); do tree "$child"; done
  }
  stop_server() {
    if [ -f "$pidfile" ]; then
      pids=$(tree "$(cat "$pidfile")")
      kill $pids 2>/dev/null
      sleep 0.5
      kill -9 $pids 2>/dev/null
    fi
    return 0
  }
  trap stop_server EXIT
  runuser -u nobody -- env HOME=/tmp/home "$server" --octave-binary "$octave" --no-auth >/dev/null || exit 1
  for i in $(seq 50); do [ -f "$pidfile" ] && break; sleep 0.1; done
  [ -f "$pidfile" ] || { echo "the server did not start"; exit 1; }
  timeout -k 5 240 "$octave" --no-gui --norc --quiet --eval "addpath(\"$mex_dir\"); addpath(\"$source_dir/matlab\"); addpath(\"$source_dir/tests/octave/common\"); addpath(\"$source_dir/tests/octave/study\"); try, test_study_cluster; catch err, disp(err.message); exit(1); end; exit(0);"
'
