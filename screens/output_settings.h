// The six settings of a digital output as the Status and Configuration screens
// show them: offsets +0 and +2 (the item) as integers, +1 and +3..+5 in tenths
// shown in units; an item above 4 makes +3..+5 not apply, and they are dimmed.
#pragma once

struct ControlesSalida {
    int ajuste0;
    int marca;       // shown while offset +0 is 0, hidden until read; 0 where the screen has no marker
    int ajuste1;
    int item[3];     // the item, shown in three places
    int ajustes[3];  // offsets +3, +4, +5
};

// A tenths register in units: 25 -> 2.5 (single-precision division).
double Decimas(unsigned valor);

// Shows one output's settings from its six ConfSalidas slots, each truncated
// to an unsigned integer. An item of 4 or less leaves the dimming as it is.
void MostrarAjustesSalida(int panel, const ControlesSalida& ids, const float* slots);
