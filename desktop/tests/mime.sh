#!/usr/bin/env bash
# Installs the build below a scratch folder, builds the MIME database and the
# desktop files' cache there as a package's triggers do, and asks the
# desktop's own tools: gio names a series' first piece by its type, and
# xdg-mime and gio give the program as the application for it.
#   mime.sh BUILD_DIR SCRATCH
set -euo pipefail
build_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/files"
DESTDIR="$scratch/root" cmake --install "$build_dir" --prefix /usr --component Unspecified >/dev/null
rm -f "$build_dir/install_manifest_Unspecified.txt"
share="$scratch/root/usr/share"

# The desktop's environment alone: no user's choices, no desktop of its own;
# the installed program on the path, where gio looks for what a desktop file runs.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID XDG_SESSION_DESKTOP
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_DATA_DIRS="$share:/usr/share" GIO_USE_VFS=local PATH="$scratch/root/usr/bin:$PATH"
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
type=application/x-snabbed-piece
desktop=se.tovrik.TheFileSnabber.desktop
failed=0
fail() { echo "mime: $*" >&2; failed=1; }

for name in Setup.exe.Snabbed_1 Setup.exe.Snabbed_01 Setup.exe.Snabbed_0000000001 Setup.exe.001 xaa x00; do
    printf 'piece' >"$scratch/files/$name"
    found=$(gio info -a standard::content-type "$scratch/files/$name" | sed -n 's/^ *standard::content-type: //p')
    [ "$found" = "$type" ] || fail "gio gives $name the type '$found'"
done
for name in Setup.exe.Snabbed_2 Setup.exe.002 xab; do
    printf 'piece' >"$scratch/files/$name"
    found=$(gio info -a standard::content-type "$scratch/files/$name" | sed -n 's/^ *standard::content-type: //p')
    [ "$found" != "$type" ] || fail "gio takes $name for a first piece"
done

default=$(xdg-mime query default "$type")
[ "$default" = "$desktop" ] || fail "xdg-mime query default $type gives '$default'"
gio mime "$type" >"$scratch/gio-mime.txt"
grep -q "^Default application for .*$type.*: $desktop$" "$scratch/gio-mime.txt" || fail "gio mime: $(cat "$scratch/gio-mime.txt")"
# For splitting any file: listed among the applications of plain bytes.
grep -qx "[[:space:]]*$desktop" <<<"$(gio mime application/octet-stream)" || fail "gio mime lists no $desktop for application/octet-stream"
rm -rf "$scratch"
exit "$failed"
