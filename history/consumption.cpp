#include "history/consumption.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "history/history_events.h"
#include "meter/quantities.h"
#include "platform/civil_time.h"
#include "platform/local_time.h"

namespace {

constexpr std::int64_t MS_POR_DIA = 86400 * 1000;

// Day of the week, 0 Monday ... 6 Sunday (1970-01-01 was a Thursday).
int diaDeSemana(std::int64_t dias) { return static_cast<int>(((dias % 7) + 7 + 3) % 7); }

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The date a time falls on, in UTC or in local time.
FechaCivil fechaDe(std::int64_t ms, bool utc) {
    if (utc) return FechaDeDias(floorDiv(ms, MS_POR_DIA));
    const std::tm local = HoraLocal(static_cast<std::time_t>(floorDiv(ms, 1000)));
    return FechaCivil{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The first moment of a date (its midnight), in UTC or in local time. A
// local midnight that does not exist (a zone whose clocks move at 00:00)
// becomes the first moment that does.
std::int64_t inicioDe(FechaCivil f, bool utc) {
    if (utc) return DiasDesde1970(f) * MS_POR_DIA;
    std::tm local{};
    local.tm_year = f.ano - 1900, local.tm_mon = f.mes - 1, local.tm_mday = f.dia;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

// The first date of the period holding date f, and the first of the next.
FechaCivil primerDia(FechaCivil f, PasoConsumo paso) {
    if (paso == CONSUMO_MES) return FechaCivil{f.ano, f.mes, 1};
    if (paso == CONSUMO_SEMANA) {
        const std::int64_t d = DiasDesde1970(f);
        return FechaDeDias(d - diaDeSemana(d));
    }
    return f;
}

FechaCivil siguiente(FechaCivil f, PasoConsumo paso) {
    if (paso == CONSUMO_MES) return f.mes == 12 ? FechaCivil{f.ano + 1, 1, 1} : FechaCivil{f.ano, f.mes + 1, 1};
    return FechaDeDias(DiasDesde1970(f) + (paso == CONSUMO_SEMANA ? 7 : 1));
}

// The usual spacing of a series' good reads: the median of the steps.
std::int64_t separacionUsual(const std::vector<PuntoHistorial>& puntos) {
    std::vector<std::int64_t> pasos;
    std::int64_t anterior = -1;
    bool hay = false;
    for (const PuntoHistorial& p : puntos) {
        if (p.hueco || std::isnan(p.valor)) continue;
        if (hay) pasos.push_back(p.tiempoMs - anterior);
        anterior = p.tiempoMs, hay = true;
    }
    if (pasos.empty()) return 0;
    std::nth_element(pasos.begin(), pasos.begin() + static_cast<std::ptrdiff_t>(pasos.size() / 2), pasos.end());
    return pasos[pasos.size() / 2];
}

}  // namespace

std::vector<PeriodoConsumo> PeriodosDeConsumo(std::int64_t desdeMs, std::int64_t hastaMs, PasoConsumo paso, bool utc) {
    std::vector<PeriodoConsumo> periodos;
    if (hastaMs <= desdeMs) return periodos;
    if (paso == CONSUMO_TODO) return {PeriodoConsumo{desdeMs, hastaMs}};
    FechaCivil f = primerDia(fechaDe(desdeMs, utc), paso);
    std::int64_t inicio = inicioDe(f, utc);
    while (inicio < hastaMs) {
        const FechaCivil g = siguiente(f, paso);
        const std::int64_t fin = inicioDe(g, utc);
        if (fin <= inicio) break;  // a calendar the system cannot give: stop rather than loop
        if (fin > desdeMs) periodos.push_back(PeriodoConsumo{std::max(inicio, desdeMs), std::min(fin, hastaMs)});
        f = g, inicio = fin;
    }
    return periodos;
}

std::vector<ConsumoDePeriodo> ConsumoDeContador(const std::vector<PuntoHistorial>& puntos,
                                                const std::vector<std::int64_t>& reinicios,
                                                const std::vector<PeriodoConsumo>& periodos,
                                                std::int64_t separacionMaximaMs) {
    std::vector<ConsumoDePeriodo> out(periodos.size());
    if (periodos.empty()) return out;
    if (separacionMaximaMs <= 0) separacionMaximaMs = 3 * separacionUsual(puntos);

    // Adds an amount spread evenly over [a, b] to the periods it meets, or
    // (a == b) to the period holding a; with cubre, the time covered too.
    auto repartir = [&](std::int64_t a, std::int64_t b, double kwh, bool cubre) {
        auto i = static_cast<std::size_t>(
            std::upper_bound(periodos.begin(), periodos.end(), a,
                             [](std::int64_t t, const PeriodoConsumo& p) { return t < p.hastaMs; }) -
            periodos.begin());
        for (; i < periodos.size() && periodos[i].desdeMs <= b; ++i) {
            const std::int64_t desde = std::max(a, periodos[i].desdeMs), hasta = std::min(b, periodos[i].hastaMs);
            if (b == a) {
                if (a >= periodos[i].desdeMs) out[i].kwh += kwh;
                break;
            }
            if (hasta <= desde) continue;
            out[i].kwh += kwh * static_cast<double>(hasta - desde) / static_cast<double>(b - a);
            if (cubre) out[i].cubiertoMs += hasta - desde;
        }
    };
    auto periodoDe = [&](std::int64_t t) -> ConsumoDePeriodo* {
        for (std::size_t i = 0; i < periodos.size(); ++i)
            if (t >= periodos[i].desdeMs && t < periodos[i].hastaMs) return &out[i];
        return nullptr;
    };

    bool hayBase = false;
    double base = 0.0;             // the last good value counted
    std::int64_t tBase = 0;        // and when it was read
    std::int64_t tUltima = 0;      // the last good read, the low ones left out included
    bool falloDesdeUltima = false; // a failed read since then
    auto bueno = [](const PuntoHistorial& p) { return !p.hueco && !std::isnan(p.valor); };
    for (std::size_t k = 0; k < puntos.size(); ++k) {
        const PuntoHistorial& p = puntos[k];
        if (!bueno(p)) {
            falloDesdeUltima = true;
            continue;
        }
        if (!hayBase) {
            hayBase = true, base = p.valor, tBase = tUltima = p.tiempoMs, falloDesdeUltima = false;
            continue;
        }
        const bool cubre = !falloDesdeUltima && p.tiempoMs - tUltima <= separacionMaximaMs;
        if (cubre) repartir(tUltima, p.tiempoMs, 0.0, true);
        tUltima = p.tiempoMs, falloDesdeUltima = false;
        if (p.valor >= base) {
            repartir(tBase, p.tiempoMs, p.valor - base, false);
            base = p.valor, tBase = p.tiempoMs;
            continue;
        }
        // Went down. When the next good read is back at or above the last
        // value counted, this one was a glitch (recorded or not) and is left
        // out; otherwise a reset when an event says so (the counter started
        // from zero at the event), else a value left out.
        std::size_t siguiente = k + 1;
        while (siguiente < puntos.size() && !bueno(puntos[siguiente])) ++siguiente;
        const bool vuelve = siguiente < puntos.size() && puntos[siguiente].valor >= base;
        const auto r = std::lower_bound(reinicios.begin(), reinicios.end(), tBase);
        const bool evento = r != reinicios.end() && *r <= p.tiempoMs;
        if (vuelve && evento) continue;
        if (evento) {
            repartir(*r, p.tiempoMs, p.valor, false);
            base = p.valor, tBase = p.tiempoMs;
        } else if (ConsumoDePeriodo* c = periodoDe(p.tiempoMs)) {
            c->notas |= CONSUMO_NOTA_BAJADA;
        }
    }
    // A period missing more than the time of one read's spacing has a gap.
    for (std::size_t i = 0; i < periodos.size(); ++i) {
        const std::int64_t largo = periodos[i].hastaMs - periodos[i].desdeMs;
        if (largo - out[i].cubiertoMs > std::max<std::int64_t>(separacionMaximaMs, 1000)) out[i].notas |= CONSUMO_NOTA_HUECO;
    }
    return out;
}

int CalcularConsumo(Historial* historial, int medidor, std::int64_t desdeMs, std::int64_t hastaMs,
                    const OpcionesConsumo& o, std::vector<FilaConsumo>* filas) {
    if (historial == nullptr || filas == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    filas->clear();
    std::vector<int> medidores;
    if (medidor != 0) {
        medidores.push_back(medidor);
    } else {
        std::vector<MedidorHistorial> todos;
        const int r = Historial_Medidores(historial, &todos);
        if (r != HISTORIAL_OK) return r;
        for (const MedidorHistorial& m : todos) medidores.push_back(m.id);
    }
    std::vector<int> circuitos = o.circuitos;
    if (circuitos.empty())
        for (int c = 1; c <= 33; ++c) circuitos.push_back(c);
    const std::vector<PeriodoConsumo> periodos = PeriodosDeConsumo(desdeMs, hastaMs, o.paso, o.utc);
    const std::int64_t antes = desdeMs - std::max<std::int64_t>(0, o.anteriorMs);
    for (int m : medidores) {
        std::vector<EventoHistorial> eventos;
        int r = Historial_Eventos(historial, m, antes, hastaMs, &eventos);
        if (r != HISTORIAL_OK) return r;
        std::vector<std::int64_t> reinicios;
        std::vector<int> notasDelMedidor(periodos.size(), 0);
        for (const EventoHistorial& e : eventos) {
            const bool contador = e.tipo == EVENTO_CONTADOR, configuracion = e.tipo == EVENTO_CONFIGURACION;
            if (contador) reinicios.push_back(e.tiempoMs);
            for (std::size_t i = 0; i < periodos.size(); ++i)
                if (e.tiempoMs >= periodos[i].desdeMs && e.tiempoMs < periodos[i].hastaMs)
                    notasDelMedidor[i] |= (contador ? CONSUMO_NOTA_CONTADOR : 0) | (configuracion ? CONSUMO_NOTA_CONFIGURACION : 0);
        }
        // Rows by period, then circuit; the sum after the circuits.
        std::vector<std::vector<FilaConsumo>> porPeriodo(periodos.size());
        std::vector<PuntoHistorial> puntos;
        for (int c : circuitos) {
            r = Historial_Leer(historial, m, MAGNITUD_ENERGIA, c, antes, hastaMs, &puntos);
            if (r != HISTORIAL_OK) return r;
            if (puntos.empty()) continue;  // a circuit never stored
            const std::vector<ConsumoDePeriodo> cp = ConsumoDeContador(puntos, reinicios, periodos, o.separacionMaximaMs);
            for (std::size_t i = 0; i < periodos.size(); ++i) {
                FilaConsumo f;
                f.periodo = periodos[i];
                f.medidor = m;
                f.circuito = c;
                f.kwh = cp[i].kwh;
                const double largo = static_cast<double>(periodos[i].hastaMs - periodos[i].desdeMs);
                f.cobertura = std::clamp(100.0 * static_cast<double>(cp[i].cubiertoMs) / largo, 0.0, 100.0);
                f.notas = cp[i].notas | notasDelMedidor[i];
                porPeriodo[i].push_back(f);
            }
        }
        for (std::size_t i = 0; i < periodos.size(); ++i) {
            if (porPeriodo[i].empty()) continue;
            FilaConsumo suma;
            suma.periodo = periodos[i];
            suma.medidor = m;
            suma.cobertura = 100.0;
            for (const FilaConsumo& f : porPeriodo[i]) {
                filas->push_back(f);
                suma.kwh += f.kwh;
                suma.cobertura = std::min(suma.cobertura, f.cobertura);
                suma.notas |= f.notas;
            }
            filas->push_back(suma);
        }
    }
    return HISTORIAL_OK;
}
