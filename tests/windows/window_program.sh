# The installed window program kavro.exe under Wine, sourced by
# scripts/test_windows (which sets wine, work, named, read_window, fail and
# KAVRO_SIM_RTU_PORT, and runs an X server on DISPLAY): one run connected to
# the Linux simulator (RTU over TCP) at start, in English, where every screen
# and tool window is opened by its Alt+letter key or its menu item and what it
# shows is read back through the Win32 API (tests/windows/read_window.cpp)
# and compared with what the native kavro-cli reads from the same simulator
# (tests/windows/check_screen.py); then a short run in German, whose first
# language choice must put the main window's own texts in German.
#
#   HISTORY                 a history file of the collector, for Trends
#   KAVRO_WINDOWS_SCREENSHOTS=DIR  keeps a picture of every window in DIR
#
# Pop-ups go to standard error (KAVRO_UNATTENDED).

check=tests/windows/check_screen.py
cli_read() { build/bin/kavro-cli --tcp "127.0.0.1:$KAVRO_SIM_RTU_PORT" --framing rtu read "$1" --format json; }
dump() { "$wine" "$read_window" "$@" 2> /dev/null | tr -d '\r'; }

# Reads window TITLE into FILE until CHECK... passes (a command where "-"
# stands for FILE), for up to 20 s; fails with the last differences.
read_until() {
  local title=$1 file=$2 a
  shift 2
  local command=()
  for a in "$@"; do [ "$a" = - ] && command+=("$file") || command+=("$a"); done
  for _ in $(seq 40); do
    dump "$title" 2 > "$file" || true
    "${command[@]}" 2> "$file.why" && return 0
    sleep 0.5
  done
  fail "kavro.exe, window \"$title\": $(cat "$file.why") -- shown: $(cat "$file")"
}

# A picture of window $2 (as its title reads) in $1.png, when wanted: with
# the frame the window manager gives it, when one runs.
picture() {
  [ -n "${KAVRO_WINDOWS_SCREENSHOTS:-}" ] || return 0
  local id
  id=$(xdotool search --onlyvisible --name "^$2\$" | tail -1)
  [ -n "$id" ] || fail "kavro.exe: no X window \"$2\" to take a picture of"
  mkdir -p "$KAVRO_WINDOWS_SCREENSHOTS"
  # On top of the others, with the pointer in the screen's empty corner: no
  # other window and no tooltip over it.
  xdotool mousemove 1279 799 windowraise "$id"
  sleep 0.5  # the last values drawn
  import -frame -window "$id" "$KAVRO_WINDOWS_SCREENSHOTS/$1.png"
}

# The letter a button's caption marks with '&' in a dump.
mnemonic() { awk -F'\t' -v id="$2" '$1 == "Button" && $2 == id { i = index($3, "&"); print tolower(substr($3, i + 1, 1)) }' "$1"; }

gone() { ! "$wine" "$read_window" "$1" 0 > /dev/null 2>&1; }
wait_gone() {
  for _ in $(seq 40); do gone "$1" && return 0; sleep 0.25; done
  fail "kavro.exe: window \"$1\" did not close"
}

# start_kavro LANGUAGE [PORT]: connected to the simulator on PORT (its RTU
# over TCP port when not given).
start_kavro() {
  "$wine" reg add 'HKLM\SOFTWARE\KAVRO\Language' /v Language /d "$1" /f > /dev/null 2>&1
  (cd "$work" && KAVRO_UNATTENDED=1 exec "$wine" "$named/kavro.exe" --connect "tcp://127.0.0.1:${2:-$KAVRO_SIM_RTU_PORT}" --unit 1) \
    >> "$work/kavro.out" 2>&1 &
  kavro_pid=$!
}
stop_kavro() {
  "$wine" taskkill /f /im kavro.exe > /dev/null 2>&1 || true
  wait "$kavro_pid" 2> /dev/null || true
  kavro_pid=""
  wineserver -w
}

start_kavro 2
for _ in $(seq 60); do
  dump KAVRO 1 > "$work/main.txt" || true
  grep -q 'Connected' "$work/main.txt" && break
  sleep 0.5
