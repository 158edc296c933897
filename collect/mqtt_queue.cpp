#include "collect/mqtt_queue.h"

#include <utility>

namespace kavro::collect {

std::size_t ColaMqtt::Poner(MensajeMqtt m, std::size_t limite) {
    const auto i = porTema_.find(m.tema);
    if (i != porTema_.end()) {
        *i->second = std::move(m);
    } else {
        orden_.push_back(std::move(m));
        porTema_.emplace(orden_.back().tema, std::prev(orden_.end()));
    }
    // Over the limit (also when more came in without one, while the broker
    // seemed still there): the topics that waited longest go.
    std::size_t fuera = 0;
    while (limite > 0 && orden_.size() > limite) {
        porTema_.erase(orden_.front().tema);
        orden_.pop_front();
        ++fuera;
    }
    return fuera;
}

std::size_t ColaMqtt::Devolver(MensajeMqtt m, std::size_t limite) {
    if (porTema_.count(m.tema)) return 0;
    if (limite > 0 && orden_.size() >= limite) return 1;
    orden_.push_front(std::move(m));
    porTema_.emplace(orden_.front().tema, orden_.begin());
    return 0;
}

bool ColaMqtt::Sacar(MensajeMqtt& m) {
    if (orden_.empty()) return false;
    m = std::move(orden_.front());
    orden_.pop_front();
    porTema_.erase(m.tema);
    return true;
}

}  // namespace kavro::collect
