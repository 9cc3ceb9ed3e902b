#!/usr/bin/env bash
# debian_install_test.sh DEB VERSION: as root, the package installs with
# dpkg -i (and again over itself), its programs, manual pages, settings and
# service unit work, and dpkg -r and dpkg -P take it away again. The machine is left as it was:
# the package, its user and its state folder go at the end, even after a
# failure. Exit 77 (skipped) for other users or where tarnview is installed.
set -uo pipefail
deb=$1 version=$2

[ "$(id -u)" = 0 ] || { echo "skipped: installing a package needs root"; exit 77; }
state() { dpkg-query -W -f='${db:Status-Status}' tarnview 2>/dev/null; }
if [ -n "$(state)" ] && [ "$(state)" != not-installed ]; then
  echo "skipped: tarnview is installed on this machine"
  exit 77
fi
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }

# One installing test on the machine at a time, whichever tree it runs from.
exec 9>/run/lock/tarnview-package-test.lock
flock -w 1800 9 || { echo "FAIL: another package test holds the lock"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  "$@" >/dev/null 2>&1 || fail "$what"
}

# dpkg, waiting while another installation holds its lock.
dpkg_run() {
  local out rc
  for _ in $(seq 600); do
    out=$(dpkg "$@" 2>&1) && return 0
    rc=$?
    grep -q 'lock' <<<"$out" || { echo "$out"; return $rc; }
    sleep 1
  done
  echo "$out"
  return 1
}

user_existed=0 state_existed=0
getent passwd tarnhost >/dev/null && user_existed=1
[ -e /var/lib/tarnhost ] && state_existed=1
work=$(mktemp -d)
cleanup() {
  if [ -n "$(state)" ] && [ "$(state)" != not-installed ]; then
    dpkg_run -P tarnview >/dev/null
  fi
  if [ $user_existed = 0 ] && getent passwd tarnhost >/dev/null; then
    userdel tarnhost
    getent group tarnhost >/dev/null && groupdel tarnhost
  fi
  [ $state_existed = 1 ] || rm -rf /var/lib/tarnhost
  rm -rf "$work"
}
trap cleanup EXIT

# ---- installed --------------------------------------------------------------
out=$(dpkg_run -i "$deb") || { fail "dpkg -i: $out"; exit 1; }

for program in tarnhost tarnxfr trcdump; do
  got=$("/usr/bin/$program" --version 2>&1)
  [ "$got" = "$program $version" ] || fail "$program --version gave \"$got\""
  page=$(man -P cat "$program" 2>&1)
  grep -q -- '--version' <<<"$page" || fail "man $program: $page"
done
grep -q -- '--config' <<<"$(man -P cat tarnhost)" || fail "man tarnhost names no --config"

verify=$(systemd-analyze verify /lib/systemd/system/tarnhost.service 2>&1) ||
  fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify says: $verify"
for setting in User=tarnhost StateDirectory=tarnhost ProtectSystem=strict NoNewPrivileges=yes PrivateTmp=yes \
  ProtectHome=yes "ExecStart=/usr/bin/tarnhost serve --config /etc/tarnhost/tarnhost.conf"; do
  grep -qx -- "$setting" /lib/systemd/system/tarnhost.service || fail "the unit lacks $setting"
done
# The confinement as systemd rates it: exposure 2.0 or less of 10.
exposure=$(systemd-analyze security --offline=yes --threshold=20 /lib/systemd/system/tarnhost.service 2>&1) ||
  fail "the service is too exposed: $(tail -1 <<<"$exposure")"
check "the service is enabled" test -L /etc/systemd/system/multi-user.target.wants/tarnhost.service

IFS=: read -r _ _ uid _ _ home shell <<<"$(getent passwd tarnhost)"
if [ "${uid:-0}" -le 0 ] || [ "$uid" -ge 1000 ]; then fail "tarnhost is not a system user (uid ${uid:-none})"; fi
[ "$home" = /var/lib/tarnhost ] || fail "the home of tarnhost is $home"
[ "$shell" = /usr/sbin/nologin ] || fail "the shell of tarnhost is $shell"
grep -qx /etc/tarnhost/tarnhost.conf /var/lib/dpkg/info/tarnview.conffiles || fail "tarnhost.conf is no conffile"

