// A link driver for the collector in-process, without a meter: every read
// is good, 230.5 for every quantity of the blocks read, and takes 5 ms.
// Tests derive from it to add a fault before the read.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "collect/link_driver.h"
#include "collect/meter_reads.h"

namespace kavro_test {

class ConductorBueno : public kavro::collect::ConductorEnlace {
public:
    // `plazo`: the time a read may take, in s; `lecturas`, when given, counts the reads.
    explicit ConductorBueno(double plazo, std::shared_ptr<std::atomic<int>> lecturas = nullptr)
        : plazo_(plazo), lecturas_(std::move(lecturas)) {}
    int Abrir(int, std::string&) override { return 1; }
    int Leer(int, const std::vector<std::string>& bloques, std::vector<MuestraHistorial>& muestras, std::string&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::size_t primera = muestras.size();
        kavro::collect::MuestrasHueco(bloques, 1, muestras);
        for (std::size_t i = primera; i < muestras.size(); ++i) muestras[i].valor = 230.5;
        if (lecturas_) ++*lecturas_;
        return 1;
    }
    void Cerrar() override {}
    double Plazo(const std::vector<std::string>&) const override { return plazo_; }

private:
    double plazo_;
    std::shared_ptr<std::atomic<int>> lecturas_;
};

}  // namespace kavro_test