done
grep -q '^Button	2	&Energy$' "$work/main.txt" && grep -q 'Connected' "$work/main.txt" ||
  fail "kavro.exe: no connected main window: $(cat "$work/main.txt" "$work/kavro.out")"
picture main KAVRO
python3 "$check" tooltips:en "$work/main.txt" || fail "kavro.exe main window tooltips: $(cat "$work/main.txt")"

# The Energy screen (Alt+E): every circuit's two energies and both totals.
"$wine" "$read_window" --alt e KAVRO || fail "kavro.exe: no window to send Alt+E to"
for _ in $(seq 60); do
  dump Energy 1 > "$work/energy.txt" || true
  grep -q '^list' "$work/energy.txt" && ! grep -q '—' "$work/energy.txt" && break
  sleep 0.5
done
picture energy Energy
python3 "$check" headings "$work/energy.txt" || fail "kavro.exe Energy screen: a table's heading cut short"
build/bin/kavro-cli --tcp "127.0.0.1:$KAVRO_SIM_RTU_PORT" --framing rtu read energy --format json > "$work/energy.json"
python3 - "$work/energy.txt" "$work/energy.json" << 'EOF' || fail "kavro.exe Energy screen: $(cat "$work/energy.txt")"
import json, sys
shown = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8")]
read = json.load(open(sys.argv[2]))
# A table's heading row (row 0) names its circuits; rows 1 and 2 hold energy 1
# and energy 2. Cell 0 of each row is the row's label.
circuits, heading = {}, []
for cells in shown:
    if cells[0] != "list":
        continue
    if cells[2] == "0":
        heading, rows = [int(c) for c in cells[4:]], {}
        continue
    rows[cells[2]] = [float(c) for c in cells[4:]]
    if len(rows) == 2:
        for k, circuit in enumerate(heading):
            circuits[circuit] = (rows["1"][k], rows["2"][k])
want = {c["circuit"]: (float(c["energy"]), float(c["energy2"])) for c in read["circuits"]}
assert circuits == want, f"circuits shown {circuits}, read {want}"
fields = {cells[1]: cells[2] for cells in shown if cells[0] == "Edit"}
assert float(fields["5"].split()[0]) == float(read["values"]["total_energy"]["value"]), fields
assert fields["5"].endswith(" kWh"), fields
assert float(fields["3"].split()[0]) == float(read["values"]["total_energy2"]["value"]), fields
print(f"kavro.exe Energy screen: {len(circuits)} circuits and both totals as kavro-cli reads them")
EOF

# Ctrl+C on the Energy screen's first table, none of its rows selected:
# the clipboard holds the whole table as shown.
first_table=$(awk -F'\t' '$1 == "list" { print $2; exit }' "$work/energy.txt")
"$wine" "$read_window" --copy "$first_table" Energy 2> /dev/null > "$work/clipboard.txt" ||
  fail "kavro.exe: no table $first_table on the Energy screen"
python3 "$check" copy "$work/clipboard.txt" "$work/energy.txt" ||
  fail "kavro.exe: Ctrl+C on the Energy table copied: $(cat "$work/clipboard.txt")"

# Maximum demand, from the Energy screen's button, then back.
"$wine" "$read_window" --alt "$(mnemonic "$work/energy.txt" 9)" Energy
cli_read demand > "$work/demand.json"
read_until "Maximum demand" "$work/demand.txt" python3 "$check" readings:circuits - "$work/demand.json"
picture demand "Maximum demand"
"$wine" "$read_window" --escape "Maximum demand"
wait_gone "Maximum demand"
"$wine" "$read_window" --escape Energy
wait_gone Energy

# The screens of the main window: button id, block kavro-cli reads, what
# must be shown of it, the window's title, picture name.
screens=("3|maxmin|voltage_max,voltage_min,circuits|Maxima and minima|maxmin"
         "4|temperature|temperature,temperature_k|Temperature|temperature"
         "5|status|output_1.setpoint,output_1.value_*,output_2.setpoint|Status|status"
         "6|config|output_1.setpoint,output_1.value_*,output_2.setpoint,demand_*|Configuration|configuration"
         "7|measurements|voltage,value_140,circuits|Data capture|capture")
