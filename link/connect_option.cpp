#include "link/link_control.h"

// Placeholder until the start-up link option lands.
int KAVRO_Opcion_Conectar(int, int, char*[]) { return 0; }
