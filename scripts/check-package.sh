#!/usr/bin/env bash
# Builds the Debian package from a build directory and checks what it holds.
# Usage: scripts/check-package.sh build/cmake
set -euo pipefail
build="$(cd "${1:-build/cmake}" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb="$(ls "$out"/kelvorin_*.deb)"
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
status=0
for want in ./usr/bin/kelvorin ./usr/share/man/man1/kelvorin.1.gz ./usr/share/doc/kelvorin/changelog.gz \
  ./usr/share/kelvorin/synchronet/kelvorin.js ./usr/share/kelvorin/synchronet/install-xtrn.ini \
  ./usr/share/doc/kelvorin/copyright ./usr/share/doc/kelvorin/CHANGELOG.md ./usr/share/doc/kelvorin/sysop.md \
  ./usr/share/doc/kelvorin/kelvorin.conf.example; do
  grep -qx "$want" <<<"$contents" || { echo "missing from the package: $want"; status=1; }
done
# Nothing of the tests or the benchmarks, and a stripped door.
if grep -E 'kelvorin_(tests|bench|unlocked)|fuzz_' <<<"$contents"; then status=1; fi
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/kelvorin >"$out/kelvorin"
if readelf -S "$out/kelvorin" | grep -q '\.debug_info'; then
  echo "the packaged door is not stripped"
  status=1
fi
# Depends is read off the door's own links (dpkg-shlibdeps), with versions.
depends="$(dpkg-deb --field "$deb" Depends)"
grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || { echo "Depends not read off the door: $depends"; status=1; }
# Debian's own checker, where it is installed: no error and no warning.
if command -v lintian >/dev/null; then
  findings="$(lintian "$deb" 2>&1 | grep -E '^[EW]: ' || true)"
  [ -z "$findings" ] || { echo "$findings"; status=1; }
fi
dpkg-deb --field "$deb" Package Version Depends Maintainer
exit $status
