// KAVRO: the desktop companion of the KAVRO energy meter.
#include "app/start_options.h"
#include "app/startup.h"

int main(int argc, char* argv[]) {
    if (KAVRO_Opciones_Informativas(argc, argv) == 0) return 0;
    return KAVRO_Arranque(argc, argv);
}
