// Every time-out, pause and attempt count of the device link, in one table.
//
// Worst cases they add up to, per transaction:
//   serial, meter silent:   3 x (2 s reply head + 0.15 s pause) + 0.15 s  = 6.6 s
//   serial, writes blocked: 3 x (8 s write + 0.15 s pause) + 0.15 s       = 24.6 s
//                           (a short write leaves the port time-out at 8 s)
//   serial, reply cut short: 2 s head wait + 2 s rest wait + 0.15 s       = 4.15 s
//   serial, device gone:    0.15 s; while it stays away, each transaction
//                           first waits for its turn to look for it again
//                           (one open per 1 s at most): up to 1 s + 0.15 s
//   Modbus TCP, no reply:   0.15 s + 1000 x 10 ms + 0.15 s                = 10.3 s
//   RTU over TCP, no reply: 1500 x 10 ms + 0.15 s                          = 15.15 s
//   (plus the TCP write time-out when the peer stops reading: the platform's
//   default of TCP_TIEMPO_ESCRITURA_MS for Modbus TCP, 10 s for RTU over TCP)
//
//   A probe read after a time-out (link/line_step.h) takes the place of the
//   request in its attempt: the cases above stay as they are. An answered
//   probe adds one exchange with a meter that answers, and no attempt.
//
// After an RTU exchange that timed out, or ended in a damaged reply or one to
// another request, the line is in doubt, and the next transaction:
//   serial:       waits until the line has been quiet for 1 s since then
//                 (4 s at most), discarding what comes;
//   RTU over TCP: opens the connection anew (link/link_control.h), then waits
//                 until it has been quiet for 1 s (4 s at most), discarding
//                 what comes;
//   both, and Modbus TCP after a time-out: sends probe reads until one is
//                 answered, then the request.
// No wait tells a reply 20 s late from a prompt one: the quiet waits only
// spare probes, the probes keep a late reply from becoming a reading. With no
// time-out none of this happens: no probe, no extra wait.
//
// Every transaction, successful or not, lasts at least 0.15 s longer than its
// exchange; a Modbus TCP transaction at least 0.3 s: the meter firmware expects
// that quiet time between requests.
#pragma once

struct TiemposModbus {
    int intentosSerie;               // serial attempts before "no answer"
    double serieEscrituraInicial;    // s, port time-out for the first write of a transaction
    double serieRespuesta;           // s, port time-out for the 3-byte reply head and for the rest
    double serieEscrituraReintento;  // s, port time-out for writes after a failed reply head
    double pausa;                    // s, after a failed attempt and at the end of every transaction
    double pausaTrasEscrituraTCP;    // s, Modbus TCP only: right after the request is written
    double pasoEsperaTCP;            // s, one step of the TCP reply wait
    int pasosModbusTCP;              // steps of the Modbus TCP reply wait (10 s)
    int pasosRtuTCP;                 // steps of the RTU-over-TCP reply wait (15 s)
    unsigned escrituraModbusTCPms;   // ms, Modbus TCP write time-out; 0 = the platform's default
    unsigned escrituraRtuTCPms;      // ms, RTU-over-TCP write time-out
    double silencioSerie;            // s, RTU paths: quiet line needed after a time-out before the next request
    double silencioSerieMaximo;      // s, RTU paths: longest wait for that quiet
    double reaperturaSerie;          // s, serial: least time between two opens of a device that went away
};

// The timing the product always runs with.
inline constexpr TiemposModbus TIEMPOS_MODBUS{
    3,       // intentosSerie
    8.0,     // serieEscrituraInicial
    2.0,     // serieRespuesta
    1.0,     // serieEscrituraReintento
    0.15,    // pausa
    0.15,    // pausaTrasEscrituraTCP
    0.01,    // pasoEsperaTCP
    1000,    // pasosModbusTCP
    1500,    // pasosRtuTCP
    0,       // escrituraModbusTCPms
    10000,   // escrituraRtuTCPms
    1.0,     // silencioSerie
    4.0,     // silencioSerieMaximo
    1.0,     // reaperturaSerie
};
