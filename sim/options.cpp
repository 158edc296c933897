/*
 * Turns the command line into one Options value. ParseOptions has the arguments split against
 * KNOWN_OPTIONS, then walks the given options in order, converting their values with the small
 * parsers above it and storing them in their fields. Integers are range-checked before they are
 * narrowed, so the casts lose nothing. The first bad value ends the parse with -1 and a reason in
 * `error`, leaving `options` partly filled. ServesUnit depends on the ascending unit list that
 * ParseOptions leaves behind.
 */
#include "sim/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "meter/register_map.h"
#include "platform/arguments.h"
#include "sim/modbus_pdu.h"

namespace sim {

// Upper bounds of counts and of the seed. A long has 32 bits on Windows, where
// they stop at its largest value.
constexpr long COUNT_MAX = static_cast<long>(std::min<long long>(1LL << 40, std::numeric_limits<long>::max()));
// The seed is stored as uint32_t, so the bound is that type's largest value where long has 64
// bits, and 2147483647 where it has 32.
constexpr long SEED_MAX = static_cast<long>(std::min<long long>(4294967295LL, std::numeric_limits<long>::max()));

// The defaults quoted in this text are typed by hand: baud, framing, unit, seed and speed must
// match the initialisers in Options, and exception code 4 the one set in ParseOptions. The extern
// declaration in the header gives this const pointer external linkage; without it the name would
// be local to this file.
const char* const HELP_TEXT =
    "Usage: kavro-sim [OPTION]...\n"
    "Behaves on the wire like a KAVRO energy meter, on any number of Modbus links at once.\n"
    "\n"
    "Links (at least one):\n"
    "  --tcp ADDR:PORT             Modbus TCP (MBAP header, no CRC); several clients at once\n"
    "  --rtu-over-tcp ADDR:PORT    RTU frames with their CRC carried over TCP\n"
    "  --serial DEVICE             RTU on a serial line\n"
    "  --baud N                    serial speed (default 9600)\n"
    "  --framing 8N1|8O1|8E1|8N2   serial data bits, parity and stop bits (default 8N1)\n"
    "  --pty                       create a pseudo-terminal pair, serve one end and\n"
    "                              print the path of the other for a client\n"
    "  --converter                 the --rtu-over-tcp links behave as a transparent serial\n"
    "                              converter: one meter behind them answers in order, and\n"
    "                              each reply goes to the client connected last at the\n"
    "                              moment it leaves the meter (a late reply reaches a\n"
    "                              client that connected after the request)\n"
    "  PORT 0 picks a free port. Once every link is open, one line per link goes to\n"
    "  standard output: \"listening on tcp 127.0.0.1:40123\", \"listening on rtu-tcp ...\",\n"
    "  \"listening on serial DEVICE\", \"listening on pty /dev/pts/N\".\n"
    "\n"
    "Meter:\n"
    "  --unit N[,N...]             unit addresses served, 1-247 (default 1), several for a\n"
    "                              bus of identical meters; requests for another unit\n"
    "                              get no reply; on the RTU links, writes\n"
    "                              to unit 0 (broadcast) are carried out without a reply\n"
    "  --seed N                    picks the circuits' loads (default 1)\n"
    "  --speed X                   simulated seconds per real second (default 1)\n"
    "  --frozen                    measurements keep their starting values\n"
    "  --set REG[-LAST]=VALUE      pin registers REG..LAST to a 16-bit value (0x.. for hex)\n"
    "  --set-float REG[-LAST]=X    pin floats at REG, REG+2, ... up to LAST to X\n"
    "  --state FILE                keep the configuration registers 2049-2141 in FILE\n"
    "                              across restarts (rewritten after every write)\n"
    "  --wiring C=KIND[,C=KIND...] loads sized to each circuit's rated input current\n"
    "                              (15-60 %, power factor 0.85-0.99), and circuit C's\n"
    "                              transformer wired as KIND: good, reversed (negative\n"
    "                              power), other-phase (current 120 degrees off the\n"
    "                              voltage), wrong-rating (130-150 % of the rated current),\n"
    "                              open, unused (no current), production (power flowing\n"
    "                              out), live-and-neutral (a residual current only);\n"
    "                              \"none\": every circuit good\n"
    "\n"
    "Request log:\n"
    "  --log FILE                  append one tab-separated line per request:\n"
    "    seconds  link  unit  function  address  count  written  outcome\n"
    "    link: tcp, rtu-tcp or serial (also for --pty); address, count: \"-\" when absent;\n"
    "    written: function-16 values, comma separated, or \"-\";\n"
    "    outcome: answered, exception NN (hex), no-reply or closed\n"
    "\n"
    "Faults (requests are numbered from 1 over all links):\n"
    "  --exception-at ADDR[:CODE]  exception CODE (default 4) for requests starting at ADDR\n"
    "  --no-reply-first N          no reply to the first N requests\n"
    "  --no-reply-after N          no reply to any request after the first N\n"
    "  --no-reply-every N          no reply to every Nth request\n"
    "  --delay [UNIT:]MS           reply MS milliseconds late; with UNIT only that unit's\n"
    "                              replies (repeat for several units)\n"
    "  --silent UNIT[:N]           unit UNIT gives no reply (to its first N requests only,\n"
    "                              when N is given; repeat for several units)\n"
    "  --split MS                  send each reply in two parts, MS milliseconds apart\n"
    "  --bad-crc                   RTU replies carry a wrong CRC\n"
    "  --bad-crc-share [UNIT:]PERCENT  that share of RTU replies, spread evenly, carry\n"
    "                              one; with UNIT only that unit's (repeat for several)\n"
    "  --wrong-tid                 Modbus TCP replies carry the wrong transaction identifier\n"
    "  --wrong-byte-count          read replies announce 2 bytes fewer than they carry\n"
    "  --close-after N             answer N requests per TCP connection, then close the\n"
    "                              connection when the next one arrives\n"
    "  --faults-from N             the reply faults above (exception, delay, split, CRC,\n"
    "  --faults-until N            identifier, byte count) only for requests N..M\n"
    "\n"
    "  -h, --help                  show this text\n"
    "  --version                   show the version\n"
    "  Options take their value as --name VALUE or --name=VALUE.\n"
    "\n"
    "Stops cleanly on Ctrl-C or SIGTERM (status 0). Status 1: a link or file could not\n"
    "be opened; status 2: bad options.\n";

namespace {

// The flag says whether the option takes a value. A new option needs an entry here and a branch in
// ParseOptions: the chain there has no final else, so a name listed without a branch would be
// accepted and ignored.
const std::vector<DefinicionOpcion> KNOWN_OPTIONS = {
    {"--help", false},          {"--version", false},        {"--tcp", true},           {"--rtu-over-tcp", true},
    {"--serial", true},         {"--pty", false},            {"--baud", true},          {"--framing", true},
    {"--unit", true},           {"--seed", true},            {"--speed", true},         {"--frozen", false},
    {"--set", true},            {"--set-float", true},       {"--log", true},           {"--state", true},
    {"--exception-at", true},   {"--no-reply-first", true},  {"--no-reply-after", true}, {"--no-reply-every", true},
    {"--delay", true},          {"--split", true},           {"--bad-crc", false},      {"--wrong-tid", false},
    {"--wrong-byte-count", false}, {"--close-after", true},  {"--faults-from", true},   {"--faults-until", true},
    {"--converter", false},     {"--wiring", true},          {"--bad-crc-share", true},   {"--silent", true},
};

// Base 0 lets strtol read decimal, 0x hexadecimal and, after a leading 0, octal: "010" gives 8.
// `out` is written on success alone, so callers can pass a field or a preset default and keep it
// when the text is refused.
bool ParseLong(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    // strtol reports overflow through errno but does not clear it on success, so an old value
    // would look like a failure here.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < min || value > max) return false;
    out = value;
    return true;
}

// Unlike ParseLong, this can write `out` even when it returns false, so callers must drop the
// value on failure. A number too large for a double, such as 1e999, sets errno and is refused.
bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0';
}

// Splits at the last colon, so that an IPv6 host keeps its own: "[::1]:502" gives host "::1",
// brackets removed, and port "502". An empty host or port is refused.
bool ParseEndpoint(const std::string& text, Endpoint& out) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    out.host = text.substr(0, colon);
    out.port = text.substr(colon + 1);
    if (out.host.size() > 2 && out.host.front() == '[' && out.host.back() == ']') out.host = out.host.substr(1, out.host.size() - 2);
    long port = 0;
    // The number is only checked; the port stays text in `out`. 0 is within range because it asks
    // for a free port.
    return ParseLong(out.port, 0, 65535, port);
}

