#!/usr/bin/env bash
# cpack makes a Debian package of the program and its man page, with the
# shared libraries it needs as dependencies, and the program in it runs.
set -eu
build="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/morvik-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
package=$(ls "$work"/morvik-input_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
for library in libxcb1 libxcb-xtest0 libxkbcommon-x11-0 libturbojpeg0 libpixman-1-0 libstdc++6; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for file in ./usr/bin/morvik-input ./usr/share/man/man1/morvik-input.1.gz; do
  grep -qx -- "$file" <<<"$contents" || { echo "the package lacks $file"; exit 1; }
done
dpkg-deb -x "$package" "$work/root"
version=$("$work/root/usr/bin/morvik-input" --version)
[ "$version" = "morvik-input $(dpkg-deb -f "$package" Version)" ] || { echo "--version says: $version"; exit 1; }
echo "$(basename "$package"): $depends"
