// Start-up option: "--connect tcp://HOST:PORT" or "--connect COMn", with an
// optional "--unit N" (both also as --name=value, split as every program of
// the system splits its command line). The main window's link
// controls are filled and the link toggle switched on, exactly as an operator
// would, so a failure shows the usual link message and leaves the link off.
#include "link/link_control.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/link_settings.h"
#include "platform/arguments.h"
#include "platform/ui.h"

#include "kavro_uir.h"

namespace {

constexpr int IP_LARGO_MAXIMO = 15;
constexpr int UNIDAD_MAXIMA = 255;
constexpr long PUERTO_TCP_MAXIMO = 65535;

// A whole decimal number within [minimo, maximo], or -1.
long numero(const std::string& texto, long minimo, long maximo) {
    if (texto.empty() || texto.size() > 6) return -1;
    long valor = 0;
    for (char c : texto) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        valor = valor * 10 + (c - '0');
    }
    return valor < minimo || valor > maximo ? -1 : valor;
}

bool empiezaSinMayusculas(const std::string& texto, const char* prefijo) {
    const std::size_t n = std::strlen(prefijo);
    if (texto.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(texto[i])) != prefijo[i]) return false;
    return true;
}

int rechazar(const std::string& motivo) {
    MessagePopup("Error", motivo.c_str());
    return -1;
}

// Sets a numeric control and checks that it took exactly that value (a ring
// refuses a value it does not offer; a numeric field may clamp).
bool fijar(int panel, int control, int valor) {
    SetCtrlVal(panel, control, valor);
    int leido = valor + 1;
    return GetCtrlVal(panel, control, &leido) >= 0 && leido == valor;
}

}  // namespace

int KAVRO_Opcion_Conectar(int panelPrincipal, int argc, char* argv[]) {
    // The toolkit takes options of its own (-platform, -style): unknown ones
    // are left to it. The only error left is a value missing at the end.
    const std::vector<std::string> args(argv + 1, argv + std::max(argc, 1));
    const LineaDeOrdenes linea = Pruv_PartirArgumentos(args, {{"--connect", true}, {"--unit", true}}, true);
    const bool faltaConectar = !linea.error.empty() && linea.error.rfind("--connect", 0) == 0;
    if (!Pruv_TieneOpcion(linea, "--connect") && !faltaConectar) return 0;
    if (faltaConectar) return rechazar("The option --connect needs a value: tcp://HOST:PORT or COMn.");
    const std::string destino = Pruv_ValorOpcion(linea, "--connect");

    const std::string unidad = Pruv_ValorOpcion(linea, "--unit");
    long identidad = -1;
    if (Pruv_TieneOpcion(linea, "--unit") || !linea.error.empty()) {
        identidad = numero(unidad, 0, UNIDAD_MAXIMA);
        if (identidad < 0) return rechazar("Invalid value for --unit: \"" + unidad + "\". Use a number from 0 to 255.");
    }

    const std::string uso = "Invalid value for --connect: \"" + destino + "\". Use tcp://HOST:PORT or COMn.";
    int puerto = 0;
    std::string servidor;
    long puertoTCP = 0;
    if (empiezaSinMayusculas(destino, "tcp://")) {
        const std::string resto = destino.substr(6);
        const std::size_t dosPuntos = resto.rfind(':');
        if (dosPuntos == std::string::npos) return rechazar(uso);
        servidor = resto.substr(0, dosPuntos);
        puertoTCP = numero(resto.substr(dosPuntos + 1), 1, PUERTO_TCP_MAXIMO);
        if (servidor.empty() || servidor.size() > IP_LARGO_MAXIMO || puertoTCP < 0) return rechazar(uso);
        for (char c : servidor)
            if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c)))
                return rechazar(uso);
        puerto = PUERTO_TCP;
    } else if (empiezaSinMayusculas(destino, "com")) {
        const long n = numero(destino.substr(3), 1, PUERTO_TCP - 1);
        if (n < 0) return rechazar(uso);
        puerto = static_cast<int>(n);
    } else {
        return rechazar(uso);
    }

    if (!fijar(panelPrincipal, PRINCIPAL_PUERTO, puerto))
        return rechazar("The port selector does not offer " + destino + ".");
    if (puerto == PUERTO_TCP) {
        SetCtrlVal(panelPrincipal, PRINCIPAL_IP, servidor.c_str());
        if (!fijar(panelPrincipal, PRINCIPAL_TCP_PUERTO, static_cast<int>(puertoTCP)))
            return rechazar(uso);
    }
    if (identidad >= 0 && !fijar(panelPrincipal, PRINCIPAL_IDENTIDAD, static_cast<int>(identidad)))
        return rechazar("The identity field does not accept " + unidad + ".");

    SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 1);
    KAVRO_Port_Open(panelPrincipal, PRINCIPAL_ON_OFF, EVENT_COMMIT, nullptr, 0, 0);
    int encendido = 0;
    GetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, &encendido);
    return encendido ? 1 : -1;
}
