// The values a measurement screen shows (Energy, Maximum demand, Maxima and
// minima, Temperature, Data capture, Status), as CSV: copied to the clipboard
// or saved to a file the operator picks, with the two buttons each of these
// screens carries.
//
// The CSV (RFC 4180) has the header line "name,circuit,value,unit,quantity"
// and one line per value, in the screen's order; a per-circuit value has its
// circuit number, a single value an empty circuit. The names are the screen's
// labels in the operator's language (without " =" and without the unit, which
// has its own column); the unit and the quantity are the catalogue's
// (meter/quantities.h: the names kavro-cli and the collector use; an output
// setting has its configuration-file name, "output_1.mode"), so a program can
// read the file in any language. The values are as the screen shows them,
// with "." as the decimal sign whatever the locale, and empty where the screen
// shows a dash (never read). Fields holding a comma, a quote or a line end are quoted.
// Lines end with CR LF. Files are UTF-8; the clipboard gets the same text.
#pragma once

#include <string>

// The CSV of the values shown on `panel`, a panel of screen resource
// `recurso` (Windows-1252). Empty for a panel that shows no readings.
std::string LecturasCSV(int panel, int recurso);
// Labels the copy and save buttons of a panel of screen resource `recurso`
// just loaded (nothing for other panels).
void LecturasCSV_Etiquetar(int panel, int recurso);

// The buttons (commit): copy the screen's CSV to the clipboard; save it to a
// file chosen by the operator.
int KAVRO_Copiar_CSV(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Guardar_CSV(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
