#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: its control
# fields, that it holds exactly the program's files, the desktop entry, the
# AppStream data (errors fail, warnings are listed), lintian (errors fail),
# and that the program unpacked from it answers --version and --help without
# a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh desktop-file-utils appstream lintian

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
scripts/package.sh | tee "$scratch/package.log"
deb=$(tail -n 1 "$scratch/package.log")
echo "== $deb"
dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
[[ $(field Package) == orvane-setup ]] || fail "package name $(field Package)"
depends=$(field Depends | tr ',' '\n' | awk '{ print $1 }')
# Named ones, and some that only dpkg-shlibdeps finds.
for needed in pcscd qt6-qpa-plugins libqt6widgets6 libqt6serialport6 libpcsclite1; do
    grep -qx "$needed" <<<"$depends" || fail "Depends lacks $needed"
done
[[ $(field Recommends) == libccid ]] || fail "Recommends: $(field Recommends)"

echo "== contents"
dpkg-deb --contents "$deb"
app=com.orvane.SetupUtility
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected="./usr/bin/orvane-setup
./usr/lib/$multiarch/orvane-setup/orvane-charts.so
./usr/share/applications/$app.desktop
./usr/share/doc/orvane-setup/changelog.gz
./usr/share/doc/orvane-setup/copyright
./usr/share/icons/hicolor/scalable/apps/$app.svg
./usr/share/man/man1/orvane-setup.1.gz
./usr/share/metainfo/$app.metainfo.xml"
# Files only: the folders follow from them.
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
diff -u <(echo "$expected") <(echo "$actual") || fail "the package's files differ"
[[ $(dpkg-deb --contents "$deb" | awk '$6 == "./usr/bin/orvane-setup" { print $1 }') == -rwxr-xr-x ]] \
    || fail "the program is not executable by all"

root=$scratch/root
dpkg -x "$deb" "$root"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop entry"

echo "== appstreamcli validate"
appstream=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || true
echo "$appstream"
grep -q 'Validation \(was successful\|failed\)' <<<"$appstream" || fail "appstreamcli did not run"
! grep -q '^ *E: ' <<<"$appstream" || fail "AppStream errors"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/usr/share/metainfo/$app.metainfo.xml" | head -n 1)
[[ $release == "$version" ]] || fail "latest AppStream release $release, package $version"
changelog=$(zcat "$root/usr/share/doc/orvane-setup/changelog.gz" \
    | dpkg-parsechangelog --file - --show-field Version)
[[ $changelog == "$version" ]] || fail "latest changelog entry $changelog, package $version"

echo "== lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian errors"

echo "== the unpacked program, without a display"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/orvane-setup" "$@"; }
[[ $(run --version) == "orvane-setup $version" ]] || fail "--version: $(run --version)"
help=$(run --help) || fail "--help exit status"
[[ $help == *--data-dir* ]] || fail "--help: $help"
status=0
run --no-such-option 2>/dev/null || status=$?
[[ $status -eq 2 ]] || fail "an unknown option exits with $status"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "Package checks passed: $deb"
