// The text table: every text the program shows in the operator's language,
// by fixed entry number, loaded from the language file "language.ini" in the
// program's directory (one section per language, keys "0000", "0001", ...).
// Texts are zero-terminated Windows-1252 bytes.
#pragma once

#include <string>

// At least this many entries; an entry the file does not supply reads "NO DEF".
// Above every entry the program reads (the highest in use is below 900), so
// that a language file from an older version still gives "NO DEF" for the
// texts it lacks instead of a table too short.
constexpr int ETIQUETAS_MINIMO = 900;
extern const char* const TEXTO_NO_DEFINIDO;  // "NO DEF"

// The table in force. Read entries through it at the moment they are needed.
extern char** etiqueta;

// Entry `n` of the table in force, or "" while no table is loaded.
inline std::string TextoEntrada(int n) { return etiqueta != nullptr && etiqueta[n] != nullptr ? etiqueta[n] : ""; }

// Entry numbers the program uses (their wording comes from the file).
enum EntradaTexto {
    TXT_CONFIGURACION = 1,
    TXT_TOMA_DATOS = 2,
    TXT_IDENTIDAD = 7,
    TXT_TENSION = 12,
    TXT_ENERGIA = 15,
    TXT_PUERTO = 17,
    TXT_INFORMACION = 18,
    TXT_ERROR = 21,
    TXT_ERROR_PUERTO_COM = 22,
    TXT_ERROR_ESCRITURA_PUERTO = 23,
    TXT_NO_RESPONDE = 24,
    TXT_ERROR_CRC = 25,
    TXT_FECHA = 45,
    TXT_HORA = 46,
    TXT_TODOS = 155,
    TXT_VELOCIDAD = 225,
    TXT_MODELO = 231,
    TXT_MAXIMOS_MINIMOS = 250,
    TXT_IP_SERVIDOR = 280,
    TXT_ENTRADA = 299,
    TXT_ESTADO = 300,
    TXT_MAXIMA_DEMANDA = 319,
    TXT_IDIOMA = 341,
    TXT_TEMPERATURA = 378,
    TXT_TEMPERATURA_KELVIN = 379,
    TXT_PUERTO_TCP = 393,
    TXT_VERSION = 405,
    TXT_MODO_SERIE = 406,
    TXT_BOTON_446 = 446,
    TXT_ALARMA_2 = 447,
    TXT_ALARMA_1 = 448,
    TXT_CIRCUITO = 449,
    TXT_TOTAL_ENERGIA_1 = 450,
    TXT_TOTAL_ENERGIA_2 = 451,
    // The windows' status line.
    TXT_ENLACE_APAGADO = 452,
    TXT_ENLACE_CONECTADO = 453,
    TXT_ENLACE_ENVIANDO = 454,
    TXT_ENLACE_ESPERANDO = 455,
    TXT_ENLACE_FALLO = 456,
    TXT_ULTIMA_LECTURA = 457,
    TXT_SIN_LECTURA = 458,
    TXT_LECTURA_DETENIDA = 459,
    TXT_LECTURA_FALLIDA = 460,
    TXT_ENLACE_EXCEPCION = 461,
    TXT_ENLACE_CERRADO = 462,
    TXT_ENLACE_ERROR_TCP = 463,
    TXT_ENLACE_OCUPADO = 464,
    TXT_ENLACE_NO_COINCIDE = 465,
    // Trends window.
    TXT_HERRAMIENTAS = 500,
    TXT_TENDENCIAS = 501,
    TXT_POTENCIA_TOTAL = 502,
    TXT_CORRIENTE = 503,
    TXT_POTENCIA = 504,
    TXT_CIRCUITOS_ELEGIDOS = 505,
    TXT_INTERVALO = 506,
    TXT_LECTURA_EN_VIVO = 507,
    TXT_ABRIR_HISTORIAL = 508,
    TXT_MOSTRAR_PERIODO = 509,
    TXT_DESDE = 510,
    TXT_HASTA = 511,
    TXT_EXPORTAR_PNG = 512,
    TXT_EXPORTAR_CSV = 513,
    TXT_LECTURA_FALLIDA_SIGUE = 514,
    TXT_INTERVALO_MINIMO = 515,
    TXT_HISTORIAL_NO_ABRE = 516,
    TXT_PERIODO_VACIO = 517,
    TXT_ARCHIVO_NO_ESCRIBE = 518,
    TXT_ELEGIR_MAGNITUD = 519,
};

