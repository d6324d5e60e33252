#!/usr/bin/env bash
# Makes the Debian package of the build tree with cpack below a scratch
# folder and checks it with lintian: no error and no warning, and the fields
# a user and a packager read.
#   lintian.sh BUILD_DIR SCRATCH
set -euo pipefail
build_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$(ls "$scratch"/*.deb)
failed=0
fail() { echo "package: $*" >&2; failed=1; }

# lintian says it runs as root on its standard error; its findings go to standard output.
status=0
findings=$(lintian --fail-on error,warning "$deb" 2>/dev/null) || status=$?
[ "$status" -eq 0 ] && [ -z "$findings" ] || fail "lintian ($status): $findings"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Homepage) == https://* ]] || fail "Homepage: $(field Homepage)"
contents=$(dpkg-deb --contents "$deb")
for wanted in usr/share/doc/the-file-snabber/copyright usr/share/doc/the-file-snabber/changelog.Debian.gz \
              usr/share/man/man1/snabber-cli.1.gz usr/share/man/man1/the-file-snabber.1.gz \
              usr/share/mime/packages/se.tovrik.TheFileSnabber.xml; do
    grep -q " \./$wanted$" <<<"$contents" || fail "not in the package: $wanted"
done
rm -rf "$scratch"
exit "$failed"
