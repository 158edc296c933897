// The error reporter: shows a failed transaction's message in a small pop-up
// that closes itself after 2 s (or when OK is pressed), and holds back the
// routine link failures (no answer, CRC error, port errors).
#pragma once

// 0 at start and left so: with 0, messages that contain the text of entry 22,
// 23, 24 or 25 of the text table are dropped.
extern int PRUV_Visualiza_errores_comunicacion;
// 0 at start and left so: nothing is logged.
extern int PRUV_Loggea_errores_comunicacion;

// Seconds a shown message stays up unless OK is pressed first.
constexpr double PRUV_TIEMPO_MENSAJE_ERROR = 2.0;

void Pruv_Visualiza_mensaje_de_error(const char* title, const char* message);
// Callback of the pop-up's OK button: on commit ends the wait at once.
int valida_error_COM(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
