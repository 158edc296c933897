// What the link is doing, for the operator: whether it is open, the engine's
// step in the transaction under way (the indicator's state), and how the last
// transaction ended. The link control and the engine report here; the windows'
// status lines observe it. No toolkit code: a headless program may observe it
// too.
#pragma once

#include "link/indicator.h"

struct EstadoDelEnlace {
    bool abierto = false;                   // switched on and its port or connection open
    bool cerradoPorElServidor = false;      // TCP: the server closed the connection since it opened
    EstadoIndicador paso = INDICADOR_REPOSO;  // the engine's step now, as the indicator shows it
    bool peticionEnviada = false;           // the request is out and the engine waits for the reply
    int ultimoResultado = 0;                // result of the last transaction; 0 none since the link opened
    int ultimoDetalle = 0;                  // its detail (link/transaction_detail.h)
};

const EstadoDelEnlace& Pruv_Estado_Enlace();

// Called by the link control.
void Pruv_Enlace_Abierto(bool abierto);
void Pruv_Enlace_CerradoPorElServidor();
// Called by the indicator and the engine.
void Pruv_Enlace_Paso(EstadoIndicador paso);
// The request has been written whole: from here on the engine waits for the
// reply. On the serial line the indicator keeps showing "sending" until the
// reply's head arrives; the status lines say what is really going on.
void Pruv_Enlace_PeticionEnviada();
void Pruv_Enlace_Resultado(int resultado);

// One observer, told after every change (nullptr removes it).
using ObservadorEnlace = void (*)();
void Pruv_Enlace_Observar(ObservadorEnlace observador);
