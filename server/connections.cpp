/*
 * Keeps one locked table of the open connections and a count per client address, so the server can
 * bound how many connections it holds, cut requests whose head arrives too slowly, and log the
 * statuses that libmicrohttpd answers on its own. A new connection is first checked by
 * admit_connection and then entered by add_connection; remove_connection takes it out and lowers
 * its address's count. Around each request, head_read and await_next_head switch reading_head, the
 * flag that admit_connection and cut_slow_heads look at when they pick a connection to cut. A cut
 * either shuts the socket or answers on it directly. Every function that reads or changes the
 * table takes table.lock, except cut, whose caller already holds it.
 */
#include "connections.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace {

// Only 408 and 414 have their own reason phrase; every other status, 400 or not, is sent as "Bad
// Request", so a new status passed to answer_on_socket needs its own case here.
const char* reason_of(int status) {
    switch (status) {
    case 408:
        return "Request Timeout";
    case 414:
        return "URI Too Long";
    default:
        return "Bad Request";
    }
}

// The caller holds the lock. The socket is shut, not closed: it stays
// libmicrohttpd's, which sees the end and closes it itself.
void cut(connection_record& record, int status, const std::string& line) {
    // Set first, so that head_read returns false for this record and neither admit_connection nor
    // cut_slow_heads picks it again.
    record.cut = true;
    if (!record.current) {
        // Between requests, or before a request's first line: nothing to
        // answer, as when the idle timeout closes a connection.
        shutdown(record.socket, SHUT_RDWR);
        return;
    }
    // A status already set for the request is kept, so the log shows the first one; only a request
    // without one takes this status.
    if (record.current->status == 0) {
        record.current->status = status;
    }
    // Unlike the case above, a request whose line has arrived gets a one-line answer before the
    // socket is shut.
    answer_on_socket(record.socket, status, line);
}

} // namespace

bool admit_connection(connection_table& table, const std::string& client, bool trusted,
                      const connection_limits& limits) {
    std::lock_guard hold(table.lock);
    // A trusted proxy's connections are never in by_address, since add_connection leaves them out,
    // so they skip this bound.
    if (!trusted) {
        const auto found = table.by_address.find(client);
        // With most_per_address 16, a 17th connection from an address is refused while its 16 are
        // open; an address missing from the map has none open.
        if (found != table.by_address.end() && found->second >= limits.most_per_address) {
            return false;
        }
    }
    // Below the overall bound nobody is cut.
    if (table.open.size() < limits.most) {
        return true;
    }
    // Picks, among connections still reading a head and not yet cut, the one with the earliest
    // head_since; a connection busy with an answer is never picked.
    connection_record* slowest = nullptr;
    for (connection_record* record : table.open) {
        if (record->reading_head && !record->cut &&
            (!slowest || record->head_since < slowest->head_since)) {
            slowest = record;
        }
    }
    if (!slowest) {
        return false;
    }
    // The cut record stays in table.open until remove_connection runs, so for a moment the table
    // can hold one record more than most.
    cut(*slowest, 408, "the server needed the room for a faster client");
    ++table.heads_cut;
    return true;
}

void add_connection(connection_table& table, connection_record* record) {
    std::lock_guard hold(table.lock);
    // For the first request, the head deadline counts from the moment the connection is added.
    record->head_since = clock_type::now();
    table.open.insert(record);
    if (!record->from_trusted_proxy) {
        ++table.by_address[record->client];
    }
}

void remove_connection(connection_table& table, connection_record* record) {
    std::lock_guard hold(table.lock);
    table.open.erase(record);
    if (!record->from_trusted_proxy) {
        const auto found = table.by_address.find(record->client);
        // An address leaves the map when its count reaches 0, so by_address holds only addresses
        // that still have connections open.
        if (found != table.by_address.end() && --found->second == 0) {
            table.by_address.erase(found);
        }
    }
}

void cut_slow_heads(connection_table& table, clock_type::duration deadline) {
    const auto now = clock_type::now();
    std::lock_guard hold(table.lock);
    for (connection_record* record : table.open) {
        // With a 10 s deadline, a head still unread after 10.5 s is cut; one at exactly 10 s is
        // not, because the test is strictly greater.
        if (record->reading_head && !record->cut && now - record->head_since > deadline) {
            cut(*record, 408, "the request's head took too long to arrive");
            ++table.heads_cut;
        }
    }
}

bool head_read(connection_table& table, connection_record& record) {
    std::lock_guard hold(table.lock);
    // Cleared under the lock, so a cut either came first and false is returned, or cannot come at
    // all until await_next_head sets reading_head again.
    record.reading_head = false;
    return !record.cut;
}

void await_next_head(connection_table& table, connection_record& record) {
    std::lock_guard hold(table.lock);
    record.reading_head = true;
    // On a kept-alive connection the deadline starts over for each request.
    record.head_since = clock_type::now();
}

void answer_on_socket(int socket, int status, const std::string& line) {
    char head[160];
    // Content-Length counts the line plus its newline: a line of 8 bytes gives 9.
    const int head_size = std::snprintf(head, sizeof head,
                                        "HTTP/1.1 %d %s\r\nConnection: close\r\n"
                                        "Content-Type: text/plain; charset=utf-8\r\n"
                                        "Content-Length: %zu\r\n\r\n",
                                        status, reason_of(status), line.size() + 1);
    const std::string whole = std::string(head, static_cast<std::size_t>(head_size)) + line + "\n";
    // A few hundred bytes fit the socket's buffer; a client that reads
    // nothing loses its answer, not a thread.
    (void)send(socket, whole.data(), whole.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // The socket is shut whether or not send wrote everything, so the client sees the end either
    // way.
    shutdown(socket, SHUT_RDWR);
}

bool client_has_gone(int socket) {
    char byte;
    // Peeks at one byte without taking it and without blocking, so a request that has already
    // arrived stays there for libmicrohttpd to read.
    const ssize_t got = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // A result of 0 means the peer closed its side; an error other than "no data yet" or an
    // interrupted call, such as a reset, also counts as gone. Waiting data means the client is
    // still there.
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

unsigned long long heads_cut(connection_table& table) {
    std::lock_guard hold(table.lock);
    return table.heads_cut;
}

void note_library_refusal(connection_table& table, int status) {
    std::lock_guard hold(table.lock);
    // Kept per thread, because the thread that notes a refusal is the one that then closes that
    // connection.
    table.refused_by_library[std::this_thread::get_id()].push_back(status);
}

int take_library_refusal(connection_table& table) {
    std::lock_guard hold(table.lock);
    const auto found = table.refused_by_library.find(std::this_thread::get_id());
    // A thread with no list, or with an emptied one, gets 0. Emptied lists stay in the map.
    if (found == table.refused_by_library.end() || found->second.empty()) {
        return 0;
    }
    const int status = found->second.front();
    // Taking from the front returns a thread's refusals in the order they were noted.
    found->second.erase(found->second.begin());
    return status;
}