// REG[-LAST]=VALUE
bool ParsePin(const std::string& text, bool isFloat, Pin& pin, std::string& error) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        error = "expected REG=VALUE, got '" + text + "'";
        return false;
    }
    const std::string regs = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    const std::size_t dash = regs.find('-');
    long first = 0;
    long last = 0;
    // Without a dash, substr(0, npos) takes the whole text as the first register, and the comma
    // expression sets `last` to it and yields false, meaning no failure. With a dash, `first` is
    // the lower limit for `last`, so 200-100 is refused; `first` must therefore be parsed before
    // it.
    if (!ParseLong(regs.substr(0, dash), 0, 65535, first) ||
        (dash != std::string::npos ? !ParseLong(regs.substr(dash + 1), first, 65535, last) : (last = first, false))) {
        error = "bad register in '" + text + "'";
        return false;
    }
    pin.first = static_cast<int>(first);
    pin.last = static_cast<int>(last);
    pin.isFloat = isFloat;
    const int width = isFloat ? 2 : 1;
    // Each pinned item must lie wholly in the meter's map. A float takes two registers, so for
    // floats 100-103 is tested as the pairs 100-101 and 102-103. 100-102 tests the same pairs,
    // because LAST limits where a float starts, not where it ends.
    for (int reg = pin.first; reg <= pin.last; reg += width) {
        if (!kavro::RegistrosLegibles(reg, width)) {
            error = "register " + std::to_string(reg) + " is not in the meter's map";
            return false;
        }
    }
    if (isFloat) {
        double v = 0;
        if (!ParseDouble(value, v)) {
            error = "bad number in '" + text + "'";
            return false;
        }
        pin.floatValue = static_cast<float>(v);
        pin.value = 0;
    } else {
        long v = 0;
        if (!ParseLong(value, 0, 65535, v)) {
            error = "bad 16-bit value in '" + text + "'";
            return false;
        }
        pin.value = static_cast<std::uint16_t>(v);
        pin.floatValue = 0;
    }
    return true;
}

}  // namespace