// The Tools menu (its title is TXT_HERRAMIENTAS): serial port map and traffic monitor.
enum EntradaTextoHerramientas {
    TXT_PUERTOS_SERIE = 521,
    TXT_MONITOR_TRAFICO = 522,
    TXT_DISPOSITIVOS_PRESENTES = 523,
    TXT_DISPOSITIVO = 524,
    TXT_DESCRIPCION = 525,
    TXT_RUTA_ESTABLE = 526,
    TXT_ASIGNAR_A = 527,
    TXT_ASIGNAR = 528,
    TXT_PREDETERMINADO = 529,
    TXT_ACTUALIZAR = 530,
    TXT_CERRAR = 531,
    TXT_DISPOSITIVO_PROBADO = 532,
    TXT_COMO_ASIGNAR = 533,
    TXT_PAUSA = 534,
    TXT_BORRAR = 535,
    TXT_COPIAR = 536,
    TXT_GUARDAR = 537,
    TXT_RESULTADO_RESPUESTA = 538,
    TXT_RESULTADO_TIEMPO = 539,
    TXT_RESULTADO_CRC = 540,
    TXT_RESULTADO_AJENA = 541,
    TXT_DISPOSITIVO_A_ASIGNAR = 542,
    TXT_RESULTADO_EXCEPCION = 543,
    TXT_SIN_ASIGNAR = 544,
    // Configuration files on the Configuration screen.
    TXT_EXPORTAR_CONFIG = 545,
    TXT_IMPORTAR_CONFIG = 546,
    TXT_CONFIG_NO_LEIDA = 547,           // the screen has not read the whole configuration
    TXT_ARCHIVO_CONFIG_INVALIDO = 548,   // %1 the file; its problems follow, one a line
    TXT_ARCHIVO_NO_LEE = 549,
    TXT_CONFIG_LEIDA_DIFIERE = 550,      // read back after a save; "field: meter -> file" lines follow
    // What a save of the settings could not do; %1 lists settings groups.
    TXT_ESCRITURA_FALLIDA = 555,         // %1 the groups whose write failed
    TXT_NO_GUARDADOS_SIN_LEER = 556,     // %1 the groups not read when the screen opened
    TXT_ESCRITOS = 557,                  // %1 the groups written
    TXT_CAMPOS_CONSERVAN_IMPORTADOS = 558,
    TXT_CONFIG_NO_RELEIDA = 559,
    // The settings groups by name, in save order.
    TXT_GRUPO_SALIDAS = 560,
    TXT_GRUPO_DEMANDA = 561,
    TXT_GRUPO_ALARMAS = 562,
    TXT_GRUPO_BASICA = 563,
    TXT_GRUPO_CORRIENTES = 564,
    // A serial device that went away while the link was on (unplugged adapter).
    TXT_ENLACE_DISPOSITIVO_PERDIDO = 625,     // the status line's words
    TXT_RESULTADO_DISPOSITIVO_PERDIDO = 626,  // the traffic monitor's outcome line
    // The traffic monitor: probe reads on a line in doubt after a time-out.
    TXT_RESULTADO_SONDA = 645,
    TXT_RESULTADO_EN_PASO = 646,
    // The traffic monitor's bus summary (link/bus_summary.h): its reset
    // button, its column headers, and the advice, where {unit}, {n}, {total},
    // {ms} and {wait} stand for the figures.
    TXT_REINICIAR_RESUMEN = 820,
    TXT_RESUMEN_UNIDAD = 821,
    TXT_RESUMEN_PEDIDAS = 822,
    TXT_RESUMEN_RESPUESTAS = 823,
    TXT_RESUMEN_MEDIANA = 824,
    TXT_RESUMEN_P95 = 825,
    TXT_RESUMEN_MAXIMO = 826,
    TXT_RESUMEN_TIEMPOS = 827,
    TXT_RESUMEN_CRC = 828,
    TXT_RESUMEN_EXCEPCIONES = 829,
    TXT_RESUMEN_AJENAS = 830,
    TXT_RESUMEN_NINGUNA = 831,
    TXT_CONSEJO_NUNCA_RESPONDE = 832,
    TXT_CONSEJO_NADA_RESPONDE = 833,
    TXT_CONSEJO_CRC_SIEMPRE = 834,
    TXT_CONSEJO_CRC_A_VECES = 835,
    TXT_CONSEJO_LENTA = 836,
    TXT_CONSEJO_A_VECES_CALLA = 837,
    TXT_CONSEJO_EXCEPCIONES = 838,
    TXT_CONSEJO_AJENAS = 839,
    TXT_CONSEJO_DISPOSITIVO = 840,
};

// The Trends window: a live reading stopped by a closed link, a damaged
// history file, the From and To fields, and the exported picture's caption.
enum EntradaTextoTendencias {
    TXT_TENDENCIAS_SERVIDOR_CERRO = 605,
    TXT_TENDENCIAS_ENLACE_APAGADO = 606,
    TXT_HISTORIAL_DANADO = 607,
    TXT_PERIODOS_ILEGIBLES = 608,   // the periods follow, one a line
    TXT_FECHA_INVALIDA = 609,       // %1 the field's label (From, To)
    TXT_DESDE_DESPUES_HASTA = 610,
    TXT_MEDIDOR = 611,
    TXT_UNIDAD_MODBUS = 612,
    TXT_HORA_LOCAL = 613,
};

