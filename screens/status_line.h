// The status line of the main window and of every screen that reads the
// meter, in the operator's language: the link's state as it changes
// (off, connected, sending, waiting for the reply, failed and why), the time
// of the screen's last good read, and, once a screen has stopped after a
// failed read, a sentence saying so and how to read again; while a screen's
// file cannot be written, the file and why. A stopped polling screen's values
// are marked stale. The line works without any tray.
#pragma once

#include <string>

enum TipoDeLineaDeEstado {
    LINEA_ENLACE,         // the main window: the link only
    LINEA_SONDEO,         // a screen that reads on a timer and stops at the first failed read
    LINEA_LECTURA_UNICA,  // a screen that reads once per opening
    LINEA_SONDEO_CONTINUO,  // a screen that reads on a timer and goes on after a failed read,
                            // unless the link is off or closed by the server (nothing can be read)
};

// Adds the line to a top-level panel and shows the link's state on it.
void LineaDeEstado_Agregar(int panel, TipoDeLineaDeEstado tipo);
// The screen's read succeeded now / failed (a polling screen reads no more
// until reopened; a continuous one says so until its next good read).
void LineaDeEstado_LecturaCorrecta(int panel);
void LineaDeEstado_LecturaFallida(int panel);
// The screen's file `archivo` could not be written now, for `motivo`: the line
// names both, and that it is tried again, until the file is written again.
void LineaDeEstado_ArchivoFallido(int panel, const char* archivo, const std::string& motivo);
void LineaDeEstado_ArchivoEscrito(int panel);
// Shows every line again (after a language change, for instance).
void LineaDeEstado_Actualizar();
