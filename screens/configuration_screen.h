// State of the Configuration screen shared by its three parts: the screen
// itself (opening, the one read of every record, the item selectors), the
// input-current editor and the save of the other settings.
#pragma once

#include <ctime>

#include "meter/config_file.h"
#include "meter/configuration.h"

// The Configuration panel while the screen is open, else 0.
extern int Panel_Configuracion;

// Rated input currents of the 33 circuits (ConfCT layout: digits of circuit n
// at slot n-1, its decimal places at slot 33+n). Read from the meter each time
// the screen opens, then kept to what the meter holds after each input-current
// save (also when only a save's digits reached it); it outlives the screen.
extern ConfCT tabla_CT;

// Which records the first timer tick read from the meter since the screen last
// opened. The save writes back only these: a record that was never read would
// otherwise overwrite the meter's settings with the panel's defaults.
extern bool Leida_ConfSalidas;
extern bool Leida_ConfDemanda;
extern bool Leida_ConfBasica;
extern bool Leida_ConfAlarma;
// ConfDemanda slot 2 (register 2126) as read at opening: no control shows it,
// and the demand write sends it back unchanged.
extern unsigned Demanda_Registro_2126;

// The outputs, demand, alarms and basic settings as last read from the meter,
// kept to what the meter acknowledged after each save, and when that was (its
// rated currents are not kept here: they are tabla_CT's). Complete once every
// record has been read (ConfiguracionLeida).
extern kavro::ConfigMedidor Config_Leida;
extern std::time_t Hora_Config_Leida;
bool ConfiguracionLeida();
// What the screen knows the meter holds: Config_Leida with tabla_CT's currents.
kavro::ConfigMedidor ConfigDelMedidor();

// A configuration file imported into the fields and not saved yet. Its rated
// currents are what the editor shows per circuit while it waits, and what the
// next save writes with the other settings; a circuit saved on its own in the
// meantime takes the value saved.
extern bool Importacion_Pendiente;
extern kavro::ConfigMedidor Config_Importada;

// Shows a configuration's outputs, demand, basic settings and alarms in the
// fields (its rated currents are the editor's).
void MostrarConfiguracion(int panel, const kavro::ConfigMedidor& c);
// After a save of an imported file: writes each group of `nueva` that differs
// from what the meter holds, in the save order, then reads everything back.
void GuardarConfigImportada(int panel, const kavro::ConfigMedidor& nueva);

// The rated current of circuit n (1-33) from the cache: digits / 10^places.
double CorrienteCircuitoCache(int circuito);
// Shows circuit n's rated current in CONFIG_CORRIENTE. A value the field
// cannot show exactly is remembered, and saving it unchanged is refused.
void MostrarCorrienteCircuito(int panel, int circuito);

// Callbacks of the Configuration panel (also bound by name through the
// resource file).
int KAVRO_CONF(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Confi_timeloop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Item_D01(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Item_D02(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Terminar_programa_config(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Cambiar_Circuito(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_guardar_CT(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_all_circuits(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Exportar_Config(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Importar_Config(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int KAVRO_Validar_Config_Reles(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
