#!/bin/sh
# The cluster path of estim_study for real: an octave-pserver of the parallel package on this
# machine, reached through 127.0.0.1, and a client that runs test_study_cluster.m against it.
#   run_cluster_test.sh OCTAVE_CLI MEX_DIR SOURCE_DIR
# The server takes no authentication and listens on every address it has, so it runs in a
# network namespace of its own, where the only address is the loopback one. It refuses to run
# as root, so it runs as nobody, which may not read the tree where it was checked out: the
# helpers, the MEX files and the tests go to a world-readable folder of the test's own first.
# Its pid file is named after the host, so the namespace has a host name of its own too.
# Everything is bounded in time, and the server, its processes and the folder are removed on
# the way out, on failure too. Exit 77 (skipped) where no namespace can be made (not root, no
# unshare).
octave=$1 mex_dir=$2 source_dir=$3
server=/usr/libexec/octave-pserver
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null || ! command -v runuser >/dev/null \
   || [ ! -x "$server" ] || ! unshare --net --uts true 2>/dev/null; then
  echo "skipped: needs root, unshare, runuser and $server"
  exit 77
fi
export octave mex_dir source_dir server
exec timeout -k 10 300 unshare --net --uts sh -c '
  set -u
  ip link set lo up || exit 1
  hostname "estim-cluster-test-$$" || exit 1
  pidfile=/tmp/.octave-$(hostname).pid
  work=$(mktemp -d /tmp/estim-cluster.XXXXXX) || exit 1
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
      rm -f "$pidfile"
    fi
    rm -rf "$work" /tmp/octave_error-"$(hostname)"*.log  # the folder, and what the server logged
    return 0
  }
  trap stop_server EXIT
  chmod 755 "$work"
  mkdir -m 777 "$work/home"
  cp -r "$mex_dir" "$work/mex" && cp -r "$source_dir/matlab" "$work/matlab" &&
    cp -r "$source_dir/tests/octave/common" "$work/common" &&
    cp -r "$source_dir/tests/octave/study" "$work/study" && chmod -R a+rX "$work" || exit 1
  runuser -u nobody -- env HOME="$work/home" "$server" --octave-binary "$octave" --no-auth >/dev/null || exit 1
  for i in $(seq 50); do [ -f "$pidfile" ] && break; sleep 0.1; done
  [ -f "$pidfile" ] || { echo "the server did not start"; exit 1; }
  cd "$work" || exit 1
  timeout -k 5 240 "$octave" --no-gui --norc --quiet --eval "addpath(\"$work/mex\"); addpath(\"$work/matlab\"); addpath(\"$work/common\"); addpath(\"$work/study\"); try, test_study_cluster; catch err, disp(err.message); exit(1); end; exit(0);"
'
