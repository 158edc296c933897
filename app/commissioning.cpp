/*
 * Gathers the window's texts from the table etiqueta into one TextosComprobacion and opens the
 * commissioning window with them over the main window's link. Some texts are picked by name,
 * others copied by index from runs of consecutive table entries. The open and the close call work
 * on the same window object.
 */
#include "app/commissioning.h"

#include <string>

#include "lang/language_file.h"
#include "lang/text_table.h"
#include "link/window_link.h"
#include "platform/typed_number.h"
#include "screens/commissioning_screen.h"

namespace {

// The window, while open.
VentanaComprobacion ventana;

// The menu item's text without its trailing ellipsis.
std::string titulo;

}  // namespace

void Pruv_AbrirComprobacion() {
    if (!etiqueta) return;
    // Kept at namespace scope because t.titulo points into this string's buffer; a local string
    // would leave that pointer dangling after the return.
    titulo = etiqueta[TXT_COMPROBACION];
    while (!titulo.empty() && (titulo.back() == '\x85' || titulo.back() == '.')) titulo.pop_back();
    TextosComprobacion t{};
    t.titulo = titulo.c_str();
    t.sitio = etiqueta[TXT_COMPROBACION_SITIO];
    t.notas = etiqueta[TXT_COMPROBACION_NOTAS];
    t.duracion = etiqueta[TXT_COMPROBACION_DURACION];
    t.empezar = etiqueta[TXT_COMPROBACION_EMPEZAR];
    t.parar = etiqueta[TXT_COMPROBACION_PARAR];
    t.guardar = etiqueta[TXT_COMPROBACION_GUARDAR];
    t.cerrar = etiqueta[TXT_CERRAR];
    t.marcaDe = etiqueta[TXT_COMPROBACION_MARCA_DE];
    t.lecturasDe = etiqueta[TXT_COMPROBACION_LECTURAS_DE];
    t.corriente = etiqueta[TXT_COMPROBACION_CORRIENTE];
    t.potencia = etiqueta[TXT_COMPROBACION_POTENCIA];
    t.fallidasTitulo = etiqueta[TXT_COMPROBACION_FALLIDAS];
    t.fallida = etiqueta[TXT_COMPROBACION_FALLIDA];
    t.columnas[COL_CIRCUITO] = etiqueta[TXT_CIRCUITO];
    // Relies on the column texts being consecutive in the table and in column order: i = COL_MARCA
    // reads TXT_COMPROBACION_COLUMNAS itself, the next column the entry after it.
    for (int i = COL_MARCA; i < COLUMNAS_COMPROBACION; ++i)
        t.columnas[static_cast<std::size_t>(i)] = etiqueta[TXT_COMPROBACION_COLUMNAS + i - COL_MARCA];
    // The array's size sets how many consecutive entries are read, so a further verdict needs its
    // text at the matching place in the table.
    for (std::size_t i = 0; i < t.palabras.veredictos.size(); ++i)
        t.palabras.veredictos[i] = etiqueta[TXT_COMPROBACION_VEREDICTOS + static_cast<int>(i)];
    for (std::size_t i = 0; i < t.palabras.marcas.size(); ++i) t.palabras.marcas[i] = etiqueta[TXT_COMPROBACION_MARCAS + static_cast<int>(i)];
    for (std::size_t i = 0; i < t.palabras.motivos.size(); ++i)
        t.palabras.motivos[i] = etiqueta[TXT_COMPROBACION_MOTIVOS + static_cast<int>(i)];
    // Numbers as the language in force writes them.
    int idioma = 2;
    // A negative result puts 2 back, whatever the call left in idioma.
    if (Pruv_LeerIdioma(&idioma) < 0) idioma = 2;
    t.palabras.separadorDecimal = DecimalSeparatorOfLanguage(idioma);
    t.enlaceApagado = etiqueta[TXT_COMPROBACION_ENLACE_APAGADO];
    t.leyendoConfig = etiqueta[TXT_COMPROBACION_LEYENDO_CONFIG];
    t.configFallida = etiqueta[TXT_COMPROBACION_CONFIG_FALLIDA];
    t.progreso = etiqueta[TXT_COMPROBACION_PROGRESO];
    t.terminada = etiqueta[TXT_COMPROBACION_TERMINADA];
    t.detenida = etiqueta[TXT_COMPROBACION_DETENIDA];
    t.resultado = etiqueta[TXT_COMPROBACION_RESULTADO];
    t.aprobada = etiqueta[TXT_COMPROBACION_APROBADA];
    t.noAprobada = etiqueta[TXT_COMPROBACION_NO_APROBADA];
    t.guardado = etiqueta[TXT_COMPROBACION_GUARDADO];
    t.noGuardado = etiqueta[TXT_COMPROBACION_NO_GUARDADO];
    t.error = etiqueta[TXT_ERROR];
    Comprobacion_Abrir(ventana, t, EnlaceDeLaVentana());
}

void Pruv_CerrarComprobacion() { Comprobacion_Cerrar(ventana); }
