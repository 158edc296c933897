// Labelling of each screen's panel from the text table, right after the panel
// is loaded and before it is shown. Each takes the panel and the table
// (callers pass etiqueta). What a function does not set keeps the resource file's text.
#pragma once

void KAVRO_Poner_Etiquetas_PRINCIPAL(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_INFO(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_CONFIGURACION(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_DEMANDA(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_ENERGIAS(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_ESTADO(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_MAXMIN(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_TEMPERATURA(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_TOMADATOS(int panel, char** tabla);
void KAVRO_Poner_Etiquetas_TENDENCIAS(int panel, char** tabla);

// A label in a formatted form: format holds one %s, replaced by the entry's
// text (never used as a format itself). Sets attribute 641 of the control.
void PonerEtiquetaFormateada(int panel, int control, const char* format, const char* texto);