# Starts tarnhost serve with the settings of $1 (and a database, port and log
# of the test's own), waits until it listens and stops it; its log and
# standard error in $work/log.
serve_with() {
  rm -f "$work/port" "$work/log"
  /usr/bin/tarnhost serve --config "$1" --db "$work/host.db" --listen 127.0.0.1:0 --metrics 0 --port-file "$work/port" \
    --log "$work/log" 2>"$work/stderr" &
  local serve=$! status=0
  for _ in $(seq 500); do [ -s "$work/port" ] || ! kill -0 $serve 2>/dev/null && break; sleep 0.02; done
  if [ -s "$work/port" ]; then kill -TERM $serve; else kill -KILL $serve 2>/dev/null; fi
  wait $serve || status=$?
  cat "$work/stderr" >>"$work/log"
  [ -s "$work/port" ] && [ $status = 0 ]
}
# The shipped settings serve as they stand, and so does every commented
# setting taken in (but the files the machine lacks).
serve_with /etc/tarnhost/tarnhost.conf || fail "tarnhost does not serve with the shipped settings: $(cat "$work/log")"
check "create-db in the shipped settings makes the database" test -s "$work/host.db"
sed -E 's/^#([a-z-]+ = )/\1/' /etc/tarnhost/tarnhost.conf | grep -vE '^(users|tls-cert|tls-key) = ' >"$work/every.conf"
serve_with "$work/every.conf" || fail "tarnhost does not serve with every shipped setting: $(cat "$work/log")"
check "the settings of the shipped file are taken" grep -q 'systems S1,S2, at most 512 conversations' "$work/log"

# ---- installed again over itself: the operator's settings stay -------------
echo "# the operator's own line" >>/etc/tarnhost/tarnhost.conf
out=$(dpkg_run -i "$deb") || fail "dpkg -i over the installed package: $out"
check "an installation over it keeps the operator's settings" grep -q "operator's own line" /etc/tarnhost/tarnhost.conf
check "an installation over it keeps the programs" test -x /usr/bin/tarnhost
check "an installation over it keeps the service enabled" \
  test -L /etc/systemd/system/multi-user.target.wants/tarnhost.service

# ---- removed: the settings stay, as a removal leaves them ------------------
mkdir -p /var/lib/tarnhost
echo "the users' data" >/var/lib/tarnhost/host.db  # as the service's first start leaves it
out=$(dpkg_run -r tarnview) || fail "dpkg -r: $out"
for path in /usr/bin/tarnhost /usr/bin/tarnxfr /usr/bin/trcdump /usr/share/man/man1/tarnhost.1.gz \
  /lib/systemd/system/tarnhost.service /usr/share/doc/tarnview; do
  check "dpkg -r leaves $path" test ! -e "$path"
done
check "dpkg -r keeps the operator's settings" grep -q "operator's own line" /etc/tarnhost/tarnhost.conf

# ---- purged: nothing of the package stays but the database and its owner ---
out=$(dpkg_run -P tarnview) || fail "dpkg -P: $out"
for path in /etc/tarnhost /etc/systemd/system/multi-user.target.wants/tarnhost.service \
  /etc/systemd/system/tarnhost.service /var/lib/systemd/deb-systemd-helper-enabled/tarnhost.service \
  /var/lib/systemd/deb-systemd-helper-masked/tarnhost.service \
  /var/lib/systemd/deb-systemd-helper-enabled/multi-user.target.wants/tarnhost.service; do
  check "dpkg -P leaves $path" test ! -e "$path" -a ! -L "$path"
done
[ -z "$(state)" ] || [ "$(state)" = not-installed ] || fail "dpkg -P leaves the package $(state)"
check "dpkg -P keeps the database" grep -q "the users' data" /var/lib/tarnhost/host.db
check "dpkg -P keeps the user who owns it" getent passwd tarnhost

[ $failures = 0 ] || exit 1
echo "package.debian.install: installed, checked, removed and purged"
