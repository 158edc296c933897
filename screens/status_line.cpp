#include "screens/status_line.h"

#include <ctime>
#include <map>
#include <string>

#include "lang/text_table.h"
#include "link/engine.h"
#include "link/indicator.h"
#include "link/link_state.h"
#include "link/transaction_detail.h"
#include "platform/ui.h"

namespace {

struct Linea {
    TipoDeLineaDeEstado tipo = LINEA_SONDEO;
    bool leida = false;           // at least one good read
    std::time_t ultimaLectura = 0;
    bool detenida = false;        // stopped after a failed read
    int resultado = 0;            // the failed transaction's result
    int detalle = 0;              // and its detail
    bool cerradoPorElServidor = false;
    bool enlaceAbierto = false;   // when it failed; with the link off the line says so already
    std::string archivoFallido;   // the screen's file whose last write failed ("" none)
    std::string motivoArchivo;    // and why
};

std::map<int, Linea> lineas;

// What kind of failure a transaction result is, in the operator's words.
std::string clase(int resultado, int detalle, bool cerradoPorElServidor) {
    if (cerradoPorElServidor) return TextoEntrada(TXT_ENLACE_CERRADO);
    switch (detalle) {
    case DETALLE_DISPOSITIVO_PERDIDO: return TextoEntrada(TXT_ENLACE_DISPOSITIVO_PERDIDO);
    case DETALLE_AJENA_TRANSACCION:
    case DETALLE_AJENA_PROTOCOLO:
    case DETALLE_AJENA_UNIDAD:
    case DETALLE_AJENA_FUNCION:
    case DETALLE_AJENA_CUENTA: return TextoEntrada(TXT_ENLACE_NO_COINCIDE);
    default: break;
    }
    switch (resultado) {
    case MODBUS_SIN_RESPUESTA:
    case MODBUS_TCP_TIEMPO: return TextoEntrada(TXT_NO_RESPONDE);
    case MODBUS_ERROR_CRC: return TextoEntrada(TXT_ERROR_CRC);
    case MODBUS_EXCEPCION: return TextoEntrada(TXT_ENLACE_EXCEPCION);
    case MODBUS_TCP_CERRADO: return TextoEntrada(TXT_ENLACE_CERRADO);
    case MODBUS_OCUPADO: return TextoEntrada(TXT_ENLACE_OCUPADO);
    default: return resultado < 0 ? TextoEntrada(TXT_ENLACE_ERROR_TCP) : std::string();
    }
}

// "Failed: no answer", "Waiting for the reply", ... and the lamp that goes with it.
std::string estadoDelEnlace(const char** lampara) {
    const EstadoDelEnlace& e = Pruv_Estado_Enlace();
    if (!e.abierto) {
        *lampara = "";
        return TextoEntrada(TXT_ENLACE_APAGADO);
    }
    // The lamp is the tray's light; the text may say more than the light.
    switch (e.paso) {
    case INDICADOR_ENVIANDO:
        *lampara = ICONO_ENVIANDO;
        return TextoEntrada(e.peticionEnviada ? TXT_ENLACE_ESPERANDO : TXT_ENLACE_ENVIANDO);
    case INDICADOR_RECIBIENDO: *lampara = ICONO_RECIBIENDO; return TextoEntrada(TXT_ENLACE_ESPERANDO);
    case INDICADOR_ERROR: *lampara = ICONO_ERROR; return TextoEntrada(TXT_ENLACE_FALLO);
    case INDICADOR_REPOSO: break;
    }
    if (e.ultimoResultado < 0 || e.cerradoPorElServidor) {
        *lampara = ICONO_ERROR;
        return TextoEntrada(TXT_ENLACE_FALLO) + ": " + clase(e.ultimoResultado, e.ultimoDetalle, e.cerradoPorElServidor);
    }
    *lampara = ICONO_REPOSO;
    return TextoEntrada(TXT_ENLACE_CONECTADO);
}

std::string horaLocal(std::time_t t) {
    char texto[16] = "";
    if (const std::tm* local = std::localtime(&t)) std::strftime(texto, sizeof texto, "%H:%M:%S", local);
    return texto;
}

// Cp1252 middle dot between the parts of the line.
const std::string SEPARADOR = " \xB7 ";

std::string textoDeLinea(const Linea& l, const char** lampara) {
    std::string texto = estadoDelEnlace(lampara);
    if (l.tipo == LINEA_ENLACE) return texto;
    texto += SEPARADOR;
    texto += l.leida ? TextoEntrada(TXT_ULTIMA_LECTURA) + ": " + horaLocal(l.ultimaLectura) : TextoEntrada(TXT_SIN_LECTURA);
    if (l.detenida && l.tipo == LINEA_SONDEO_CONTINUO && (l.cerradoPorElServidor || !l.enlaceAbierto)) {
        // Nothing more can be read until the operator opens the link again:
        // the screen has stopped reading, and the line says how to go on.
        texto += "\n";
        texto += TextoEntrada(l.cerradoPorElServidor ? TXT_TENDENCIAS_SERVIDOR_CERRO : TXT_TENDENCIAS_ENLACE_APAGADO);
    } else if (l.detenida) {
        texto += "\n";
        texto += TextoEntrada(l.tipo == LINEA_SONDEO           ? TXT_LECTURA_DETENIDA
                         : l.tipo == LINEA_SONDEO_CONTINUO ? TXT_LECTURA_FALLIDA_SIGUE
                                                           : TXT_LECTURA_FALLIDA);
        const std::string porque =
            l.enlaceAbierto ? clase(l.resultado, l.detalle, l.cerradoPorElServidor) : std::string();
        if (!porque.empty()) texto += " (" + porque + ")";
    }
    if (!l.archivoFallido.empty())
        texto += "\n" + TextoEntrada(TXT_ARCHIVO_NO_ESCRITO) + ": " + l.archivoFallido + ": " + l.motivoArchivo;
    return texto;
}

void mostrar(int panel, const Linea& l) {
    const char* lampara = "";
    const std::string texto = textoDeLinea(l, &lampara);
    UI_SetStatusLine(panel, lampara, texto.c_str());
}

// Told by the link after every change; windows that are gone are forgotten.
void alCambiarElEnlace() {
    for (auto it = lineas.begin(); it != lineas.end();) {
        const char* lampara = "";
        const std::string texto = textoDeLinea(it->second, &lampara);
        if (UI_SetStatusLine(it->first, lampara, texto.c_str()) < 0)
            it = lineas.erase(it);
        else
            ++it;
    }
}

}  // namespace

