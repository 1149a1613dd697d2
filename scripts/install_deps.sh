#!/usr/bin/env bash
# Installs what the builds and tests need, when it is missing (Debian 12, as root).
#   install_deps.sh build   compilers, CMake, GoogleTest, Google Benchmark, dpkg-dev, toml++,
#                           Chromium (the test of sim --html's page),
#                           nlohmann-json (the language server), Neovim (its editor test),
#                           Node.js and npm (the editor extension and its grammar test)
#   install_deps.sh wine    mingw-w64, Wine (32-bit), Xvfb, xdotool, ImageMagick, Chinese fonts,
#                           the zh_CN locale's source (the tool's Chinese-path test builds it),
#                           cmark-gfm and unzip (the Windows archive),
#                           osslsigncode and openssl (the signing tests)
#   install_deps.sh all     both
set -e
want=${1:-all}
packages=()

have() { command -v "$1" >/dev/null 2>&1; }
if [ "$want" = build ] || [ "$want" = all ]; then
  have g++ || packages+=(g++)
  have cmake || packages+=(cmake)
  have make || packages+=(make)
  have clang-format || packages+=(clang-format)
  [ -e /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || packages+=(libbenchmark-dev)
  # tamblo test reads scenario files with toml++ (header-only, both builds).
  [ -e /usr/include/toml++/toml.h ] || packages+=(libtomlplusplus-dev)
  have chromium || packages+=(chromium)
  # The Debian package's dependencies are read from the tool by dpkg-shlibdeps.
  have dpkg-shlibdeps || packages+=(dpkg-dev)
  # The language server's JSON; a real editor's client drives it headless;
  # the editor extension is built and its grammar tested with npm's tools.
  [ -e /usr/include/nlohmann/json.hpp ] || packages+=(nlohmann-json3-dev)
  have nvim || packages+=(neovim)
  have node || packages+=(nodejs)
  have npm || packages+=(npm)
fi
wine_needed=0
if [ "$want" = wine ] || [ "$want" = all ]; then
  have i686-w64-mingw32-g++ || packages+=(mingw-w64)
  for cmd in wine wineserver; do have "$cmd" || wine_needed=1; done
  dpkg -s wine32:i386 >/dev/null 2>&1 || wine_needed=1
  have Xvfb || packages+=(xvfb)
  have xdotool || packages+=(xdotool)
  have xdpyinfo || packages+=(x11-utils)
  have import || packages+=(imagemagick)
  [ -e /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ] || packages+=(fonts-wqy-microhei)
  [ -e /usr/share/i18n/locales/zh_CN ] || packages+=(locales)
  # The Windows archive: its manual is rendered by cmark-gfm; its test unzips it.
  have cmark-gfm || packages+=(cmark-gfm)
  have unzip || packages+=(unzip)
  # The signing tests sign packed programs with a throwaway certificate.
  have osslsigncode || packages+=(osslsigncode)
  have openssl || packages+=(openssl)
  [ "$wine_needed" = 1 ] && packages+=(wine wine32:i386 wine64)
fi
[ ${#packages[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "install_deps: missing ${packages[*]}; run as root to install them" >&2
  exit 1
fi
echo "install_deps: installing ${packages[*]} (about a minute or two)"
export DEBIAN_FRONTEND=noninteractive
# apt's own chatter (debconf notes and the like) goes to a log, shown only
# when the installation fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { [ "$wine_needed" = 0 ] || dpkg --add-architecture i386; } >>"$log" 2>&1 ||
  ! apt-get update -qq >>"$log" 2>&1 || ! apt-get install -y -qq "${packages[@]}" >>"$log" 2>&1; then
  cat "$log" >&2
  echo "install_deps: apt-get failed" >&2
  exit 1
fi
