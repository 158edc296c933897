// The messages waiting for the broker: the newest state of each topic, in the
// order their topics first came. A state that comes for a topic already
// waiting replaces it in place, so the queue never holds more messages than
// there are topics, and a broker away for an hour gets one message per topic,
// not an hour of reads. Not thread-safe: its owner guards it.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace kavro::collect {

struct MensajeMqtt {
    std::string tema;
    std::string carga;
    bool retenido = true;
};

class ColaMqtt {
public:
    // Puts `m` in, replacing the waiting state of its topic. Then, with more
    // than `limite` messages waiting (0: no limit), the ones that waited
    // longest are pushed out. The number of messages pushed out.
    std::size_t Poner(MensajeMqtt m, std::size_t limite);
    // Puts back a message taken out that did not reach the broker, unless a
    // newer state of its topic came meanwhile; first in line again. Not put
    // back (1) with `limite` messages waiting already.
    std::size_t Devolver(MensajeMqtt m, std::size_t limite = 0);
    // The message that waited longest; false when none waits.
    bool Sacar(MensajeMqtt& m);
    std::size_t Tamano() const { return orden_.size(); }

private:
    std::list<MensajeMqtt> orden_;
    std::unordered_map<std::string, std::list<MensajeMqtt>::iterator> porTema_;
};

}  // namespace kavro::collect
