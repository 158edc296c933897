// Late replies on a serial line. RTU frames carry no transaction identifier,
// so a meter's reply that comes after the engine gave up waiting for it would
// be read as the answer to whatever request goes out next. After an exchange
// that timed out, or ended in a damaged reply or one to another request, the
// engine marks the port on the link; before its next request it discards
// everything that comes in until the line has been quiet for a set time. No
// toolkit code.
#pragma once

struct Enlace;

// Marks the port: its line may still carry a late reply.
void Pruv_Serie_MarcarLinea(Enlace& enlace, int port);
// On a marked port: discards what comes in until nothing has come for
// `silencio` seconds, counted from the mark or from the last byte discarded,
// and gives up after `maximo` seconds in all. Clears the mark. The port's
// time-out is left changed; the caller sets its own. Unmarked: returns at once.
void Pruv_Serie_EsperarSilencio(Enlace& enlace, int port, double silencio, double maximo);