for screen in "${screens[@]}"; do
  IFS='|' read -r button block keys title name <<< "$screen"
  dump KAVRO 10 > "$work/main.txt" || fail "kavro.exe: the main window did not come back before $title"
  "$wine" "$read_window" --alt "$(mnemonic "$work/main.txt" "$button")" KAVRO
  cli_read "$block" > "$work/$name.json"
  read_until "$title" "$work/$name.txt" python3 "$check" "readings:$keys" - "$work/$name.json"
  picture "$name" "$title"
  "$wine" "$read_window" --escape "$title"
  wait_gone "$title"
done

# The tool windows of the Tools menu, by their items' commands.
# Serial ports: the ports Wine gives (COM1 and up) in its list.
dump KAVRO 10 > "$work/main.txt" || fail "kavro.exe: the main window did not come back"
"$wine" "$read_window" --menu 31 KAVRO || fail "kavro.exe: no main window for Tools, Serial ports…"
read_until "Serial ports" "$work/ports.txt" grep -q '^list	[0-9]*	[1-9][0-9]*	COM1	' -
picture ports "Serial ports"
"$wine" "$read_window" --escape "Serial ports"
wait_gone "Serial ports"

# The traffic monitor: the Temperature screen's polls, opened meanwhile, in
# its frame list (a request and its reply) and its bus summary (unit 1 asked
# and answered).
"$wine" "$read_window" --menu 32 KAVRO || fail "kavro.exe: no main window for Tools, Traffic monitor"
dump "Traffic monitor" 20 > "$work/monitor.txt" || fail "kavro.exe: no traffic monitor"
"$wine" "$read_window" --alt "$(mnemonic "$work/main.txt" 4)" KAVRO
monitor_shows() {
  grep -Eq '^1 +[1-9][0-9]* +[1-9][0-9]* ' "$1" &&
    grep -Eq 'TX  unit 1, read registers 0-1 \(2\), CRC ok  \|  01 03 00 00 00 02 C4 0B' "$1" &&
    grep -q 'RX  unit 1, reply with 4 data bytes (2 registers), CRC ok' "$1"
}
read_until "Traffic monitor" "$work/monitor.txt" monitor_shows -
picture monitor "Traffic monitor"
"$wine" "$read_window" --escape "Traffic monitor"
wait_gone "Traffic monitor"
"$wine" "$read_window" --escape Temperature
wait_gone Temperature

# The commissioning check: its window, with the link's meter to check.
"$wine" "$read_window" --menu 33 KAVRO || fail "kavro.exe: no main window for Tools, Commissioning check…"
read_until "Commissioning check" "$work/commissioning.txt" grep -q '^Button	' -
picture commissioning "Commissioning check"
"$wine" "$read_window" --escape "Commissioning check"
wait_gone "Commissioning check"

# Trends, on the history file the collector wrote: opened through the file
# dialog, its meters in the selector, then the period exported to CSV holds
# the voltage the collector stored (231.25 V).
if [ -n "${HISTORY:-}" ]; then
  "$wine" "$read_window" --menu 10 KAVRO || fail "kavro.exe: no main window for Tools, Trends"
  dump Trends 20 > "$work/trends.txt" || fail "kavro.exe: no Trends window"
  "$wine" "$read_window" --click 11 Trends
  "$wine" "$read_window" --file "$HISTORY" || fail "kavro.exe: no file dialog to open the history"
  read_until Trends "$work/trends.txt" grep -q '^ring	12	.*rtu-1' -
  "$wine" "$read_window" --click 2 Trends  # the voltage's switch
  "$wine" "$read_window" --click 15 Trends
  sleep 1
  dump Trends 2 > "$work/trends.txt"
  python3 "$check" headings "$work/trends.txt" || fail "kavro.exe Trends: a table's heading cut short"
  picture trends Trends
  . tests/windows/trends_chart.sh
  "$wine" "$read_window" --click 18 Trends
  "$wine" "$read_window" --file 'C:\trends.csv' || fail "kavro.exe: no file dialog to export the Trends CSV"
  for _ in $(seq 40); do [ -s "$drive_c/trends.csv" ] && break; sleep 0.25; done
  grep -q '231.25' "$drive_c/trends.csv" 2> /dev/null ||
    fail "kavro.exe Trends: the exported CSV lacks the stored voltage: $(head -5 "$drive_c/trends.csv" 2>&1) $(cat "$work/trends.txt")"
  "$wine" "$read_window" --escape Trends
  wait_gone Trends
