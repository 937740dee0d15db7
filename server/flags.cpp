/*
 * Turns the command line into server_settings. Every field first gets its default, then
 * getopt_long hands over the flags one by one, and each flag overwrites its field after its range
 * is checked. A refused value, a leftover operand, --help or --version ends the process there
 * instead of returning. Numbers go through number_in, which accepts only a whole decimal string
 * within the given bounds. --listen fills the sockaddr_storage as IPv4, or as IPv6 when the host
 * is in brackets. Each --trusted-proxy address is rewritten in inet_ntop's spelling, so it
 * compares as text with the addresses the connections and the log use.
 */
#include "flags.hpp"

#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "request.hpp"
#include "tessadox/tessadox.h"

namespace {

// The two conversions take, in this order, the core count as unsigned (%u) and the default step
// budget as long long (%lld); the --help case must pass exactly these.
constexpr char usage_format[] =
    "Usage: tessadox-server [OPTION]...\n"
    "Serves checksums drawn as pictures over HTTP: GET /v1/<hex>.png.\n"
    "\n"
    "  --listen ADDR:PORT     the address to listen on (default 127.0.0.1:8080;\n"
    "                         localhost:8080, :8080 for every IPv4 address,\n"
    "                         [::1]:8080 or [::]:8080 for IPv6; port 0 picks\n"
    "                         a free one)\n"
    "  --threads N            drawing threads (default %u, the cores)\n"
    "  --queue N              draws that may wait for a thread before new ones\n"
    "                         are answered 503 (default 64)\n"
    "  --max-steps N          the plotting steps of one picture at most, as\n"
    "                         for -r 1000 by default (%lld); 0: no bound\n"
    "  --cache-bytes N        bytes of answers kept in memory (default 67108864,\n"
    "                         64 MiB); 0: none\n"
    "  --max-connections N    connections open at once (default 1000); past it\n"
    "                         the one slowest to send its request is cut\n"
    "  --max-per-address N    connections open at once from one address\n"
    "                         (default 16)\n"
    "  --timeout SECONDS      an idle connection is closed after this long\n"
    "                         (default 10)\n"
    "  --header-seconds N     time a request's whole head may take to arrive\n"
    "                         (default 10)\n"
    "  --trusted-proxy ADDR   a proxy whose X-Forwarded-For names the client\n"
    "                         in the log, and whose connections the limit per\n"
    "                         address does not count; may be repeated\n"
    "  --stop-seconds N       time that requests in flight get to finish after\n"
    "                         SIGTERM or SIGINT (default 10)\n"
    "  -h, --help             print this help and exit\n"
    "  -v, --version          print the version and exit\n"
    "\n"
    "Each request is logged on standard error. See tessadox-server(1).\n";

// Exit status 2 marks a usage error, the same status as the getopt_long default case; the message
// quotes the refused value.
[[noreturn]] void refuse(const char* what, const char* value) {
    std::fprintf(stderr, "tessadox-server: %s, not '%s'\n", what, value);
    std::fprintf(stderr, "Try 'tessadox-server --help'.\n");
    std::exit(2);
}

// Accepts only a whole decimal number. "12" with bounds 1 to 256 gives 12. "12x" stops early, a
// leading plus or a space is not parsed, and a number too large for long long reports an error:
// each of these gives nullopt. "-3" parses but falls below a lowest of 1.
std::optional<long long> number_in(const char* text, long long lowest, long long highest) {
    long long value = 0;
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    if (*text == '\0' || error != std::errc() || stop != end || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// Never returns on a bad value: refuse ends the process.
long long number_flag(const char* text, long long lowest, long long highest, const char* what) {
    const auto value = number_in(text, lowest, highest);
    if (!value) {
        refuse(what, text);
    }
    return *value;
}

void read_listen_address(const char* text, server_settings& settings) {
    const std::string_view whole(text);
    // Takes the last colon, so the colons inside an IPv6 address stay in the host: "[::1]:8080"
    // gives "[::1]" and "8080". Unbracketed, "::1:8080" gives the host "::1", which then fails as
    // IPv4 and is refused.
    const std::size_t colon = whole.rfind(':');
    if (colon == std::string_view::npos) {
        refuse("--listen takes ADDRESS:PORT", text);
    }
    std::string host(whole.substr(0, colon));
    // "localhost" becomes the IPv4 loopback only; an empty host, as in ":8080", becomes every IPv4
    // address.
    if (host == "localhost") {
        host = "127.0.0.1";
    } else if (host.empty()) {
        host = "0.0.0.0";
    }
    const std::string port_text(whole.substr(colon + 1));
    // Port 0 is accepted; as the help says, it lets the system pick a free port.
    const auto port = number_in(port_text.c_str(), 0, 65535);
    if (!port) {
        refuse("--listen takes a port from 0 to 65535", text);
    }
    // "[]" counts as bracketed, leaves an empty host, and is then refused by inet_pton.
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) {
        host = host.substr(1, host.size() - 2);
        // The sockaddr_storage has room for either address form, and the form chosen here decides
        // how it is read.
        auto* six = reinterpret_cast<sockaddr_in6*>(&settings.address);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(static_cast<uint16_t>(*port));
        if (inet_pton(AF_INET6, host.c_str(), &six->sin6_addr) != 1) {
            refuse("--listen takes an IPv6 address in brackets", text);
        }
        // address_size tells later users which of the two forms the storage holds.
        settings.address_size = sizeof(sockaddr_in6);
        return;
    }
    auto* four = reinterpret_cast<sockaddr_in*>(&settings.address);
    four->sin_family = AF_INET;
    four->sin_port = htons(static_cast<uint16_t>(*port));
    if (inet_pton(AF_INET, host.c_str(), &four->sin_addr) != 1) {
        refuse("--listen takes an IPv4 address as 127.0.0.1", text);
    }
    settings.address_size = sizeof(sockaddr_in);
}

// An address as the log and the connections name it, so that 127.000.0.1
// or an IPv6 address in another spelling matches.
std::string address_as_written(const char* text) {
    // bytes is sized for IPv6, which also holds IPv4, and written is sized for the longer text
    // form.
    unsigned char bytes[sizeof(in6_addr)];
    char written[INET6_ADDRSTRLEN];
    // IPv4 is tried first. An IPv6 address such as "2001:DB8::1" comes back as "2001:db8::1", the
    // way inet_ntop writes it.
    for (const int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, text, bytes) == 1 &&
            inet_ntop(family, bytes, written, sizeof written)) {
            return written;
        }
    }
    // refuse never returns, so no value is needed after it.
    refuse("--trusted-proxy takes an IPv4 or IPv6 address", text);
}

} // namespace

