/*
 * Builds the topic and the JSON text of one meter's discovery message by plain string
 * concatenation. The device head comes first, then the meter's blocks are expanded into pairs of
 * quantity and circuit, and each pair found in the catalogue adds one object to "cmps". Strings
 * that vary pass through CadenaJson, which also supplies their quotes.
 */
#include "collect/ha_discovery.h"

#include "collect/meter_reads.h"
#include "collect/mqtt_payload.h"
#include "meter/quantities.h"
#include "platform/text.h"

namespace kavro::collect {
namespace {

// ',"key":"value"', or nothing for an empty value.
std::string Opcional(const char* clave, const char* valor) {
    return *valor ? std::string(",\"") + clave + "\":" + CadenaJson(valor) : std::string();
}

// An entity id's object part takes lower-case letters, digits and '_' only.
std::string IdEntidad(std::string s) {
    // Replaced one for one, so the length stays; capitals are replaced too, not lowered: "Main-1"
    // gives "_ain_1".
    for (char& c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
    return s;
}

}  // namespace

MensajeDescubrimiento DescubrimientoMedidor(const MqttColector& q, const std::string& tema, const std::string& nombre,
                                            const std::vector<std::string>& bloques, const std::string& version) {
    const std::string equipo = "kavro_" + tema;
    std::string c = "{\"dev\":{\"ids\":[" + CadenaJson(equipo) + "],\"name\":" + CadenaJson(nombre) +
                    ",\"mf\":\"KAVRO\",\"mdl\":\"KAVRO energy meter\"},\"o\":{\"name\":\"kavro-collect\",\"sw\":" +
                    CadenaJson(version) + "},\"availability_mode\":\"all\",\"availability\":[{\"topic\":" +
                    CadenaJson(q.prefijo + "/status") + "},{\"topic\":" + CadenaJson(q.prefijo + "/" + tema + "/availability") +
                    "}],\"qos\":" + std::to_string(q.qos) + ",\"cmps\":{";
    std::vector<MuestraHistorial> series;
    MuestrasHueco(bloques, -1, series);
    bool primero = true;
    for (const MuestraHistorial& s : series) {
        const Magnitud* mg = BuscarMagnitud(s.magnitud);
        // A quantity the catalogue lacks adds nothing, and primero stays set until a component is
        // really written, so a skipped first one leaves no stray comma.
        if (!mg) continue;
        // For "power" on circuit 2 the state topic ends in "power/2", the key is "power_2" and the
        // name "Circuit 2 power"; on circuit 0 the number is left out of all three.
        const std::string circuito = s.circuito > 0 ? "/" + std::to_string(s.circuito) : "";
        const std::string objeto = s.magnitud + (s.circuito > 0 ? "_" + std::to_string(s.circuito) : "");
        const std::string id = equipo + "_" + objeto;
        const std::string estado = CadenaJson(q.prefijo + "/" + tema + "/" + s.magnitud + circuito);
        // A non-empty `uno` in the catalogue marks a two-state quantity, which gets payloads in
        // place of a unit.
        const bool binario = *mg->uno != '\0';
        const char* plataforma = binario ? "binary_sensor" : "sensor";
        std::string nombreEntidad = s.magnitud;
        if (s.circuito > 0) nombreEntidad = "Circuit " + std::to_string(s.circuito) + " " + nombreEntidad;
        c += (primero ? "" : ",") + CadenaJson(objeto) + ":{\"p\":\"" + plataforma + "\",\"name\":" + CadenaJson(nombreEntidad) +
             ",\"unique_id\":" + CadenaJson(id) + ",\"default_entity_id\":" +
             CadenaJson(std::string(plataforma) + "." + IdEntidad(id)) + ",\"state_topic\":" + estado +
             ",\"value_template\":\"{{ value_json.value }}\",\"json_attributes_topic\":" + estado;
        if (binario) c += ",\"payload_on\":\"1\",\"payload_off\":\"0\"";
        else c += Opcional("unit_of_measurement", mg->unidad);
        c += Opcional("device_class", mg->claseEquipo) + Opcional("state_class", mg->claseEstado) + "}";
        primero = false;
    }
    // Each component closed its own brace; the two here close "cmps" and the message.
    return {q.prefijoDescubrimiento + "/device/" + equipo + "/config", c + "}}"};
}

}  // namespace kavro::collect
