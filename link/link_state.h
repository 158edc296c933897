// What a link is doing, for the operator: whether it is open, the engine's
// step in the transaction under way (the indicator's state), and how the last
// transaction ended. The link control and the engine report here; the link's
// state observers (link/link_observers.h) are told after every change, e.g.
// the windows' status lines. No toolkit code: a headless program may observe it
// too.
#pragma once

#include "link/indicator.h"

struct Enlace;

struct EstadoDelEnlace {
    bool abierto = false;                   // switched on and its port or connection open
    bool cerradoPorElServidor = false;      // TCP: the server closed the connection since it opened
    EstadoIndicador paso = INDICADOR_REPOSO;  // the engine's step now, as the indicator shows it
    bool peticionEnviada = false;           // the request is out and the engine waits for the reply
    int ultimoResultado = 0;                // result of the last transaction; 0 none since the link opened
    int ultimoDetalle = 0;                  // its detail (link/transaction_detail.h)
};

const EstadoDelEnlace& Pruv_Estado_Enlace(const Enlace& enlace);

// Called by the link control.
void Pruv_Enlace_Abierto(Enlace& enlace, bool abierto);
void Pruv_Enlace_CerradoPorElServidor(Enlace& enlace);
// Called by the indicator and the engine.
void Pruv_Enlace_Paso(Enlace& enlace, EstadoIndicador paso);
// The request has been written whole: from here on the engine waits for the
// reply. On the serial line the indicator keeps showing "sending" until the
// reply's head arrives; the status lines say what is really going on.
void Pruv_Enlace_PeticionEnviada(Enlace& enlace);
// The transaction ended with `resultado`; its detail is the link's last detail.
void Pruv_Enlace_Resultado(Enlace& enlace, int resultado);

// The main window's link: its state, and its one plain observer slot, told
// after every change (nullptr removes it).
const EstadoDelEnlace& Pruv_Estado_Enlace();
using ObservadorEnlace = void (*)();
void Pruv_Enlace_Observar(ObservadorEnlace observador);
