// The program's name: registry paths, the tray tool tip, the titles of
// communication error messages, the Status and information screens.
#pragma once

extern char NOMBRE_PROGRAMA[8];  // "KAVRO"
