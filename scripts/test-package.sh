#!/usr/bin/env bash
# Installs the project into a scratch prefix and builds programs against the
# installed package, once through find_package(qevutils) and once through
# pkg-config, then runs them; then runs the installed qevtool, also from a
# copy of the prefix.
#   QEV_PACKAGE_DIR  work folder (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
QEV_EXTRA_PACKAGES="pkg-config" bash scripts/deps.sh
dir=${QEV_PACKAGE_DIR:-build-package}
prefix=$PWD/$dir/prefix
rm -rf "$prefix" "$dir/consumer"
cmake -S . -B "$dir/project" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQEV_BUILD_TESTS=OFF -DQEV_WERROR="${QEV_WERROR:-OFF}" \
  -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$dir/project" -j "$(nproc)"
cmake --install "$dir/project"

# find_package
cmake -S tests/package -B "$dir/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$dir/consumer" -j "$(nproc)"
ctest --test-dir "$dir/consumer" --output-on-failure

# pkg-config
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
module=$(pkg-config --variable=module qevutils)
# shellcheck disable=SC2046
c++ -std=c++17 -O1 -o "$dir/consumer/round-trip-pc" examples/round_trip.cpp \
  $(pkg-config --cflags --libs qevutils)
"$dir/consumer/round-trip-pc" "$module" examples/settings.txt \
  examples/settings_schema.txt Settings name >/dev/null
# shellcheck disable=SC2046
c++ -std=c++17 -O1 -o "$dir/consumer/embed-pc" examples/embed.cpp \
  $(pkg-config --cflags --libs qevutils)
"$dir/consumer/embed-pc" "$module" >/dev/null
# One version: the pkg-config file's is the package's, the tool's and the
# module's (QEVUtilsGetVersion).
version=$(pkg-config --modversion qevutils)
tool_versions=$("$prefix/bin/qevtool" --version |
  sed -e 's/^qevtool //' -e 's/^module .*, version //')
if [ "$tool_versions" != "$(printf '%s\n%s' "$version" "$version")" ]; then
  echo "pkg-config says version $version, qevtool --version says:"
  "$prefix/bin/qevtool" --version
  exit 1
fi

# A copy of the prefix points at itself: its pkg-config file finds the
# copy's headers, library and module (${pcfiledir}), and its tool the
# copy's module. The original is out of the way meanwhile, so that nothing
# can still reach it.
moved=$(realpath -m "$dir/moved")
rm -rf "$moved" "$prefix.away"
cp -a "$prefix" "$moved"
mv "$prefix" "$prefix.away"
export PKG_CONFIG_PATH=$moved/lib/pkgconfig
module=$(pkg-config --variable=module qevutils)
for path in "$module" $(pkg-config --cflags-only-I --libs-only-L qevutils); do
  case ${path#-[IL]} in
    "$moved"/*) ;;
    *) echo "the copied pkg-config file names $path, outside $moved"; exit 1 ;;
  esac
done
# shellcheck disable=SC2046
c++ -std=c++17 -O1 -o "$dir/consumer/embed-moved" examples/embed.cpp \
  $(pkg-config --cflags --libs qevutils)
"$dir/consumer/embed-moved" "$module" >/dev/null
"$moved/bin/qevtool" --version | grep -F "module $moved/"
mv "$prefix.away" "$prefix"
echo "installed package: find_package and pkg-config builds, a copied prefix and the tool pass"
