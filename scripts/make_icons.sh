#!/bin/sh
# Redraws the icons in resources/icons (and the desktop icons in
# resources/desktop) from scripts/icons/make_icons.cpp.
# Needs a C++ compiler and the Qt 6 Gui development files (pkg-config Qt6Gui).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -fPIC -O1 -o "$work/make_icons" "$here/icons/make_icons.cpp" $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$repo/resources/desktop"
QT_QPA_PLATFORM=offscreen "$work/make_icons" "$repo/resources/icons" "$repo/resources/desktop"
ls -l "$repo/resources/icons" "$repo/resources/desktop"
