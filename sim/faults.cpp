/*
 * Works out what goes wrong with one request purely from the options and the counters passed in;
 * nothing is remembered here, so equal arguments give equal plans. Closing the connection outranks
 * silence, and silence outranks the faults that alter a reply.
 */
#include "sim/faults.h"

namespace sim {

namespace {

// Whether request n is one of the share: n x percent / 100 steps up at n, so
// 25 % hits requests 4, 8, 12, ... and any share is spread evenly.
bool InShare(long request, int percent) {
    // Whole-number division makes the step: at 30 %, requests 4, 7 and 10 are hit, where the
    // quotient reaches 1, 2 and 3.
    return percent > 0 && (request * percent) / 100 != ((request - 1) * percent) / 100;
}

}  // namespace

FaultPlan PlanFaults(const FaultOptions& options, long request, long onConnection, int address, int unit, long forUnit) {
    FaultPlan plan;
    if (options.closeAfter >= 0 && onConnection > options.closeAfter) {
        plan.closeConnection = true;
        plan.noReply = true;
        return plan;
    }
    if ((options.noReplyAfter >= 0 && request > options.noReplyAfter) ||
        (options.noReplyEvery > 0 && request % options.noReplyEvery == 0) || request <= options.noReplyFirst) {
        plan.noReply = true;
        return plan;
    }
    for (const UnitSilence& s : options.unitSilences) {
        if (s.unit == unit && (s.requests < 0 || forUnit <= s.requests)) {
            plan.noReply = true;
            return plan;
        }
    }
    // The request window limits only the faults below; closing and silence have already been
    // decided without it.
    if (request < options.faultsFrom || (options.faultsUntil >= 0 && request > options.faultsUntil)) return plan;
    // The search runs on after a match, so the last entry for an address wins, as with the unit
    // lists below.
    for (const ExceptionAt& e : options.exceptionAt) {
        if (e.address == address) plan.exception = e.code;
    }
    plan.delayMs = options.delayMs;
    for (const UnitDelay& d : options.unitDelays) {
        if (d.unit == unit) plan.delayMs = d.delayMs;
    }
    int badCrcPercent = options.badCrcPercent;
    for (const UnitShare& s : options.unitBadCrc) {
        if (s.unit == unit) badCrcPercent = s.percent;
    }
    plan.badCrc = options.badCrc || InShare(request, badCrcPercent);
    plan.splitMs = options.splitMs;
    plan.wrongTransaction = options.wrongTransaction;
    plan.wrongByteCount = options.wrongByteCount;
    return plan;
}

void CorruptByteCount(std::vector<std::uint8_t>& pdu) {
    // An exception reply has 0x83 as its function and is left alone.
    if (pdu.size() >= 2 && pdu[0] == 3) pdu[1] = static_cast<std::uint8_t>(pdu[1] - 2);
}

}  // namespace sim
