// The program's informative options, answered on standard output before any
// window opens: --version and --help (-h).
#pragma once

// 0 when one of them was given and answered (the program then ends), -1 when
// the program is to start as usual.
int KAVRO_Opciones_Informativas(int argc, char* argv[]);
