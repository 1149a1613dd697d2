#!/usr/bin/env bash
# Installs what the Windows build and the end-to-end tests need, when missing.
set -e
missing=0
for cmd in i686-w64-mingw32-g++ wine wineserver Xvfb xdotool xdpyinfo import iconv awk; do
  command -v "$cmd" >/dev/null 2>&1 || missing=1
done
[ -e /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ] || missing=1
dpkg -s wine32:i386 >/dev/null 2>&1 || missing=1
[ "$missing" = 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "install_deps: missing packages and not root; install mingw-w64 wine wine32:i386 xvfb xdotool x11-utils imagemagick fonts-wqy-microhei" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq mingw-w64 wine wine32:i386 wine64 xvfb xdotool x11-utils imagemagick fonts-wqy-microhei \
  locales >/dev/null
