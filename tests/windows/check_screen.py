#!/usr/bin/env python3
"""Compares what a window of kavro.exe shows, as tests/windows/read_window.exe
prints it, with what the native kavro-cli reads from the same simulator.

  check_screen.py KIND DUMP [JSON]

KIND names the window and what must be on it:
  readings:KEY,KEY...  every value KEY of the JSON (a kavro-cli `read
                       --format json`) in one of the window's fields; a KEY
                       ending in * stands for every key it begins; the KEY
                       "circuits": every circuit's numbers in its column of
                       a table (tables whose heading row names circuits)
  tooltips:LANG        every control of the main window (KAVRO.uir, panel 8)
                       that has a tooltip shows it in language LANG
  texts:LANG           the main window's labels, ring items and tooltips in
                       language LANG, as the resource gives them
  copy                 JSON here is a second dump: the clipboard (DUMP) holds
                       one of that dump's tables as Ctrl+C copies it
  headings             every table's columns are wide enough for their whole
                       headings (none cut short to "Minim...")

A shown number matches a read one when they differ by no more than half a
unit of the shown number's last decimal. Exit status 0 when everything
matches, 1 (and the differences on standard error) when not.
"""
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
NUMBER = re.compile(r"^-?\d+([.,]\d+)?")  # a decimal point, or comma (German, Spanish...)


def lines(path):
    return [line.rstrip("\r\n").split("\t") for line in open(path, encoding="utf-8")]


def shown_number(text):
    m = NUMBER.match(text.strip())
    if not m:
        return None
    decimals = len(m.group(1)) - 1 if m.group(1) else 0
    return float(m.group(0).replace(",", ".")), 0.5 * 10 ** -decimals + 1e-9


def matches(shown, value):
    return shown is not None and abs(shown[0] - value) <= shown[1]


def tables(dump):
    """Each table as (id, heading cells, rows of cells), cell 0 the row's label."""
    found = []
    for cells in dump:
        if cells[0] != "list":
            continue
        if cells[2] == "0":
            found.append((cells[1], cells[3:], []))
        elif found:
            found[-1][2].append(cells[3:])
    return found


def check_readings(dump, keys, read):
    problems = []
    fields = [shown_number(cells[2]) for cells in dump if cells[0] == "Edit" and len(cells) > 2]
    values = read.get("values", {})
    wanted = []
    for key in keys:
        if key == "circuits":
            continue
        if key.endswith("*"):
            wanted += [k for k in values if k.startswith(key[:-1])]
        elif key:
            wanted.append(key)
    for key in wanted:
        value = values.get(key, {}).get("value")
        if not isinstance(value, (int, float)):
            problems.append(f"{key}: not read ({value!r})")
        elif not any(matches(f, value) for f in fields):
            problems.append(f"{key} = {value}: in no field")
    columns = {}
    for _, heading, rows in tables(dump):
        for k, name in enumerate(heading[1:], start=1):
            if not name.isdigit():
                continue
            for row in rows:
                if k < len(row):
                    columns.setdefault(int(name), []).append(shown_number(row[k]))
    circuits = read.get("circuits", []) if "circuits" in keys else []
    if circuits and not columns:
        problems.append("no table of circuits")
    for circuit in circuits:
        shown = columns.get(circuit["circuit"], [])
        for key, value in circuit.items():
            if key != "circuit" and isinstance(value, (int, float)) and not any(matches(s, value) for s in shown):
                problems.append(f"circuit {circuit['circuit']} {key} = {value}: not in its column")
    return problems


def main_panel():
    doc = json.loads((ROOT / "resources" / "KAVRO.uir").read_text(encoding="utf-8"))
    return next(p for p in doc["panels"] if p["constant"] == "PANEL_PRINCIPAL")


def text_in(value, language):
    return value if isinstance(value, str) else value.get(language, value.get("en"))


def check_tooltips(dump, language):
    shown = {cells[1]: cells[2] for cells in dump if cells[0] == "tooltip"}
    problems = []
    for c in main_panel()["controls"]:
        if "tooltip" in c:
            want = text_in(c["tooltip"], language)
            if shown.get(str(c["id"])) != want:
                problems.append(f"tooltip of control {c['id']}: {shown.get(str(c['id']))!r}, not {want!r}")
    if not any(cells[0] == "tooltip" for cells in dump):
        problems.append("no tooltips")
    return problems


def check_texts(dump, language, rings):
    """Labels stand in STATIC windows of their own (id -1000 and below); ring
    items are read from RINGS, a dump of the rings' lists (ring<TAB>ID<TAB>ITEM...)."""
    problems = check_tooltips(dump, language)
    statics = {cells[2] for cells in dump if cells[0] == "Static"}
    for c in main_panel()["controls"]:
        if c["kind"] in ("ring", "numeric", "string") and isinstance(c.get("label"), dict):
            if text_in(c["label"], language) not in statics and text_in(c["label"], "en") in statics:
                problems.append(f"label of control {c['id']} left in English")
        if c["kind"] == "ring" and all(isinstance(i.get("label"), dict) for i in c.get("items", [])):
            items = rings.get(str(c["id"]), [])
            want = [text_in(i["label"], language) for i in c["items"]]
            if items[: len(want)] != want:
                problems.append(f"items of ring {c['id']}: {items}, not {want}")
    return problems


def check_copy(clipboard_path, dump):
    """The clipboard holds the heading and every row of one of the tables, as shown."""
    copied = [line.split("\t") for line in open(clipboard_path, encoding="utf-8", newline="").read().replace("\r", "").splitlines()]
    shown = [[[""] + heading[1:]] + rows for _, heading, rows in tables(dump)]
    return [] if copied in shown else [f"clipboard {copied}, tables {shown}"]


def check_headings(dump):
    """Each column at least its heading's width and the header's margins (3
    edges a side): narrower, the heading shows cut short."""
    problems = []
    for cells in dump:
        if cells[0] != "columns":
            continue
        for k, pair in enumerate(cells[2:]):
            width, text = (int(n) for n in pair.split(":"))
            if width < text + 12:
                problems.append(f"table {cells[1]}, column {k}: {width} pixels for a heading of {text}")
    return problems


def main():
    kind, dump_path = sys.argv[1], sys.argv[2]
    dump = lines(dump_path)
    what, _, argument = kind.partition(":")
    if what == "readings":
        problems = check_readings(dump, argument.split(","), json.load(open(sys.argv[3])))
    elif what == "tooltips":
        problems = check_tooltips(dump, argument)
    elif what == "texts":
        rings = {}
        for cells in dump:
            if cells[0] == "ring":
                rings[cells[1]] = cells[2:]
        problems = check_texts(dump, argument, rings)
    elif what == "headings":
        problems = check_headings(dump)
    elif what == "copy":
        problems = check_copy(dump_path, lines(sys.argv[3]))
    else:
        sys.exit(f"check_screen.py: unknown kind {kind}")
    for p in problems:
        print(p, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
