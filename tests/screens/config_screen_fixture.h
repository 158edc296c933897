// The Configuration screen against the simulator on RTU over TCP, opened from
// a caller panel, with no pauses between transactions; the screen closed, the
// link closed and the simulator stopped after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kavro_uir.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/ui.h"
#include "screens/configuration_screen.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

class PantallaConfiguracion : public ::testing::Test {
protected:
    // Requests of one opening: the input currents, then the first tick's reads.
    static constexpr std::size_t LECTURAS_APERTURA = 8;

    void SetUp() override { Pruv_Modbus_FijarPausas(0); }
    void TearDown() override {
        if (Panel_Configuracion > 0)
            KAVRO_Terminar_programa_config(Panel_Configuracion, CONFIG_CERRAR, EVENT_COMMIT, nullptr, 0, 0);
        if (llamante > 0) DiscardPanel(llamante);
        Pruv_Cerrar_Puerto(PUERTO_TCP);
        sim.stop();
    }

    // Starts the simulated meter with `args`, switches the link on and shows
    // the panel the screen is opened from.
    void Conectar(const std::vector<std::string>& args) {
        ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
        ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
        llamante = NewPanel(0, "caller", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 100);
        DisplayPanel(llamante);
    }
    // Opens the screen; with `esperarLecturas`, waits for its opening reads
    // and then clears the simulator's log.
    void AbrirPantalla(bool esperarLecturas = true) {
        const std::size_t antes = sim.requests().size();
        KAVRO_CONF(llamante, 1, EVENT_COMMIT, nullptr, 0, 0);
        panel = Panel_Configuracion;
        if (!esperarLecturas) return;
        ASSERT_GT(panel, 0);
        ASSERT_TRUE(Esperar(antes + LECTURAS_APERTURA));
        ASSERT_TRUE(kavro_test::PumpUntil([&] { return Leida_ConfAlarma; }));
        sim.clearLog();
    }
    // Dispatches events (the screen's timer among them) until the simulator
    // has seen this many requests.
    bool Esperar(std::size_t requests, int timeoutMs = 4000) const {
        return kavro_test::PumpUntil([&] { return sim.requests().size() >= requests; }, timeoutMs);
    }
    // Start address and written registers of every request since the log was cleared.
    std::vector<std::pair<int, std::vector<std::uint16_t>>> Escrituras() const {
        std::vector<std::pair<int, std::vector<std::uint16_t>>> out;
        for (const auto& r : sim.requests()) out.emplace_back(r.address, r.written);
        return out;
    }

    SimProcess sim;
    int llamante = 0;
    int panel = 0;
};