// What an editable numeric field refuses (markers: platform/ui.h,
// NumberEntryTexts), and the way out of a half-written rated current.
enum EntradaTextoNumeros {
    TXT_NUMERO_NO_ES = 565,
    TXT_NUMERO_AMBIGUO = 566,
    TXT_NUMERO_NO_ENTERO = 567,
    TXT_NUMERO_DEMASIADOS_DECIMALES = 568,
    TXT_NUMERO_FUERA_DE_RANGO = 569,
    TXT_NUMERO_CAMPO_CONSERVA = 570,
    TXT_CT_ESCAPE_DEJAR = 571,        // %1 the current the circuit now holds
    TXT_CT_TODOS_ESCAPE_DEJAR = 572,
};

// Files and settings that could not be written.
enum EntradaTextoEscrituras {
    TXT_ARCHIVO_NO_ESCRITO = 585,      // status line: "<this>: <file>: <reason>"
    TXT_AJUSTE_NO_GUARDADO = 586,      // message title; one of the reasons below follows
    TXT_AJUSTES_LINEA_LARGA = 587,     // a line of the settings file breaks the length rule
    TXT_AJUSTES_NO_ESCRIBE = 588,
    TXT_AJUSTES_NO_LEE = 589,
    TXT_AJUSTE_DEMASIADO_LARGO = 590,  // the value itself does not fit
};

// The measurement screens' values as CSV: copy and save, and an output
// contact's state in words.
enum EntradaTextoCSV {
    TXT_COPIAR_CSV = 551,
    TXT_GUARDAR_CSV = 552,
    TXT_SALIDA_CERRADA = 553,
    TXT_SALIDA_ABIERTA = 554,
};

// The commissioning window (Tools menu). Entries with markers say what fills them.
enum EntradaTextoComprobacion {
    TXT_COMPROBACION = 740,          // the menu item; without its ellipsis the window's title
    TXT_COMPROBACION_SITIO = 741,
    TXT_COMPROBACION_NOTAS = 742,
    TXT_COMPROBACION_DURACION = 743,
    TXT_COMPROBACION_EMPEZAR = 744,
    TXT_COMPROBACION_PARAR = 745,
    TXT_COMPROBACION_GUARDAR = 746,
    TXT_COMPROBACION_MARCA_DE = 747,     // %1 the circuit
    TXT_COMPROBACION_LECTURAS_DE = 748,  // %1 the circuit
    TXT_COMPROBACION_CORRIENTE = 749,
    TXT_COMPROBACION_POTENCIA = 750,
    TXT_COMPROBACION_FALLIDAS = 751,
    TXT_COMPROBACION_FALLIDA = 752,      // %1 time, %2 s from the start, %3 what failed
    TXT_COMPROBACION_COLUMNAS = 753,     // 753-762: the table's columns after the circuit's
    TXT_COMPROBACION_VEREDICTOS = 763,   // 763-766: in the order of kavro::Veredicto
    TXT_COMPROBACION_MARCAS = 767,       // 767-769: in the order of kavro::Marca
    TXT_COMPROBACION_MOTIVOS = 770,      // 770-782: in the order of kavro::Motivo
    TXT_COMPROBACION_ENLACE_APAGADO = 783,
    TXT_COMPROBACION_LEYENDO_CONFIG = 784,
    TXT_COMPROBACION_CONFIG_FALLIDA = 785,  // %1 what failed
    TXT_COMPROBACION_PROGRESO = 786,     // %1 s so far, %2 s asked, %3 reads, %4 failed
    TXT_COMPROBACION_TERMINADA = 787,    // %1 reads, %2 failed, %3 the result
    TXT_COMPROBACION_DETENIDA = 788,     // %1 s so far, %2 s asked, %3 reads, %4 failed, %5 the result
    TXT_COMPROBACION_RESULTADO = 789,    // %1 passed or not, %2-%5 good, suspect, no load, not checked
    TXT_COMPROBACION_APROBADA = 790,
    TXT_COMPROBACION_NO_APROBADA = 791,
    TXT_COMPROBACION_GUARDADO = 792,     // %1 the report, %2 the readings
    TXT_COMPROBACION_NO_GUARDADO = 793,  // %1 the file, %2 why
};

// Builds the text table at start-up (font check, language choice, loading).
// Returns the table, also stored in etiqueta, or nullptr when the program must
// stop (a message has been shown, or the operator quit the language dialog).
char** Pruv_AsignarIdioma();
// Number of sections (languages) of the language file; 0 if it cannot be read.
int Pruv_NumeroDeIdiomas(int* count);
// Copies section k's name (file order) to names + k * 100; the caller provides
// the 100-byte slots.
int Pruv_ObtenerIdiomas(char* names);
