/*
 * Holds the name in a writable array, terminator included.
 */
#include "platform/program_name.h"

char NOMBRE_PROGRAMA[8] = "KAVRO";
