// For the history's own files only: the open SQLite connection behind a
// Historial, so that a table of its own (events, roll-ups) can live in a file
// of its own beside history_store.cpp.
#pragma once

struct Historial;
struct sqlite3;

sqlite3* Historial_Db(Historial* historial);
// Sets the message Historial_UltimoError gives and returns codigo.
int Historial_Fallo(Historial* historial, int codigo);