fi

# The main window's numeric fields step with their arrow buttons: the TCP
# port (control 13) up one, then down again, once the link is switched off
# (control 17: its settings are dimmed while it is open).
dump KAVRO 10 > "$work/main.txt"
"$wine" "$read_window" --click 17 KAVRO
sleep 1
port_shown() { dump KAVRO 2 | awk -F'\t' '$1 == "Edit" && $2 == 13 { print $3 }'; }
before=$(port_shown)
"$wine" "$read_window" --arrow 13:up KAVRO || fail "kavro.exe: the TCP port field has no arrow buttons"
sleep 0.5
after=$(port_shown)
[ "$after" = "$((before + 1))" ] || fail "kavro.exe: the TCP port's up arrow made $before into $after"
"$wine" "$read_window" --arrow 13:down KAVRO
sleep 0.5
[ "$(port_shown)" = "$before" ] || fail "kavro.exe: the TCP port's down arrow did not step back to $before"

# A move to a monitor of twice the DPI: controls twice as large, fonts too.
dump KAVRO 2 > "$work/main.txt"
"$wine" "$read_window" --dpi 96 KAVRO > "$work/places-96.txt" 2> /dev/null
"$wine" "$read_window" --dpi 192 KAVRO > "$work/places-192.txt" 2> /dev/null
python3 - "$work/places-96.txt" "$work/places-192.txt" << 'EOF' || fail "kavro.exe: at 192 dpi: $(cat "$work/places-192.txt")"
import sys
def places(path):
    out = {}
    for line in open(path, encoding="utf-8"):
        kind, ident, place, font = line.rstrip("\r\n").split("\t")
        if kind == "place" and int(ident) > 0:
            out[int(ident)] = ([int(v) for v in place.split()], int(font))
    return out
small, large = places(sys.argv[1]), places(sys.argv[2])
assert small and small.keys() == large.keys(), (small, large)
for ident, (place, font) in small.items():
    big, big_font = large[ident]
    # Twice every coordinate and size, give or take the rounding of each.
    assert all(abs(b - 2 * s) <= 2 for s, b in zip(place[:3], big[:3])), (ident, place, big)
    assert font == 0 or abs(big_font - 2 * font) <= 1, (ident, font, big_font)
EOF
"$wine" "$read_window" --dpi 96 KAVRO > /dev/null 2>&1
stop_kavro

# German at the first start: the main window, loaded before the language was
# known, shows its resource texts (labels, lists, tooltips) in German. When
# this machine lets the test listen on Modbus TCP's own port, 502, it runs
# connected there to a simulator of its own, and its Energy screen (Alt+E),
# with decimal commas, shows what kavro-cli reads from that port.
standard_port=""
build/bin/kavro-sim --tcp 127.0.0.1:502 --frozen > "$work/sim502.out" 2>&1 &
sim502_pid=$!
[ "$(sim_port "$work/sim502.out" tcp)" = 502 ] && standard_port=502
start_kavro 3 "$standard_port"
read_until KAVRO "$work/main-de.txt" python3 "$check" texts:de -
picture main-de KAVRO
if [ -n "$standard_port" ]; then
  "$wine" "$read_window" --alt e KAVRO || fail "kavro.exe: no window to send Alt+E to"
  build/bin/kavro-cli --tcp 127.0.0.1:502 read energy --format json > "$work/energy502.json"
  read_until Energie "$work/energy502.txt" python3 "$check" readings:total_energy,total_energy2,circuits - "$work/energy502.json"
  echo "kavro.exe --connect tcp://127.0.0.1:502: the Energy screen in German as kavro-cli reads port 502"
else
  echo "kavro.exe on port 502: not tried, this machine does not let the test listen there"
fi
stop_kavro
kill "$sim502_pid" 2> /dev/null && wait "$sim502_pid" 2> /dev/null || true
sim502_pid=""
