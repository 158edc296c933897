// What the screen tests share: a small text table in place of the language
// file, the link opened to a running simulator, and reading what a panel shows.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

class SimProcess;

namespace kavro_test {

// Installs a text table in etiqueta where every entry reads "NO DEF" except
// the ones given. The table lives until the next call.
void UsarTablaDeTextos(std::initializer_list<std::pair<int, const char*>> textos);
// Adds the English texts of what a save of the Configuration screen's settings
// could not do (the failed, unread and written groups) to that table.
void AnadirTextosDeGuardado();

// Points the link settings at the simulator's RTU-over-TCP port on loopback
// (unit 1) and opens the link, as the main window does. True when it is open.
bool ConectarAlSimulador(const SimProcess& sim);

// Discards the screens still open (their handles set to 0) and the main
// window, closes the link, stops the simulator and drops the text table.
void CerrarTodo(std::initializer_list<int*> pantallas, int principal, SimProcess& sim);

// A text attribute of a control (label, value of a text control, image file).
std::string Texto(int panel, int control, int atributo);
// A numeric control's value (-1 when it cannot be read).
double Numero(int panel, int control);
// An integer attribute of a control (-1 when it cannot be read).
int Atributo(int panel, int control, int atributo);
// A panel's title.
std::string Titulo(int panel);
// Whether a panel is shown.
bool Visible(int panel);

}  // namespace kavro_test