server_settings parse_server_flags(int argc, char** argv) {
    // hardware_concurrency may report 0 when it does not know; the default is then one thread.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The default budget is what steps_at_resolution gives for 1000, and --help prints it. A
    // result of 0 or less stops the process with status 1 before any flag is read.
    const long long budget = steps_at_resolution(1000);
    if (budget <= 0) {
        std::fprintf(stderr, "tessadox-server: the library tells no plotting steps for -r 1000\n");
        std::exit(1);
    }
    server_settings settings;
    // The default goes through the same parser as --listen, so both fill the address the same way;
    // a later --listen overwrites it.
    read_listen_address("127.0.0.1:8080", settings);
    settings.threads = static_cast<int>(cores);
    settings.queue_length = 64;
    settings.max_steps = budget;
    // 64 << 20 is 67,108,864 bytes, the 64 MiB the help shows.
    settings.cache_bytes = 64u << 20;
    settings.max_connections = 1000;
    settings.max_per_address = 16;
    settings.timeout_seconds = 10;
    settings.header_seconds = 10;
    settings.stop_seconds = 10;

    // Long-only flags are numbered from 256 up, so they cannot collide with the characters 'h',
    // 'v' and '?' that getopt_long returns.
    enum {
        listen = 256,
        threads,
        queue,
        max_steps,
        cache_bytes,
        connections,
        per_address,
        timeout,
        header,
        trusted_proxy,
        stop
    };
    // The final all-zero entry marks the end of the table for getopt_long.
    static const option flags[] = {
        {"listen", required_argument, nullptr, listen},
        {"threads", required_argument, nullptr, threads},
        {"queue", required_argument, nullptr, queue},
        {"max-steps", required_argument, nullptr, max_steps},
        {"cache-bytes", required_argument, nullptr, cache_bytes},
        {"max-connections", required_argument, nullptr, connections},
        {"max-per-address", required_argument, nullptr, per_address},
        {"timeout", required_argument, nullptr, timeout},
        {"header-seconds", required_argument, nullptr, header},
        {"trusted-proxy", required_argument, nullptr, trusted_proxy},
        {"stop-seconds", required_argument, nullptr, stop},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    // 2^62 is 4,611,686,018,427,387,904, the upper bound for --max-steps and --cache-bytes.
    constexpr long long most = 1ll << 62;
    int flag;
    // "hv" adds the short forms -h and -v; an unknown flag, or one missing its argument, comes
    // back as '?' and falls to the default case.
    while ((flag = getopt_long(argc, argv, "hv", flags, nullptr)) != -1) {
        switch (flag) {
        case listen:
            read_listen_address(optarg, settings);
            break;
        case threads:
            settings.threads = static_cast<int>(
                number_flag(optarg, 1, 256, "--threads takes a number from 1 to 256"));
            break;
        case queue:
            // 0 is accepted, meaning no draw may wait for a thread.
            settings.queue_length = static_cast<std::size_t>(
                number_flag(optarg, 0, 100000, "--queue takes a number from 0 to 100000"));
            break;
        case max_steps:
            settings.max_steps =
                number_flag(optarg, 0, most, "--max-steps takes a number of 0 or more");
            break;
        case cache_bytes:
            settings.cache_bytes = static_cast<std::size_t>(
                number_flag(optarg, 0, most, "--cache-bytes takes a number of 0 or more"));
            break;
        case connections:
            settings.max_connections = static_cast<unsigned>(number_flag(
                optarg, 1, 1000000, "--max-connections takes a number from 1 to 1000000"));
            break;
        case per_address:
            settings.max_per_address = static_cast<unsigned>(number_flag(
                optarg, 1, 1000000, "--max-per-address takes a number from 1 to 1000000"));
            break;
        case header:
            settings.header_seconds = static_cast<unsigned>(
                number_flag(optarg, 1, 86400, "--header-seconds takes seconds from 1 to 86400"));
            break;
        case trusted_proxy:
            // Each repeat adds one address; duplicates are kept.
            settings.trusted_proxies.push_back(address_as_written(optarg));
            break;
        case timeout:
            settings.timeout_seconds = static_cast<unsigned>(
                number_flag(optarg, 1, 86400, "--timeout takes seconds from 1 to 86400"));
            break;
        case stop:
            // Unlike --timeout and --header-seconds, this one accepts 0.
            settings.stop_seconds = static_cast<unsigned>(
                number_flag(optarg, 0, 86400, "--stop-seconds takes seconds from 0 to 86400"));
            break;
        case 'h':
            std::printf(usage_format, cores, budget);
            // Exits with status 1 if writing to standard output failed, for example on a closed
            // pipe, so a lost help text is not reported as success.
            std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
        case 'v':
            std::printf("tessadox-server %s\n", tessadox_version());
            std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
        // getopt_long has already printed its own message about the flag.
        default:
            std::fprintf(stderr, "Try 'tessadox-server --help'.\n");
            std::exit(2);
        }
    }
    // Any argument left after the flags is refused, and the first one is named.
    if (optind < argc) {
        refuse("tessadox-server takes no operands", argv[optind]);
    }
    return settings;
}
