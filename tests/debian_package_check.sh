#!/usr/bin/env bash
# cpack makes a Debian package of the program, its capture, keyboard, Wayland
# and KDE modules (with the KDE clipboard's keeper), kwin's authorisation of
# the program, its man page, its documents and its licence, with the
# shared libraries they need as dependencies, and the program in it runs,
# presses a key and takes a shot through its modules; so does the program that
# `cmake --install` puts in a prefix.
set -eu
build="$1"
source=$(cd "$(dirname "$0")/.." && pwd)
cxx_runtime="${2:-linked}"  # linked: in the program; shared: a dependency
work=$(mktemp -d "${TMPDIR:-/tmp}/morvik-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
package=$(ls "$work"/morvik-input_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
for library in libxcb1 libxcb-xtest0 libxkbcommon-x11-0 libxcb-xkb1 libturbojpeg0 libpixman-1-0; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
# The C++ runtime is linked in (one-shot start-up); the system's libraries,
# which get security updates, stay shared.
if grep -q "libstdc++6" <<<"$depends"; then runtime_dependency=shared; else runtime_dependency=linked; fi
[ "$runtime_dependency" = "$cxx_runtime" ] || { echo "C++ runtime $runtime_dependency, expected $cxx_runtime: $depends"; exit 1; }
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
module=$(grep -x -- './usr/lib/.*morvik-input/morvik-input-capture.so' <<<"$contents" || true)
[ -n "$module" ] || { echo "the package lacks the capture module: $contents"; exit 1; }
keyboard_module=${module%/*}/morvik-input-keyboard.so
grep -qx -- "$keyboard_module" <<<"$contents" || { echo "the package lacks the keyboard module: $contents"; exit 1; }
# The Wayland backend, beside it, exporting its entry alone.
wayland_module=$(grep -x -- './usr/lib/.*morvik-input/morvik-input-wayland.so' <<<"$contents" || true)
[ -n "$wayland_module" ] || { echo "the package lacks the Wayland module: $contents"; exit 1; }
grep -q libwayland-client0 <<<"$depends" || { echo "Depends lacks libwayland-client0: $depends"; exit 1; }
# The KDE backend and the keeper of the clipboard beside it, and kwin's
# authorisation of the installed program: its Exec is where the program is.
kde_module=${module%/*}/morvik-input-kde.so
for file in "$kde_module" "${module%/*}/morvik-input-clipboard-keeper" ./usr/share/applications/org.morvik.input.desktop; do
  grep -qx -- "$file" <<<"$contents" || { echo "the package lacks $file"; exit 1; }
done
# The GNOME backend, beside it too; its capture reads PipeWire.
gnome_module=${module%/*}/morvik-input-gnome.so
grep -qx -- "$gnome_module" <<<"$contents" || { echo "the package lacks the GNOME module: $contents"; exit 1; }
grep -q libpipewire-0.3-0 <<<"$depends" || { echo "Depends lacks libpipewire-0.3-0: $depends"; exit 1; }
for file in ./usr/bin/morvik-input ./usr/share/man/man1/morvik-input.1.gz; do
  grep -qx -- "$file" <<<"$contents" || { echo "the package lacks $file"; exit 1; }
done
# Every document, and the licence where Debian looks for it.
docs=./usr/share/doc/morvik-input
for document in "$source"/docs/*.md copyright; do
  grep -qx -- "$docs/${document##*/}" <<<"$contents" || { echo "the package lacks $docs/${document##*/}"; exit 1; }
done
dpkg-deb -x "$package" "$work/root"
# The documents that the man page names are those in the package.
named=$(zcat "$work/root/usr/share/man/man1/morvik-input.1.gz" | grep -oE '[a-z0-9]+\.md' | sort -u)
[ -n "$named" ] || { echo "the man page names no document"; exit 1; }
for document in $named; do
  [ -f "$work/root/$docs/$document" ] || { echo "the man page names $document, which the package lacks"; exit 1; }
done
# The copyright file is in Debian's machine-readable format, and its MIT text
# is the licence's, word for word.
copyright="$work/root/$docs/copyright"
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  { echo "the copyright file is not in the machine-readable format: $(head -1 "$copyright")"; exit 1; }
stated=$(awk '/^License: MIT$/ { text = 1; next } text && /^ / { sub(/^ /, ""); print ($0 == "." ? "" : $0); next } { text = 0 }' \
         "$copyright")
licence=$(sed -n '/^Permission/,$p' "$source/LICENSE")
[ "$stated" = "$licence" ] || { echo "the copyright file's MIT text is not that of LICENSE"; exit 1; }
# Each files paragraph names its holders and a licence whose text is given.
awk -v RS= '/^Files:/ { if ($0 !~ /\nCopyright: / || $0 !~ /\nLicense: /) { print "a files paragraph lacks its copyright or licence:\n" $0; bad = 1 }
                        match($0, /\nLicense: [^\n]+/); used[substr($0, RSTART + 10, RLENGTH - 10)] = 1 }
            /^License: / { if (split($0, lines, "\n") > 1) given[substr(lines[1], 10)] = 1 }
            END { for (name in used) if (!(name in given)) { print "no text of the licence " name; bad = 1 }; exit bad }' "$copyright" ||
  exit 1
exported=$(nm -D --defined-only "$work/root/$wayland_module" | awk '{print $3}')
[ "$exported" = morvik_wayland_backend ] || { echo "the Wayland module exports: $exported"; exit 1; }
exported=$(nm -D --defined-only "$work/root/$kde_module" | awk '{print $3}')
[ "$exported" = morvik_kde_backend ] || { echo "the KDE module exports: $exported"; exit 1; }
entry="$work/root/usr/share/applications/org.morvik.input.desktop"
grep -qx 'Exec=/usr/bin/morvik-input' "$entry" || { echo "the desktop entry's Exec: $(grep Exec "$entry")"; exit 1; }
grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' "$entry" || { echo "the desktop entry lacks fake input"; exit 1; }
grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$entry" ||
  { echo "the desktop entry lacks ScreenShot2"; exit 1; }
exported=$(nm -D --defined-only "$work/root/$gnome_module" | awk '{print $3}')
[ "$exported" = morvik_gnome_backend ] || { echo "the GNOME module exports: $exported"; exit 1; }
version=$("$work/root/usr/bin/morvik-input" --version)
[ "$version" = "morvik-input $(dpkg-deb -f "$package" Version)" ] || { echo "--version says: $version"; exit 1; }

# A private X server for the shots, stopped with the script.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 320x200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
read -r -t 20 -u "$display_fd" number || { echo "Xvfb did not start"; exit 1; }

# Everything the program and its modules load is found, from the package or
# the system, and serve mode loads the modules: the key goes out, the shot is
# a JPEG.
check_program() {  # PROGRAM MODULE WHAT (the keyboard, Wayland, KDE and GNOME modules beside the capture module)
  missing=$(ldd "$1" "$2" "$(dirname "$2")/morvik-input-keyboard.so" "$(dirname "$2")/morvik-input-wayland.so" \
              "$(dirname "$2")/morvik-input-kde.so" "$(dirname "$2")/morvik-input-clipboard-keeper" \
              "$(dirname "$2")/morvik-input-gnome.so" | grep 'not found' || true)
  [ -z "$missing" ] || { echo "the $3 program lacks: $missing"; exit 1; }
  reply=$(printf '1 key a\n2 shot 32 20\n' | DISPLAY=":$number" timeout 20 "$1" serve)
  [[ "$reply" == "1 ok "$'\n'"2 ok /9j/"* ]] || { echo "the $3 program's key and shot: ${reply:0:200}"; exit 1; }
  # The program finds its Wayland module: forced onto a compositor that is
  # not there, it says so, not that the module is missing.
  said=$(WAYLAND_DISPLAY=/nonexistent/wayland-9 MORVIK_INPUT_BACKEND=wayland "$1" info 2>&1 >/dev/null)
  [[ "$said" == *"Impossible de joindre le compositeur Wayland"* ]] || { echo "the $3 program on Wayland: $said"; exit 1; }
  said=$(WAYLAND_DISPLAY=/nonexistent/wayland-9 MORVIK_INPUT_BACKEND=kde "$1" info 2>&1 >/dev/null)
  [[ "$said" == *"bureau KDE demandé"*"Impossible de joindre le compositeur Wayland"* ]] ||
    { echo "the $3 program on KDE: $said"; exit 1; }
  # And its GNOME module: forced onto a session bus that is not there, the same.
  said=$(DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus MORVIK_INPUT_BACKEND=gnome "$1" info 2>&1 >/dev/null)
  [[ "$said" == *"Impossible de joindre le bus de session D-Bus"* ]] || { echo "the $3 program on GNOME: $said"; exit 1; }
}
check_program "$work/root/usr/bin/morvik-input" "$work/root/$module" packaged
# The same from `cmake --install` into a prefix of its own.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ "$("$work/prefix/bin/morvik-input" --version)" = "$version" ] || { echo "the installed program does not run"; exit 1; }
check_program "$work/prefix/bin/morvik-input" "$work/prefix/${module#./usr/}" installed
echo "$(basename "$package"): $depends"
