#!/usr/bin/env bash
# Builds dist/tarnview_VERSION_amd64.deb from the release tree: tarnhost
# (with its service, settings and system user), tarnxfr and trcdump, each
# with its manual page. The package is checked with lintian and lands in
# dist/ only when lintian finds nothing to say.
#
#   TARN_ROOT   the source tree (default: two folders up)
#   TARN_BUILD  the build folder holding release/ (default: TARN_ROOT/build)
#   TARN_DIST   where the package goes (default: TARN_ROOT/dist)
set -euo pipefail
TARN_ROOT=${TARN_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
TARN_BUILD=${TARN_BUILD:-$TARN_ROOT/build}
TARN_DIST=${TARN_DIST:-$TARN_ROOT/dist}
here=$TARN_ROOT/tools/package/debian
release=$TARN_BUILD/release
say() { printf 'debian.sh: %s\n' "$*" >&2; }

version=$(sed -n 's/^#define TARN_VERSION_STRING "\(.*\)"$/\1/p' "$release/generated/tarn_version.h" 2>/dev/null || true)
[ -n "$version" ] || { say "no release tree in $release (./tarn package builds it)"; exit 1; }
for program in tarnhost tarnxfr trcdump; do
  [ -x "$release/bin/$program" ] || { say "$release/bin/$program is not built"; exit 1; }
done
# The changelog records each version the project's one version number names.
logged=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
[ "$logged" = "$version" ] || { say "the changelog's last entry is $logged, the version is $version"; exit 1; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$here/changelog" -S Timestamp)}

work=$TARN_BUILD/package/debian
root=$work/tarnview
rm -rf "$work"
mkdir -p "$root/DEBIAN"

for program in tarnhost tarnxfr trcdump; do
  install -D -m 0755 "$release/bin/$program" "$root/usr/bin/$program"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/$program"
  install -D -m 0644 "$TARN_ROOT/docs/man/$program.1" "$root/usr/share/man/man1/$program.1"
  gzip -9n "$root/usr/share/man/man1/$program.1"
done
install -D -m 0644 "$here/tarnhost.conf" "$root/etc/tarnhost/tarnhost.conf"
install -D -m 0644 "$here/tarnhost.service" "$root/lib/systemd/system/tarnhost.service"
install -D -m 0644 "$here/copyright" "$root/usr/share/doc/tarnview/copyright"
install -D -m 0644 "$here/changelog" "$root/usr/share/doc/tarnview/changelog"
install -D -m 0644 "$here/lintian-overrides" "$root/usr/share/lintian/overrides/tarnview"
gzip -9n "$root/usr/share/doc/tarnview/changelog"
for script in postinst prerm postrm; do
  install -m 0755 "$here/$script" "$root/DEBIAN/$script"
done
echo /etc/tarnhost/tarnhost.conf >"$root/DEBIAN/conffiles"
chmod 0644 "$root/DEBIAN/conffiles"

# The libraries the programs link, with the versions their symbols need.
mkdir -p "$work/shlibs/debian"
printf 'Source: tarnview\n\nPackage: tarnview\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
shlibs=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e"$root/usr/bin/tarnhost" -e"$root/usr/bin/tarnxfr" \
  -e"$root/usr/bin/trcdump" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { say "dpkg-shlibdeps found no libraries"; exit 1; }
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$size/" -e "s/@SHLIBS_DEPENDS@/$shlibs/" \
  "$here/control.in" >"$root/DEBIAN/control"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -depth -newermt "@$SOURCE_DATE_EPOCH" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

deb=tarnview_${version}_amd64.deb
mkdir -p "$TARN_DIST"
dpkg-deb --root-owner-group -Zxz --build "$root" "$work/$deb" >/dev/null
# Any tag lintian gives fails the build; those that stay are overridden in
# the package, each with its reason.
# (lintian's advice against running as root is no finding.)
if ! lintian --fail-on error,warning,info,pedantic --display-info --pedantic "$work/$deb" >"$work/lintian.log" \
  2> >(grep -v 'running with root privileges is not recommended' >&2) ||
  [ -s "$work/lintian.log" ]; then
  cat "$work/lintian.log" >&2
  say "lintian found the above in $deb"
  exit 1
fi
mv "$work/$deb" "$TARN_DIST/$deb"
say "built $TARN_DIST/$deb"
