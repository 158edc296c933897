/*
 * Keeps undelivered lines as a queue of entries, oldest at the front, with a file that follows it
 * once enArchivo_ is set. Agregar adds at the back, Lote copies from the front without removing,
 * and Quitar removes what was delivered; AlFallar starts the file and an emptied queue ends it.
 * Delivered entries leave the queue at once but stay in the file until it is rewritten, and
 * entregadosEnArchivo_ counts their bytes.
 */
#include "collect/influx_backlog.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "collect/log.h"
#include "platform/paths.h"
#include "platform/whole_file.h"

namespace kavro::collect {
namespace {

// Delivered bytes the file may keep at its start before it is rewritten
// without them: a send that got through is not followed by a rewrite of the
// whole file each time.
constexpr std::size_t REESCRIBIR_BYTES = 1u << 20;
// Lines per entry of a loaded file.
constexpr int LINEAS_POR_ENTRADA = 100;

}  // namespace

BacklogInflux::BacklogInflux(std::string ruta, std::size_t maxBytes) : ruta_(std::move(ruta)), maxBytes_(maxBytes) {}

std::size_t BacklogInflux::Cargar() {
    std::string texto, motivo;
    std::error_code ec;
    if (!std::filesystem::exists(RutaDeTexto(ruta_), ec)) return 0;
    if (LeerArchivoEntero(ruta_, texto, motivo) != 1) {
        Anotar(Nivel::Error, "influx: backlog %s: %s", ruta_.c_str(), motivo.c_str());
        return 0;
    }
    const std::size_t fin = texto.rfind('\n');
    // With no line end at all nothing is kept; otherwise every search below finds one, so j is
    // never 0.
    texto.resize(fin == std::string::npos ? 0 : fin + 1);
    std::size_t n = 0;
    Entrada e;
    for (std::size_t i = 0; i < texto.size();) {
        const std::size_t j = texto.find('\n', i) + 1;
        if (j > i + 1) {
            e.texto.append(texto, i, j - i);
            ++e.lineas;
            ++n;
        }
        i = j;
        // Loaded lines are grouped by count, as the file does not tell where one read ended: 250
        // lines give entries of 100, 100 and 50.
        if (e.lineas == LINEAS_POR_ENTRADA || (i >= texto.size() && e.lineas > 0)) {
            bytes_ += e.texto.size();
            lineas_ += static_cast<std::size_t>(e.lineas);
            entradas_.push_back(std::move(e));
            e = Entrada{};
        }
    }
    // Set before trimming, so that Recortar also rewrites the file.
    enArchivo_ = true;
    if (bytes_ > maxBytes_) Recortar();
    if (entradas_.empty()) Guardar();
    return n;
}

void BacklogInflux::Agregar(std::string texto, int lineas, Reloj::time_point llegada) {
    if (texto.empty()) return;
    bytes_ += texto.size();
    lineas_ += static_cast<std::size_t>(lineas);
    // Appended before the text is moved away; past the bound this is skipped, as Recortar then
    // rewrites the file with the new entry in it.
    if (enArchivo_ && bytes_ <= maxBytes_) Anexar(texto);
    entradas_.push_back({std::move(texto), lineas, llegada});
    if (bytes_ > maxBytes_) Recortar();
}

void BacklogInflux::Recortar() {
    std::size_t lineas = 0;
    const std::size_t objetivo = maxBytes_ / 10 * 9;
    // The newest entry stays even when it alone is over the bound. With a bound of 64000000 bytes,
    // the oldest go until 57600000 or fewer remain.
    while (bytes_ > objetivo && entradas_.size() > 1) {
        bytes_ -= entradas_.front().texto.size();
        lineas += static_cast<std::size_t>(entradas_.front().lineas);
        lineas_ -= static_cast<std::size_t>(entradas_.front().lineas);
        entradas_.pop_front();
    }
    Anotar(Nivel::Aviso, "influx: the backlog reached its bound (%g MB): the oldest %zu lines are dropped, %zu kept",
           static_cast<double>(maxBytes_) / 1e6, lineas, lineas_);
    if (enArchivo_) Reescribir();
}

std::string BacklogInflux::Lote(int maxLineas, std::size_t* entradas, int* lineas) const {
    std::string r;
    std::size_t n = 0;
    int l = 0;
    for (const Entrada& e : entradas_) {
        // The first entry goes in whatever its size. With entries of 100, 100 and 50 lines and
        // maxLineas 220, two go in, as 250 would be too many.
        if (n > 0 && l + e.lineas > maxLineas) break;
        r += e.texto;
        l += e.lineas;
        ++n;
    }
    *entradas = n;
    *lineas = l;
    return r;
}

// Counts from the front, so the count must come from a Lote with no trimming since, or undelivered
// entries would be removed.
void BacklogInflux::Quitar(std::size_t entradas) {
    for (std::size_t i = 0; i < entradas && !entradas_.empty(); ++i) {
        bytes_ -= entradas_.front().texto.size();
        lineas_ -= static_cast<std::size_t>(entradas_.front().lineas);
        entregadosEnArchivo_ += entradas_.front().texto.size();
        entradas_.pop_front();
    }
    if (!enArchivo_) return;
    if (entradas_.empty()) Guardar();
    else if (entregadosEnArchivo_ >= REESCRIBIR_BYTES) Reescribir();
}

void BacklogInflux::AlFallar() {
    if (enArchivo_) return;
    enArchivo_ = true;
    Reescribir();
}

void BacklogInflux::Guardar() {
    if (!entradas_.empty()) {
        Reescribir();
        return;
    }
    std::error_code ec;
    std::filesystem::remove(RutaDeTexto(ruta_), ec);
    enArchivo_ = false;
    entregadosEnArchivo_ = 0;
}

void BacklogInflux::Reescribir() {
    std::string todo;
    todo.reserve(bytes_);
    for (const Entrada& e : entradas_) todo += e.texto;
    std::string motivo;
    if (EscribirArchivoEntero(ruta_, todo, motivo) != 1)
        Anotar(Nivel::Error, "influx: backlog %s: %s", ruta_.c_str(), motivo.c_str());
    enArchivo_ = true;
    entregadosEnArchivo_ = 0;
}

void BacklogInflux::Anexar(const std::string& texto) {
    std::ofstream f(RutaDeTexto(ruta_), std::ios::binary | std::ios::app);
    f << texto;
    // Flushed before the check, because a buffered stream may report a full disk only then.
    f.flush();
    if (!f) Anotar(Nivel::Error, "influx: backlog %s: cannot write", ruta_.c_str());
}

}  // namespace kavro::collect
