// The open connections and the request in flight on each, for what
// libmicrohttpd leaves to its user: a deadline for a request's whole head
// (its timeout counts idle time only, so a byte every few seconds would hold
// a connection for ever), a bound on the connections of one address, room
// made for a new client by cutting the one slowest to send its head, and a
// log line for every request, those that libmicrohttpd refuses on its own
// included.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct MHD_Connection;
struct picture_answer;

using clock_type = std::chrono::steady_clock;

// One request, from its first line to the end of its answer.
struct exchange {
    std::string uri;
    std::string method = "-";
    std::string version = "-";
    std::string client; // the peer, or whom a trusted proxy names
    clock_type::time_point started = clock_type::now();
    int status = 0;
    unsigned long long body_bytes = 0;
    bool waiting_for_draw = false;
    bool client_gone = false; // seen while it waited for its draw
    int draw_code = 0;
    std::shared_ptr<const picture_answer> drawn;
};

struct connection_record {
    MHD_Connection* connection = nullptr;
    int socket = -1;
    std::string client; // the peer's address as text
    bool from_trusted_proxy = false;
    bool reading_head = true;            // no request of it handed to the server yet
    clock_type::time_point head_since{}; // since when it may send that head
    bool cut = false;                    // past its deadline, or to make room
    std::unique_ptr<exchange> current;   // the request read, if its line came
};

struct connection_table {
    std::mutex lock;
    std::unordered_set<connection_record*> open;
    std::unordered_map<std::string, unsigned> by_address;
    unsigned long long heads_cut = 0; // for the metrics
    // The statuses that libmicrohttpd answered on its own, told only in its
    // messages, by the thread that handles the connection, which closes it
    // next: each thread's list is taken by the connections it closes.
    std::unordered_map<std::thread::id, std::vector<int>> refused_by_library;
};

struct connection_limits {
    unsigned most;             // open at once
    unsigned most_per_address; // of one address, a trusted proxy's not counted
};

// Whether a new connection from `client` may open. Past the bound of all,
// the connection slowest to send its head is cut to make room; when every
// connection is busy with an answer, the new one is refused at once.
bool admit_connection(connection_table& table, const std::string& client, bool trusted,
                      const connection_limits& limits);

void add_connection(connection_table& table, connection_record* record);
void remove_connection(connection_table& table, connection_record* record);

// Cuts each connection that has been sending a head for longer than
// `deadline`: a one-line 408, then the socket shut, so that libmicrohttpd
// closes it as it would a client gone.
void cut_slow_heads(connection_table& table, clock_type::duration deadline);

// Marks the head of `record` read; false when the connection was cut.
bool head_read(connection_table& table, connection_record& record);
// Marks `record` ready for its next request's head.
void await_next_head(connection_table& table, connection_record& record);

// Answers on the socket itself, for a request that libmicrohttpd would
// otherwise leave without an answer, then shuts the socket.
void answer_on_socket(int socket, int status, const std::string& line);

// Whether the client at the other end of `socket` has closed it or gone.
bool client_has_gone(int socket);

unsigned long long heads_cut(connection_table& table);

// Notes a status that libmicrohttpd answered on this thread; takes the
// oldest noted on this thread, or 0.
void note_library_refusal(connection_table& table, int status);
int take_library_refusal(connection_table& table);
