// Start-up option: "--connect tcp://HOST:PORT" or "--connect COMn", with an
// optional "--unit N" (both also as --name=value, split as every program of
// the system splits its command line). The main window's link
// controls are filled and the link toggle switched on, exactly as an operator
// would, so a failure shows the usual link message and leaves the link off.
#include "link/link_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "link/link_description.h"
#include "link/link_settings.h"
#include "platform/arguments.h"
#include "platform/ui.h"

#include "kavro_uir.h"

namespace {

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
    int identidad = -1;
    if ((Pruv_TieneOpcion(linea, "--unit") || !linea.error.empty()) && !AnalizarUnidad(unidad, identidad))
        return rechazar("Invalid value for --unit: \"" + unidad + "\". Use a number from 0 to 255.");

    const std::string uso = "Invalid value for --connect: \"" + destino + "\". Use tcp://HOST:PORT or COMn.";
    DescripcionEnlace d;
    if (AnalizarDestino(destino, d) != 1) return rechazar(uso);
    const int puerto = d.medio == MedioEnlace::Tcp ? PUERTO_TCP : d.puertoSerie;

    if (!fijar(panelPrincipal, PRINCIPAL_PUERTO, puerto))
        return rechazar("The port selector does not offer " + destino + ".");
    if (puerto == PUERTO_TCP) {
        SetCtrlVal(panelPrincipal, PRINCIPAL_IP, d.host.c_str());
        if (!fijar(panelPrincipal, PRINCIPAL_TCP_PUERTO, d.puertoTcp))
            return rechazar(uso);
    }
    if (identidad >= 0 && !fijar(panelPrincipal, PRINCIPAL_IDENTIDAD, identidad))
        return rechazar("The identity field does not accept " + unidad + ".");

    SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 1);
    KAVRO_Port_Open(panelPrincipal, PRINCIPAL_ON_OFF, EVENT_COMMIT, nullptr, 0, 0);
    int encendido = 0;
    GetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, &encendido);
    return encendido ? 1 : -1;
}
