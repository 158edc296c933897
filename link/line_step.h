// Whether an RTU line is in step: every reply the meter still owes has come
// or never will. RTU frames carry no transaction identifier, and a meter (or
// a serial converter that hands the meter's bytes to whichever client is
// connected) may send a reply many seconds after the engine gave up on it;
// no wait tells such a reply from a prompt one. So after a request went
// unanswered the line is in doubt, and the next exchange is a probe: a
// function-3 read whose reply byte count differs from that of every read
// still owed, so that no late reply can pass for its answer. A meter answers
// its requests in the order they came; once the probe's own answer is in,
// whatever was owed before it has come (and been dropped as foreign) or will
// never come, and the line is in step again. Pure: no port, no toolkit.
#pragma once

#include <vector>

// One line's state, held by the engine per serial port and for the RTU-over-TCP
// connection.
struct PasoLinea {
    bool enDuda = false;                 // a request went unanswered since the line was last proven in step
    std::vector<int> cuentasPendientes;  // byte counts of the function-3 replies still owed, oldest first
};

// First register of every probe: registers 6-273 (voltage, currents, powers,
// both energy blocks) are served without a gap, so a probe of 1-125 registers
// from 7 is answered by the meter; and no read of the program starts at 7
// (the voltage's low half), so a probe is told from a reading in a meter's or
// gateway's request log.
constexpr int SONDA_PRIMER_REGISTRO = 7;
constexpr int SONDA_REGISTROS_MAXIMO = 125;  // longest function-3 read
constexpr int LARGO_SONDA = 8;               // unit, function, address, count, CRC

// `request` (from its unit address on, `largo` bytes) went out and its own intact reply did
// not come (no reply in time, a reply cut short or damaged, or another
// request's reply in its place): the line is in doubt, and a function-3
// read's reply byte count is owed.
void Pruv_Paso_SinRespuesta(PasoLinea& paso, const unsigned char* request, int largo);
// The probe was answered: the line is in step and nothing is owed.
void Pruv_Paso_EnPaso(PasoLinea& paso);
// Builds the next probe for `unidad` into `trama` (LARGO_SONDA bytes, CRC
// included): a read of the fewest registers whose reply byte count is not
// owed. When all 125 counts are owed the oldest is forgotten. Returns
// LARGO_SONDA.
int Pruv_Paso_Sonda(PasoLinea& paso, unsigned char unidad, unsigned char* trama);
// Does an intact reply (pduLength bytes from the unit address on, no CRC)
// answer `sonda`? An exception reply to function 3 does only when no
// function-3 reply is owed: otherwise it may be a late one.
bool Pruv_Paso_RespondeSonda(const PasoLinea& paso, const unsigned char* sonda, const unsigned char* reply,
                             int pduLength);
