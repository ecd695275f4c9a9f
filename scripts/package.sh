#!/usr/bin/env bash
# Builds the Debian package repeater-monitor_<version>_<arch>.deb in its own build folder
# (Release, no tests, no benchmarks; the compiler cache is shared with the other builds).
#   scripts/package.sh [BUILD_DIR] [-- CMAKE_OPTIONS...]     BUILD_DIR defaults to build-package/
# Prints the package's path on its last line. Exit status 77 (a skip for CTest) when a tool that
# the package needs is missing, with the reason.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"
shift $(( $# > 0 ? 1 : 0 ))
[ "${1:-}" = "--" ] && shift

for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "package: $tool is missing (scripts/install-deps.sh installs it); no package built" >&2
    exit 77
  fi
done

# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound at
# start), without the debug information and the checkout-dependent prefix map: the programs are
# stripped, and the same flags in every clone keep the compiler cache shared.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
debian_flags() {
  dpkg-buildflags --get "$1" | tr ' ' '\n' | grep -v -e '^-g$' -e '^-ffile-prefix-map=' | tr '\n' ' '
}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(debian_flags LDFLAGS)" \
  -DRM_BUILD_TESTS=OFF -DRM_BUILD_BENCH=OFF -DRM_SANITIZE=OFF "$@" >/dev/null
cmake --build "$build"
rm -f "$build"/repeater-monitor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/repeater-monitor_*.deb)
echo "$package"
