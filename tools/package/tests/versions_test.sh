#!/usr/bin/env bash
# versions_test.sh VERSION TARNHOST TARNXFR TRCDUMP: each program's --version
# prints "NAME VERSION" alone and exits 0.
set -uo pipefail
version=$1; shift
status=0
for program in "$@"; do
  name=$(basename "$program")
  out=$("$program" --version 2>/tmp/versions-test-err.$$)
  rc=$?
  if [ $rc -ne 0 ] || [ "$out" != "$name $version" ] || [ -s /tmp/versions-test-err.$$ ]; then
    echo "FAIL: $name --version gave status $rc, \"$out\" (expected \"$name $version\")" >&2
    status=1
  fi
done
rm -f /tmp/versions-test-err.$$
exit $status