// Binary search is correct only on an ascending list: the default {1} is one, and ParseOptions
// sorts after reading --unit. Duplicates do not change the answer. Unit 0 is not found in a list
// that ParseOptions filled, since it accepts 1 to 247.
bool ServesUnit(const Options& options, int unit) {
    return std::binary_search(options.units.begin(), options.units.end(), unit);
}

// Options are applied in command-line order: repeating one that sets a single number or path keeps
// the last value, while links, pins and per-unit faults add an entry each time. Callers must
// ignore `options` after -1, as the options before the bad one are already stored.
int ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    const LineaDeOrdenes line = Pruv_PartirArgumentos(std::vector<std::string>(argv + 1, argv + argc), KNOWN_OPTIONS);
    if (!line.error.empty()) {
        error = line.error;
        return -1;
    }
    if (!line.palabras.empty()) {
        error = "unexpected argument '" + line.palabras.front() + "' (see --help)";
        return -1;
    }
    for (const OpcionDada& given : line.opciones) {
        const std::string& name = given.nombre;
        const std::string& value = given.valor;
        // The splitter has checked that a value is present where one is needed.
        auto number = [&](long min, long max, long& out) -> bool {
            if (!ParseLong(value, min, max, out)) {
                error = "bad value for " + name + ": '" + value + "'";
                return false;
            }
            return true;
        };
        // Scratch value for fields narrower than long: the range check comes first, then the cast.
        long n = 0;
        if (name == "--help") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--tcp" || name == "--rtu-over-tcp") {
            Endpoint e;
            if (!ParseEndpoint(value, e)) {
                error = "bad address for " + name + ": '" + value + "' (expected ADDR:PORT)";
                return -1;
            }
            (name == "--tcp" ? options.tcp : options.rtuOverTcp).push_back(e);
        } else if (name == "--serial") {
            options.serial.push_back(value);
        } else if (name == "--pty") {
            options.pty = true;
        } else if (name == "--converter") {
            options.converter = true;
        } else if (name == "--baud") {
            if (!number(50, 4000000, options.baud)) return -1;
        } else if (name == "--framing") {
            if (value != "8N1" && value != "8O1" && value != "8E1" && value != "8N2") {
                error = "bad framing '" + value + "' (expected 8N1, 8O1, 8E1 or 8N2)";
                return -1;
            }
            options.framing = value;
        } else if (name == "--unit") {
            // Dropping the list first removes the default unit 1, so --unit 5 serves 5 alone; a
            // second --unit replaces the first.
            options.units.clear();
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = value.find(',', start);
                // For "3,1" the first pass takes "3" and moves `start` to 2; the second finds no
                // comma, and substr clips the oversized length to the rest, "1". An empty item, as
                // in "1,,2" or after a trailing comma, is refused by ParseLong.
                if (!ParseLong(value.substr(start, comma - start), 1, 247, n)) {
                    error = "bad value for --unit: '" + value + "' (1-247, several separated by commas)";
                    return -1;
                }
                options.units.push_back(static_cast<int>(n));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            // ServesUnit searches this list by halves and needs it ascending: "3,1" is kept as 1,
            // 3.
            std::sort(options.units.begin(), options.units.end());
        } else if (name == "--seed") {
            if (!number(0, SEED_MAX, n)) return -1;
            options.seed = static_cast<std::uint32_t>(n);
        } else if (name == "--speed") {
            if (!ParseDouble(value, options.speed) || options.speed < 0 || options.speed > 1e6) {
                error = "bad value for --speed: '" + value + "'";
                return -1;
            }
        } else if (name == "--frozen") {
            options.frozen = true;
        } else if (name == "--set" || name == "--set-float") {
            Pin pin{};
            if (!ParsePin(value, name == "--set-float", pin, error)) {
                // ParsePin is not told the option's name, so it goes in front of the reason here:
                // "--set: expected REG=VALUE, got '5'".
                error = name + ": " + error;
                return -1;
            }
            options.pins.push_back(pin);
        } else if (name == "--log" || name == "--state") {
            if (value.empty()) {
                error = "option " + name + " needs a file name";
                return -1;
            }
            (name == "--log" ? options.logPath : options.statePath) = value;
        } else if (name == "--exception-at") {
            const std::size_t colon = value.find(':');
            long address = 0;
            // Stays in force when no code is given: "2049" yields code 4, "2049:2" code 2.
            long code = EXC_SERVER_DEVICE_FAILURE;
            if (!ParseLong(value.substr(0, colon), 0, 65535, address) ||
                (colon != std::string::npos && !ParseLong(value.substr(colon + 1), 1, 255, code))) {
                error = "bad value for --exception-at: '" + value + "' (expected ADDR[:CODE])";
                return -1;
            }
            options.faults.exceptionAt.push_back({static_cast<int>(address), static_cast<int>(code)});
        } else if (name == "--no-reply-first") {
            if (!number(0, COUNT_MAX, options.faults.noReplyFirst)) return -1;
        } else if (name == "--no-reply-after") {
            if (!number(0, COUNT_MAX, options.faults.noReplyAfter)) return -1;
        } else if (name == "--no-reply-every") {
            // The lowest value is 1, since there is no such thing as every 0th request; the two
            // counts above may be 0.
            if (!number(1, COUNT_MAX, options.faults.noReplyEvery)) return -1;
        } else if (name == "--delay") {
            const std::size_t colon = value.find(':');
            long unit = 0;
            // Here the optional part comes before the colon, unlike --exception-at and --silent,
            // so the text after it is the required number. The unit is parsed only when a colon is
            // present.
            if ((colon != std::string::npos && !ParseLong(value.substr(0, colon), 1, 247, unit)) ||
                !ParseLong(colon == std::string::npos ? value : value.substr(colon + 1), 0, 600000, n)) {
                error = "bad value for --delay: '" + value + "' (expected [UNIT:]MS)";
                return -1;
            }
            // "250" sets the general delay, while "3:250" adds an entry for unit 3 and leaves the
            // general figure alone. The limit of 600000 ms is ten minutes and fits an int.
            if (colon == std::string::npos) options.faults.delayMs = static_cast<int>(n);
            else options.faults.unitDelays.push_back({static_cast<int>(unit), static_cast<int>(n)});
        } else if (name == "--silent") {
            const std::size_t colon = value.find(':');
            // -1 records that no count was given. A given count is parsed with a minimum of 0, so
            // the command line cannot produce -1 itself: "5" gives {5, -1}, "5:3" gives {5, 3}.
            long unit = 0, requests = -1;
            if (!ParseLong(value.substr(0, colon), 1, 247, unit) ||
                (colon != std::string::npos && !ParseLong(value.substr(colon + 1), 0, COUNT_MAX, requests))) {
                error = "bad value for --silent: '" + value + "' (expected UNIT[:N])";
                return -1;
            }
            options.faults.unitSilences.push_back({static_cast<int>(unit), requests});
        } else if (name == "--bad-crc-share") {
            const std::size_t colon = value.find(':');
            long unit = 0;
            // Same form as --delay, with a percentage from 0 to 100: "20" sets the general share,
            // "5:20" adds one for unit 5.
            if ((colon != std::string::npos && !ParseLong(value.substr(0, colon), 1, 247, unit)) ||
                !ParseLong(colon == std::string::npos ? value : value.substr(colon + 1), 0, 100, n)) {
                error = "bad value for --bad-crc-share: '" + value + "' (expected [UNIT:]PERCENT)";
                return -1;
            }
            if (colon == std::string::npos) options.faults.badCrcPercent = static_cast<int>(n);
            else options.faults.unitBadCrc.push_back({static_cast<int>(unit), static_cast<int>(n)});
        } else if (name == "--wiring") {
            if (ParseWiring(value, options.wiring, error) < 0) return -1;
        } else if (name == "--split") {
            if (!number(0, 600000, n)) return -1;
            options.faults.splitMs = static_cast<int>(n);
        } else if (name == "--bad-crc") {
            options.faults.badCrc = true;
        } else if (name == "--wrong-tid") {
            options.faults.wrongTransaction = true;
        } else if (name == "--wrong-byte-count") {
            options.faults.wrongByteCount = true;
        } else if (name == "--close-after") {
            if (!number(0, COUNT_MAX, options.faults.closeAfter)) return -1;
        } else if (name == "--faults-from") {
            if (!number(1, COUNT_MAX, options.faults.faultsFrom)) return -1;
        } else if (name == "--faults-until") {
            if (!number(0, COUNT_MAX, options.faults.faultsUntil)) return -1;
        }
    }
    // Tested after the loop because options may come in any order. --help and --version need no
    // link, yet a bad option elsewhere on the line still wins: "--help --baud x" returns -1.
    if (!options.help && !options.version && options.tcp.empty() && options.rtuOverTcp.empty() && options.serial.empty() && !options.pty) {
        error = "no link given: use --tcp, --rtu-over-tcp, --serial or --pty (see --help)";
        return -1;
    }
    // Also the result for --help and --version, so the caller must look at those flags before
    // opening links.
    return 1;
}

}  // namespace sim
