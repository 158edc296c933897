# Shared by the screenshot scripts (sourced, not run): a virtual X server with
# a window manager and a tray host, the meter simulator, and helpers to find,
# click and photograph the program's windows as an operator sees them.
# Needs Xvfb, openbox, xdotool, ImageMagick's import and, for the tray, trayer
# (Debian: xvfb openbox xdotool imagemagick trayer).
#
# Before sourcing: $bin, the folder of kavro and kavro-sim. Gives: $work (a
# temporary folder, removed at exit), start_sim ARGS..., start_kavro LANGUAGE
# ARGS... (sets $kavro_pid and $main), other_window, click, shot, shot_tray.

for tool in Xvfb openbox xdotool import; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$bin/kavro" ] && [ -x "$bin/kavro-sim" ] || { echo "build $bin/kavro and $bin/kavro-sim first" >&2; exit 1; }
bin="$(cd "$bin" && pwd)"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number and a free TCP port on the loopback address.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.05; done
openbox > "$work/openbox.out" 2>&1 &
pids+=($!)
# A tray in the top right corner, so that the link's traffic light shows.
if command -v trayer > /dev/null; then
  trayer --edge top --align right --widthtype pixel --width 64 --heighttype pixel --height 28 \
    --transparent false --tint 0x404040 > "$work/trayer.out" 2>&1 &
  pids+=($!)
fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
sleep 0.5  # the window manager takes over the screen

start_sim() {  # extra simulator options; RTU frames over TCP on $port
  "$bin/kavro-sim" --rtu-over-tcp "127.0.0.1:$port" --unit 1 "$@" > "$work/sim.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q "listening on" "$work/sim.out" && break; sleep 0.05; done
  grep -q "listening on" "$work/sim.out" || { cat "$work/sim.out" >&2; exit 1; }
}

start_kavro() {  # language number (1 es, 2 en, 3 de, 4 pt, 5 it), then kavro's options
  local n=$1 config
  shift
  config="$work/config-$n-$RANDOM"
  mkdir -p "$config/KAVRO"
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\KAVRO\\Language]\nLanguage=%s\n' "$n" > "$config/KAVRO/registry.ini"
  (cd "$work" && XDG_CONFIG_HOME="$config" exec "$bin/kavro" "$@") > "$work/kavro-$n.out" 2>&1 &
  kavro_pid=$!
  pids+=($kavro_pid)
  main="$(xdotool search --sync --onlyvisible --pid "$kavro_pid" | head -1)"
}

stop_kavro() {
  kill "$kavro_pid" 2> /dev/null && wait "$kavro_pid" 2> /dev/null || true
}

# Waits until a visible window of the program other than $1 is mapped; prints
# its id. The tray icon, a small window of the program too, is not one.
other_window() {
  local width
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$kavro_pid" 2> /dev/null); do
      [ "$w" != "$1" ] && [ "$(xdotool getwindowname "$w")" != "" ] || continue
      width="$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^WIDTH=//p')"
      [ "${width:-0}" -gt 100 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The status line below the panel of every window that reads the meter, while
# its text fits on one line (as it does in these pictures).
STATUS_LINE_H=24

# Clicks the centre of a control: window, panel height, left, top, width, height.
# What the window shows above the panel (the menu bar) shifts the controls;
# the status line below it does not.
click() {
  local w=$1 panel_h=$2 left=$3 top=$4 width=$5 height=$6 h
  h="$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^HEIGHT=//p')"
  xdotool mousemove --window "$w" $((left + width / 2)) $((top + height / 2 + h - panel_h - STATUS_LINE_H)) click 1
}

shot() {  # window, file: the window with its frame and title bar
  import -frame -window "$1" "$2"
}

shot_tray() {  # file: the tray in the top right corner of the screen
  import -window root -crop 64x28+1216+0 +repage "$1"
}
