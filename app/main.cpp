// KAVRO: the desktop companion of the KAVRO energy meter.
#include "app/startup.h"

int main(int argc, char* argv[]) { return KAVRO_Arranque(argc, argv); }
