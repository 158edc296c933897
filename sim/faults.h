// Fault injection: what the simulated meter does wrong, chosen by option and
// by request number, so that a client's error paths can be tried on the wire.
//
// Requests are numbered from 1 over all links, counting every well-framed
// request addressed to this meter. Per-connection counts serve --close-after.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

struct ExceptionAt {
    int address;
    int code;
};

// A reply delay for one unit address of a bus of simulated meters.
struct UnitDelay {
    int unit;
    int delayMs;
};

// A share of bad-CRC replies for one unit address (0-100 %).
struct UnitShare {
    int unit;
    int percent;
};

// A unit address of the bus that gives no reply: to its first `requests`
// requests only, or to all of them (-1), as a meter that is switched off and
// comes back.
struct UnitSilence {
    int unit;
    long requests;
};

struct FaultOptions {
    std::vector<ExceptionAt> exceptionAt;  // exception reply for requests starting at an address
    long noReplyAfter = -1;   // no reply to any request after the first N
    long noReplyEvery = 0;    // no reply to every Nth request
    long noReplyFirst = 0;    // no reply to the first N requests
    int delayMs = 0;          // reply held back
    std::vector<UnitDelay> unitDelays;  // reply held back for one unit (instead of delayMs)
    std::vector<UnitSilence> unitSilences;  // no reply from one unit
    bool badCrc = false;      // RTU replies carry an inverted CRC
    int badCrcPercent = 0;    // this share of RTU replies, spread evenly, carry one (0-100)
    std::vector<UnitShare> unitBadCrc;  // that share for one unit (instead of badCrcPercent)
    int splitMs = -1;         // reply sent in two parts with a pause between them
    long closeAfter = -1;     // connection closed, unanswered, at its request N+1
    bool wrongTransaction = false;  // Modbus TCP replies carry the transaction id + 1
    bool wrongByteCount = false;    // read replies announce 2 bytes fewer than they carry
    long faultsFrom = 1;      // the reply faults above apply to requests FROM..UNTIL
    long faultsUntil = -1;    // -1: no end
};

struct FaultPlan {
    bool noReply = false;
    int exception = 0;       // 0: none
    int delayMs = 0;
    bool badCrc = false;
    int splitMs = -1;
    bool closeConnection = false;
    bool wrongTransaction = false;
    bool wrongByteCount = false;
};

// `request` is the global request number, `onConnection` the number of this
// request on its connection (both from 1), `address` its start address,
// `unit` the unit address it is for (0: none in particular) and `forUnit` the
// number of this request among that unit's (from 1; 0: not counted).
FaultPlan PlanFaults(const FaultOptions& options, long request, long onConnection, int address, int unit = 0,
                     long forUnit = 0);

// Mangles the byte count of a function-3 reply PDU in place (function, byte
// count, data); other replies are left as they are.
void CorruptByteCount(std::vector<std::uint8_t>& pdu);

}  // namespace sim
