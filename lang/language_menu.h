// The language menu of the main window: five fixed languages, numbered by
// the position of their section in "language.ini" (Spanish 1, English 2,
// German 3, Portuguese 4, Italian 5). A choice stores the number, loads the
// language into a new text table at once and asks for a restart, after which
// everything (the main window too) is in the new language.
#pragma once

void KAVRO_Cambia_Idioma_ESP(int menuBar, int menuItem, void* callbackData, int panel);
void KAVRO_Cambia_Idioma_ENG(int menuBar, int menuItem, void* callbackData, int panel);
void KAVRO_Cambia_Idioma_ALE(int menuBar, int menuItem, void* callbackData, int panel);
void KAVRO_Cambia_Idioma_POR(int menuBar, int menuItem, void* callbackData, int panel);
void KAVRO_Cambia_Idioma_ITA(int menuBar, int menuItem, void* callbackData, int panel);

void KAVRO_Selecciona_Idioma_ESP();
void KAVRO_Selecciona_Idioma_ENG();
void KAVRO_Selecciona_Idioma_ALE();
void KAVRO_Selecciona_Idioma_POR();
void KAVRO_Selecciona_Idioma_ITA();
