# The Trends chart (control 16) as kavro.exe draws it, read from the screen;
# sourced by tests/windows/window_program.sh once Trends shows the period of
# the collector's history, with one series (colour 1F77B4): a click on its
# name in the legend hides its line and greys the name (B4B4B4), a second
# click shows it again; "Values +" zooms the values (the picture changes);
# the configuration the collector stored is marked on the time axis by a
# dashed line with its label (6E6E6E).

chart_pixels() {
  sleep 0.5  # drawn again
  "$wine" "$read_window" --pixels 16 Trends 2> /dev/null | tr -d '\r' > "$work/chart-$1.txt" ||
    fail "kavro.exe Trends: no chart to read the pixels of"
}
colour_count() { awk -F'\t' -v c="$2" '$1 == "colour" && $2 == c { n = $3 } END { print n + 0 }' "$work/chart-$1.txt"; }
digest() { awk -F'\t' '$1 == "digest" { print $2 }' "$work/chart-$1.txt"; }

chart_pixels shown
[ "$(colour_count shown 1F77B4)" -gt 0 ] || fail "kavro.exe Trends: no series drawn: $(cat "$work/chart-shown.txt")"
[ "$(colour_count shown 6E6E6E)" -gt 0 ] ||
  fail "kavro.exe Trends: the history's configuration event is not marked on the chart"

# The legend's first entry starts 8 pixels in and 6 down (at 96 dpi).
"$wine" "$read_window" --click-at 16:14,12 Trends || fail "kavro.exe Trends: no chart to click"
chart_pixels hidden
[ "$(colour_count hidden 1F77B4)" = 0 ] && [ "$(colour_count hidden B4B4B4)" -gt 0 ] ||
  fail "kavro.exe Trends: a click on the legend did not hide the series: $(cat "$work/chart-hidden.txt")"
"$wine" "$read_window" --click-at 16:14,12 Trends
chart_pixels again
[ "$(colour_count again 1F77B4)" -gt 0 ] && [ "$(colour_count again B4B4B4)" = 0 ] ||
  fail "kavro.exe Trends: a second click on the legend did not show the series again"

values_plus=$(awk -F'\t' '$1 == "Button" { t = $3; gsub("&", "", t); if (t == "Values +") print $2 }' "$work/trends.txt")
[ -n "$values_plus" ] || fail "kavro.exe Trends: no \"Values +\" button: $(cat "$work/trends.txt")"
"$wine" "$read_window" --click "$values_plus" Trends
chart_pixels zoomed
[ "$(digest zoomed)" != "$(digest again)" ] || fail "kavro.exe Trends: \"Values +\" did not change the chart"
echo "kavro.exe Trends chart: the series hidden and shown from its legend, \"Values +\" zooms," \
     "$(colour_count shown 6E6E6E) pixels of event marks"