void LineaDeEstado_Agregar(int panel, TipoDeLineaDeEstado tipo) {
    if (UI_AddStatusLine(panel) < 0) return;
    Linea& l = lineas[panel];
    l = Linea{};
    l.tipo = tipo;
    Pruv_Enlace_Observar(alCambiarElEnlace);
    mostrar(panel, l);
}

void LineaDeEstado_LecturaCorrecta(int panel) {
    auto it = lineas.find(panel);
    if (it == lineas.end()) return;
    it->second.leida = true;
    it->second.ultimaLectura = std::time(nullptr);
    if (it->second.tipo == LINEA_SONDEO_CONTINUO) it->second.detenida = false;  // it read again
    mostrar(panel, it->second);
}

void LineaDeEstado_LecturaFallida(int panel) {
    auto it = lineas.find(panel);
    if (it == lineas.end()) return;
    const EstadoDelEnlace& e = Pruv_Estado_Enlace();
    it->second.detenida = true;
    it->second.resultado = e.ultimoResultado;
    it->second.detalle = e.ultimoDetalle;
    it->second.cerradoPorElServidor = e.cerradoPorElServidor;
    it->second.enlaceAbierto = e.abierto;
    // Its values are the last ones read, no longer refreshed.
    if (it->second.tipo == LINEA_SONDEO) SetPanelAttribute(panel, ATTR_READINGS_STALE, 1);
    mostrar(panel, it->second);
}

void LineaDeEstado_ArchivoFallido(int panel, const char* archivo, const std::string& motivo) {
    auto it = lineas.find(panel);
    if (it == lineas.end()) return;
    it->second.archivoFallido = archivo != nullptr ? archivo : "";
    it->second.motivoArchivo = motivo;
    mostrar(panel, it->second);
}

void LineaDeEstado_ArchivoEscrito(int panel) {
    auto it = lineas.find(panel);
    if (it == lineas.end() || it->second.archivoFallido.empty()) return;
    it->second.archivoFallido.clear();
    mostrar(panel, it->second);
}

void LineaDeEstado_Actualizar() { alCambiarElEnlace(); }
