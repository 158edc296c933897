#!/bin/sh
# Pictures of the Tools menu's windows for docs/tools: the traffic monitor
# while the Energy screen reads, the serial port map, and the main window in
# a dark desktop palette (Qt's GTK theme with GTK's dark Adwaita).
# Needs xvfb openbox xdotool imagemagick and, for the dark palette,
# qt6-gtk-platformtheme; the program built in build/bin.
set -eu
cd "$(dirname "$0")/.."
bin=build/bin
out=docs/tools
mkdir -p "$out"
exec bash -c '
set -eu
bin='"$bin"'; out='"$out"'
. scripts/screenshot_env.sh
start_sim --seed 7
export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
start_kavro 2 --connect "tcp://127.0.0.1:$port" --unit 1
sleep 1
shot "$main" "$out/main-window-dark.png"
# Tools is the second menu of the menu bar: Trends, Serial ports, Traffic monitor.
tools() { xdotool windowactivate --sync "$main"; xdotool mousemove --window "$main" 100 12 click 1; sleep 0.5; }
tools
xdotool key Down Down Down Return  # Trends, Serial ports, Traffic monitor
monitor="$(other_window "$main")"
xdotool windowmove --sync "$monitor" 0 330
xdotool windowactivate --sync "$main"
click "$main" 372 396 32 212 34   # Energy
sleep 0.5
energy="$(xdotool search --onlyvisible --name "^Energy$" | head -1)"
xdotool windowmove --sync "$energy" 280 0
sleep 3
xdotool windowactivate --sync "$monitor"
sleep 0.3
shot "$monitor" "$out/traffic-monitor.png"
xdotool windowactivate --sync "$energy" key Escape   # Escape closes a screen
sleep 0.5
tools
xdotool key Down Down Return
sleep 1
ports="$(xdotool search --onlyvisible --name "^Serial ports$" | head -1)"
shot "$ports" "$out/port-map.png"

'
