// Maximum and minimum screen: the recorded maximum and minimum voltage and
// the maximum and minimum current and power of every circuit, polled on the
// panel's timer while the screen is open; and the two previous-month panels
// opened from it, which show only what the resource file gives them.
#pragma once

// Open panels, else 0. A previous-month panel's calling panel is the
// Maximum and minimum panel, kept in Panel_MaxMin.
extern int Panel_MaxMin;
extern int Panel_Mes_Anterior;
extern int Panel_Mes_Anterior_2;

int KAVRO_MAXMIN(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRo_timeloop_maxmin(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_programa_max(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_mes_anterior(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_mes_anterior_2(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_programa_max_1(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
