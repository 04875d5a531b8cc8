#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it:
#   - its files are exactly what the install rules install, all under /usr;
#   - every manual page doc/NAME.1 comes with its program /usr/bin/NAME, and
#     every program with its page; the guides and examples are there;
#   - the packaged programs run and assemble an example without an error.
# In CI (CI=true, as root on a machine thrown away afterwards) it also
# installs the package with apt-get, runs the installed programs, removes
# the package and checks that nothing of it is left.
#
#   bash scripts/check-package.sh [build folder]     (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "package check: $*" >&2
    exit 1
}

[ -f "$build/CMakeCache.txt" ] || fail "$build is not a build folder: build first (bash scripts/test.sh release)"
rm -f "$build"/as85_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/as85_*.deb)
[ -f "${debs[0]}" ] || fail "cpack -G DEB made no as85_*.deb in $build"
deb=${debs[0]}
echo "== $deb"
dpkg-deb --info "$deb"

# The files of the package, as absolute paths, and those the install rules
# put under a prefix of /usr.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }' | sort >"$work/packaged"
DESTDIR=$work/staged cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/staged" && find . ! -type d | sed 's/^\.//' | sort) >"$work/installed"
echo "== files"
cat "$work/packaged"
if ! diff -u "$work/installed" "$work/packaged"; then
    fail "the package's files differ from what the install rules install (- installed, + packaged)"
fi

has() { grep -qx "$1" "$work/packaged" || fail "the package lacks $1"; }
outside=$(grep -v -e '^/usr/bin/' -e '^/usr/share/man/man1/' -e '^/usr/share/doc/as85/' "$work/packaged" || true)
[ -z "$outside" ] || fail "the package puts files where no rule says: $outside"
programs=()
for page in doc/*.1; do
    name=$(basename "$page" .1)
    programs+=("$name")
    has "/usr/bin/$name"
    has "/usr/share/man/man1/$name.1"
done
for program in $(grep '^/usr/bin/' "$work/packaged"); do
    has "/usr/share/man/man1/$(basename "$program").1"
done
for required in /usr/bin/as85 /usr/bin/as85lst /usr/share/doc/as85/README.md; do
    has "$required"
done
# The guide's chapters beside it, where its links lead.
for chapter in doc/*.md doc/*.png; do
    has "/usr/share/doc/as85/$chapter"
done
for example in examples/*.asm; do
    has "/usr/share/doc/as85/$example"
done
dpkg-deb --field "$deb" Depends | grep -q 'libstdc++6' ||
    fail "the package does not depend on the C++ runtime: $(dpkg-deb --field "$deb" Depends)"

# The packaged programs themselves, unpacked: as85 assembles an example to
# a clean listing, and the companion turns that listing into Intel HEX.
dpkg-deb --extract "$deb" "$work/unpacked"
cp "$work/unpacked/usr/share/doc/as85/examples/multiply.asm" "$work/"
check_programs() {
    local bin=$1
    rm -f "$work"/multiply.{LST,HEX,IHX}
    "$bin/as85" "$work/multiply.asm" | tr -d '\r' | grep -qx ' No errors.' ||
        fail "$bin/as85 did not assemble multiply.asm cleanly"
    "$bin/as85lst" ihex "$work/multiply.LST" || fail "$bin/as85lst ihex failed"
    tail -n 1 "$work/multiply.IHX" | tr -d '\r' | grep -qx ':00000001FF' ||
        fail "$bin/as85lst wrote no end record"
}
check_programs "$work/unpacked/usr/bin"
echo "== the unpacked programs run"

if [ "${CI:-}" != true ]; then
    echo "not in CI: installing and removing the package is checked there"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "in CI the package check runs as root, to install the package"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$(realpath "$deb")"
[ "$(dpkg-query -W -f '${Status}' as85)" = "install ok installed" ] || fail "apt-get did not install as85"
while read -r file; do
    [ -e "$file" ] || fail "installed package lacks $file"
done <"$work/packaged"
check_programs /usr/bin
for name in "${programs[@]}"; do
    [ "$(command -v "$name")" = "/usr/bin/$name" ] || fail "$name is not on the PATH after installing"
done
if command -v man >/dev/null; then
    for name in "${programs[@]}"; do
        man -w "$name" >/dev/null || fail "man does not find the page of $name"
    done
fi
echo "== installed with apt-get"

apt-get remove -y -q as85
status=$(dpkg-query -W -f '${Status}' as85 2>/dev/null || true)
case "$status" in
"" | "unknown ok not-installed" | "deinstall ok config-files") ;;
*) fail "as85 is still installed after apt-get remove: $status" ;;
esac
while read -r file; do
    [ ! -e "$file" ] || fail "$file is left after apt-get remove"
done <"$work/packaged"
echo "== removed with apt-get, nothing left"
