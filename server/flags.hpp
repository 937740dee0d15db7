// The command line of tessadox-server: where to listen and how much it may
// take (threads, work per picture, cache, connections, time).
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <string>
#include <vector>

struct server_settings {
    sockaddr_storage address{};
    socklen_t address_size = 0;
    int threads = 1;              // drawing threads
    std::size_t queue_length = 0; // draws that may wait for a thread
    long long max_steps = 0;      // plotting steps of one picture; 0: no bound
    std::size_t cache_bytes = 0;
    unsigned max_connections = 0;
    unsigned max_per_address = 0;             // connections of one client address
    unsigned timeout_seconds = 0;             // of an idle connection
    unsigned header_seconds = 0;              // for a request's whole head
    std::vector<std::string> trusted_proxies; // addresses as inet_ntop writes them
    unsigned stop_seconds = 0;                // given to requests in flight at SIGTERM
};

// The settings the arguments give; after --help or --version, or for a
// refused argument, the end of the process (status 0, or 2 with a message).
server_settings parse_server_flags(int argc, char** argv);
