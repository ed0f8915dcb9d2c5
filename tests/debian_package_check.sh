#!/usr/bin/env bash
# cpack makes a Debian package of the program and its man page, with the
# shared libraries it needs as dependencies, and the program in it runs; so
# does the program that `cmake --install` puts in a prefix.
set -eu
build="$1"
cxx_runtime="${2:-linked}"  # linked: in the program; shared: a dependency
work=$(mktemp -d "${TMPDIR:-/tmp}/morvik-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
package=$(ls "$work"/morvik-input_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
for library in libxcb1 libxcb-xtest0 libxkbcommon-x11-0 libturbojpeg0 libpixman-1-0; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
# The C++ runtime is linked in (one-shot start-up); the system's libraries,
# which get security updates, stay shared.
if grep -q "libstdc++6" <<<"$depends"; then runtime_dependency=shared; else runtime_dependency=linked; fi
[ "$runtime_dependency" = "$cxx_runtime" ] || { echo "C++ runtime $runtime_dependency, expected $cxx_runtime: $depends"; exit 1; }
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for file in ./usr/bin/morvik-input ./usr/share/man/man1/morvik-input.1.gz; do
  grep -qx -- "$file" <<<"$contents" || { echo "the package lacks $file"; exit 1; }
done
dpkg-deb -x "$package" "$work/root"
version=$("$work/root/usr/bin/morvik-input" --version)
[ "$version" = "morvik-input $(dpkg-deb -f "$package" Version)" ] || { echo "--version says: $version"; exit 1; }
# Everything it loads is found, from the package or the system.
missing=$(ldd "$work/root/usr/bin/morvik-input" | grep 'not found' || true)
[ -z "$missing" ] || { echo "the packaged program lacks: $missing"; exit 1; }
# The same from `cmake --install` into a prefix of its own.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ "$("$work/prefix/bin/morvik-input" --version)" = "$version" ] || { echo "the installed program does not run"; exit 1; }
missing=$(ldd "$work/prefix/bin/morvik-input" | grep 'not found' || true)
[ -z "$missing" ] || { echo "the installed program lacks: $missing"; exit 1; }
echo "$(basename "$package"): $depends"
