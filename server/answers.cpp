// From a request to its answer on libmicrohttpd: the method, the length and
// the path are checked first, then a picture's settings; a picture is
// answered by If-None-Match, from the cache, or by a draw on the drawing
// threads while its connection waits suspended.
//
// Every request is logged and counted once, whoever answered it: the record
// of a request lives in its connection's record, made when libmicrohttpd
// reads its first line and ended when the answer is done, or, for a request
// that libmicrohttpd refused on its own (it tells no completion for those),
// when the connection closes.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "access_log.hpp"
#include "request.hpp"
#include "server.hpp"

namespace {

constexpr char cache_forever[] = "public, max-age=31536000, immutable";
// What nginx logs for a request whose client went away before its answer.
constexpr int client_closed = 499;

void add_header(MHD_Response* response, const char* name, const char* value) {
    MHD_add_response_header(response, name, value);
}

MHD_Result send(MHD_Connection* connection, exchange& request, int status, MHD_Response* response,
                unsigned long long body_bytes) {
    request.status = status;
    request.body_bytes = request.method == "HEAD" ? 0 : body_bytes;
    return MHD_queue_response(connection, status, response);
}

MHD_Result send_text(MHD_Connection* connection, exchange& request, int status,
                     const std::string& text,
                     const char* content_type = "text/plain; charset=utf-8",
                     const char* header = nullptr, const char* value = nullptr) {
    MHD_Response* response = MHD_create_response_from_buffer(
        text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) {
        return MHD_NO;
    }
    add_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, content_type);
    add_header(response, MHD_HTTP_HEADER_X_CONTENT_TYPE_OPTIONS, "nosniff");
    if (header) {
        add_header(response, header, value);
    }
    const MHD_Result queued = send(connection, request, status, response, text.size());
    MHD_destroy_response(response);
    return queued;
}

MHD_Result refuse(MHD_Connection* connection, exchange& request, const refusal& why) {
    if (why.status == MHD_HTTP_SERVICE_UNAVAILABLE) {
        return send_text(connection, request, why.status, why.text + "\n",
                         "text/plain; charset=utf-8", MHD_HTTP_HEADER_RETRY_AFTER, "1");
    }
    return send_text(connection, request, why.status, why.text + "\n");
}

MHD_Result send_not_modified(MHD_Connection* connection, exchange& request,
                             const std::string& etag) {
    MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (!response) {
        return MHD_NO;
    }
    add_picture_headers(response, etag);
    const MHD_Result queued = send(connection, request, MHD_HTTP_NOT_MODIFIED, response, 0);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result send_drawn(MHD_Connection* connection, exchange& request) {
    request.waiting_for_draw = false;
    if (request.client_gone) {
        request.status = client_closed;
        return MHD_NO; // closes the connection: nobody reads it
    }
    if (request.drawn) {
        return send(connection, request, MHD_HTTP_OK, request.drawn->response,
                    request.drawn->png_size);
    }
    const int code = request.draw_code;
    const bool refused = code == TESSADOX_E_TOO_MUCH_WORK || code == TESSADOX_E_RANGE ||
                         code == TESSADOX_E_TRANSPARENT_BACKGROUND;
    if (refused) {
        return refuse(connection, request, {MHD_HTTP_BAD_REQUEST, tessadox_error_text(code)});
    }
    if (code == TESSADOX_E_STOPPED) {
        return refuse(connection, request,
                      {MHD_HTTP_SERVICE_UNAVAILABLE, "the server is stopping; ask another"});
    }
    if (code == TESSADOX_E_NO_MEMORY) {
        return refuse(connection, request,
                      {MHD_HTTP_SERVICE_UNAVAILABLE, tessadox_error_text(code)});
    }
    return refuse(connection, request, {MHD_HTTP_INTERNAL_SERVER_ERROR, tessadox_error_text(code)});
}

MHD_Result collect_parameter(void* into, MHD_ValueKind, const char* name, size_t name_size,
                             const char* value, size_t value_size) {
    auto& parameters = *static_cast<std::vector<query_parameter>*>(into);
    parameters.push_back(
        {{name, name_size},
         value ? std::optional<std::string_view>({value, value_size}) : std::nullopt});
    return MHD_YES;
}

struct etag_match {
    std::string_view etag;
    bool found = false;
};

// Every If-None-Match line counts, as if they were one list.
MHD_Result match_etag(void* into, MHD_ValueKind, const char* name, const char* value) {
    auto& match = *static_cast<etag_match*>(into);
    if (strcasecmp(name, MHD_HTTP_HEADER_IF_NONE_MATCH) == 0 && value &&
        none_match_names(value, match.etag)) {
        match.found = true;
    }
    return MHD_YES;
}

MHD_Result answer_picture(server_state& state, connection_record& record, exchange& request,
                          const char* path) {
    MHD_Connection* connection = record.connection;
    std::vector<query_parameter> query;
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collect_parameter, &query);
    request_reading reading = read_picture_request(path, query, state.settings.max_steps);
    if (const auto* why = std::get_if<refusal>(&reading)) {
        return refuse(connection, request, *why);
    }
    auto picture =
        std::make_shared<const picture_request>(std::move(std::get<picture_request>(reading)));

    etag_match match{picture->etag};
    MHD_get_connection_values(connection, MHD_HEADER_KIND, match_etag, &match);
    if (match.found) {
        return send_not_modified(connection, request, picture->etag);
    }
    if (state.cache.byte_limit > 0) {
        if (const auto kept = find_answer(state.cache, picture->key)) {
            state.metrics.cache_hits.fetch_add(1, std::memory_order_relaxed);
            return send(connection, request, MHD_HTTP_OK, kept->response, kept->png_size);
        }
    }
    state.metrics.cache_misses.fetch_add(1, std::memory_order_relaxed);
    if (!wait_for_draw(state, {&request, connection, record.socket}, std::move(picture))) {
        return refuse(connection, request,
                      {MHD_HTTP_SERVICE_UNAVAILABLE,
                       "every drawing thread is busy and the queue is full; try again"});
    }
    return MHD_YES;
}

// The visitor's checksum from the home page's form, sent on to its
// picture's URL, where it is checked like any other.
MHD_Result answer_form(MHD_Connection* connection, exchange& request) {
    const char* given = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "checksum");
    std::string_view checksum = given ? given : "";
    // A line of sha256sum's: the checksum, then the file's name.
    checksum.remove_prefix(std::min(checksum.find_first_not_of(" \t\\"), checksum.size()));
    checksum = checksum.substr(0, checksum.find_first_of(" \t\r\n"));
    std::string location = std::string(picture_path_prefix);
    for (const char c : checksum) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return refuse(connection, request,
                          {MHD_HTTP_BAD_REQUEST, "the checksum holds more than hexadecimal "
                                                 "digits; paste what md5sum or sha256sum print"});
        }
        location += c;
    }
    location += ".png";
    char separator = '?';
    for (const int option : picture_options()) {
        const char* name = tessadox_option_name(option);
        const char* value = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
        if (value && *value && std::strlen(value) < 24 &&
            std::all_of(value, value + std::strlen(value),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
            location += separator + std::string(name) + "=" + value;
            separator = '&';
        }
    }
    return send_text(connection, request, MHD_HTTP_SEE_OTHER, "see " + location + "\n",
                     "text/plain; charset=utf-8", MHD_HTTP_HEADER_LOCATION, location.c_str());
}

// The client as the log names it: the peer, or the last address that a
// trusted proxy put in X-Forwarded-For.
std::string client_of(const connection_record& record) {
    if (!record.from_trusted_proxy) {
        return record.client;
    }
    const char* forwarded =
        MHD_lookup_connection_value(record.connection, MHD_HEADER_KIND, "X-Forwarded-For");
    if (!forwarded) {
        return record.client;
    }
    std::string_view last = forwarded;
    last.remove_prefix(std::min(last.rfind(',') + 1, last.size()));
    last.remove_prefix(std::min(last.find_first_not_of(' '), last.size()));
    return std::string(last.substr(0, 64));
}

MHD_Result answer(void* context, MHD_Connection* connection, const char* url, const char* method,
                  const char* version, const char*, size_t* upload_size, void** per_request) {
    server_state& state = *static_cast<server_state*>(context);
    auto* record = static_cast<connection_record*>(*per_request);
    if (!record || !record->current) {
        return MHD_NO;
    }
    exchange& request = *record->current;
    if (request.waiting_for_draw) {
        return send_drawn(connection, request);
    }
    // libmicrohttpd closes the connection after an answer queued on the
    // first call, the headers' (the body is left unread). That suits a
    // method refused, whose body is not wanted; every other answer waits
    // for the next call, and the connection stays open for the next request.
    if (request.method == "-") {
        if (!head_read(state.connections, *record)) {
            return MHD_NO; // cut, and answered on its socket
        }
        request.method = method;
        request.version = version;
        request.client = client_of(*record);
        const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
        if (!head && std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
            return send_text(connection, request, MHD_HTTP_METHOD_NOT_ALLOWED,
                             "the method " + std::string(method).substr(0, 20) +
                                 " is not allowed here; GET and HEAD are\n",
                             "text/plain; charset=utf-8", MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
        }
        return MHD_YES;
    }
    if (*upload_size != 0) {
        *upload_size = 0; // a body sent with GET means nothing
        return MHD_YES;
    }
    const std::string_view path = url;
    if (path == "/") {
        return send_text(connection, request, MHD_HTTP_OK, state.home_page,
                         "text/html; charset=utf-8", MHD_HTTP_HEADER_CACHE_CONTROL,
                         "public, max-age=300");
    }
    if (path == "/healthz") {
        return send_text(connection, request, MHD_HTTP_OK, "ok\n", "text/plain; charset=utf-8",
                         MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    }
    if (path == "/metrics") {
        const std::string text =
            metrics_text(state.metrics, {work_taken(state.drawing), measure_cache(state.cache),
                                         heads_cut(state.connections)});
        return send_text(connection, request, MHD_HTTP_OK, text,
                         "text/plain; version=0.0.4; charset=utf-8", MHD_HTTP_HEADER_CACHE_CONTROL,
                         "no-store");
    }
    if (path == "/draw") {
        return answer_form(connection, request);
    }
    if (path.starts_with(picture_path_prefix)) {
        return answer_picture(state, *record, request, url);
    }
    return refuse(connection, request, {MHD_HTTP_NOT_FOUND, "no such page; see /"});
}

connection_record* record_of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<connection_record*>(info->socket_context) : nullptr;
}

// The caller made sure the request is done with: logs it, counts it, frees it.
void end_request(server_state& state, connection_record& record) {
    std::unique_ptr<exchange> request = std::move(record.current);
    if (!request) {
        return;
    }
    log_request(state.log,
                {request->client, request->method, request->uri, request->version, request->status,
                 request->body_bytes, clock_type::now() - request->started});
    count_answer(state.metrics, request->status);
    state.metrics.in_flight.fetch_sub(1);
}

// Called when libmicrohttpd has read a request's first line, before it
// parses the query: the request's record is made here, on every path.
void* begin_request(void* context, const char* uri, MHD_Connection* connection) {
    server_state& state = *static_cast<server_state*>(context);
    connection_record* record = record_of(connection);
    if (!record) {
        return nullptr;
    }
    end_request(state, *record); // never left over, but never leaked either
    state.metrics.in_flight.fetch_add(1);
    record->current = std::make_unique<exchange>();
    exchange& request = *record->current;
    request.client = record->client;
    request.uri = uri;
    // A URI past the longest is answered here: libmicrohttpd would split
    // its query into a record for each parameter and, out of room for them,
    // leave the request without an answer.
    if (request.uri.size() > longest_uri) {
        request.status = MHD_HTTP_URI_TOO_LONG;
        // Marked under the lock first, so that the deadline's cut never
        // answers it a second time.
        std::lock_guard hold(state.connections.lock);
        record->cut = true;
        answer_on_socket(record->socket, MHD_HTTP_URI_TOO_LONG,
                         "the URI has " + std::to_string(request.uri.size()) + " bytes; at most " +
                             std::to_string(longest_uri));
    }
    return record;
}

void end_exchange(void* context, MHD_Connection*, void** per_request,
                  MHD_RequestTerminationCode ended) {
    server_state& state = *static_cast<server_state*>(context);
    auto* record = static_cast<connection_record*>(*per_request);
    *per_request = nullptr;
    if (!record || !record->current) {
        return;
    }
    if (ended != MHD_REQUEST_TERMINATED_COMPLETED_OK) {
        // Taken even when the status is known (a URI answered early), so
        // that it is not left for another connection.
        const int refused = take_library_refusal(state.connections);
        if (record->current->status == 0) {
            record->current->status = refused != 0 ? refused : client_closed;
        }
    }
    end_request(state, *record);
    await_next_head(state.connections, *record);
}

std::string address_text(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "-";
    const void* bytes =
        address->sa_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr)
            : &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    inet_ntop(address->sa_family, bytes, text, sizeof text);
    return text;
}

bool trusted(const server_state& state, const std::string& client) {
    const auto& proxies = state.settings.trusted_proxies;
    return std::find(proxies.begin(), proxies.end(), client) != proxies.end();
}

MHD_Result admit(void* context, const sockaddr* address, socklen_t) {
    server_state& state = *static_cast<server_state*>(context);
    const std::string client = address_text(address);
    const bool admitted =
        admit_connection(state.connections, client, trusted(state, client),
                         {state.settings.max_connections, state.settings.max_per_address});
    if (!admitted) {
        state.metrics.connections_refused.fetch_add(1, std::memory_order_relaxed);
    }
    return admitted ? MHD_YES : MHD_NO;
}

void notice_connection(void* context, MHD_Connection* connection, void** socket_context,
                       MHD_ConnectionNotificationCode code) {
    server_state& state = *static_cast<server_state*>(context);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* record = new connection_record;
        record->connection = connection;
        const MHD_ConnectionInfo* fd =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        record->socket = fd ? fd->connect_fd : -1;
        const MHD_ConnectionInfo* peer =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        record->client = peer && peer->client_addr ? address_text(peer->client_addr) : "-";
        record->from_trusted_proxy = trusted(state, record->client);
        add_connection(state.connections, record);
        *socket_context = record;
        return;
    }
    std::unique_ptr<connection_record> record(static_cast<connection_record*>(*socket_context));
    if (!record) {
        return;
    }
    remove_connection(state.connections, record.get());
    // Refused by libmicrohttpd on its own (a head too large, a bad request
    // line, an unknown version), maybe before it told the request's line,
    // or its client gone.
    const int refused = take_library_refusal(state.connections);
    if (!record->current && refused != 0) {
        state.metrics.in_flight.fetch_add(1);
        record->current = std::make_unique<exchange>();
        record->current->client = record->client;
        record->current->uri.assign(1, '-'); // the line was never told
    }
    if (record->current && record->current->status == 0) {
        // A head still coming when the idle timeout closed the connection
        // timed out; a request read and unanswered lost its client.
        record->current->status = refused != 0           ? refused
                                  : record->reading_head ? MHD_HTTP_REQUEST_TIMEOUT
                                                         : client_closed;
    }
    end_request(state, *record);
    *socket_context = nullptr;
}

// libmicrohttpd's own messages, in the server's log and its escaping.
void log_library(void* context, const char* format, va_list arguments) {
    server_state& state = *static_cast<server_state*>(context);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    constexpr std::string_view refused = "Error processing request (HTTP response code is ";
    if (std::string_view(text).starts_with(refused)) {
        note_library_refusal(state.connections, std::atoi(text + refused.size()));
    }
    log_library_message(state.log, text);
}

int port_of(const sockaddr_storage& address) {
    return ntohs(address.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

} // namespace

void add_picture_headers(MHD_Response* response, const std::string& etag) {
    add_header(response, MHD_HTTP_HEADER_ETAG, etag.c_str());
    add_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cache_forever);
    add_header(response, MHD_HTTP_HEADER_X_CONTENT_TYPE_OPTIONS, "nosniff");
    // Public and never changing: any page may read a picture's bytes.
    add_header(response, MHD_HTTP_HEADER_ACCESS_CONTROL_ALLOW_ORIGIN, "*");
}

MHD_Daemon* start_daemon(server_state& state) {
    const server_settings& settings = state.settings;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                     MHD_USE_ERROR_LOG;
    if (settings.address.ss_family == AF_INET6) {
        flags |= MHD_USE_IPv6;
    }
    const unsigned pollers = std::max(1u, std::thread::hardware_concurrency());
    // The server's own bound on connections comes first (admit): it makes
    // room by cutting a slow head, which libmicrohttpd's bound cannot; so
    // libmicrohttpd's lies above it by what the pollers may accept at once.
    const unsigned library_bound = settings.max_connections + 4 * pollers + 16;
    // Room in each connection's pool for the longest URI split into a
    // parameter for every two bytes, with a browser's headers beside it.
    const size_t connection_memory = 128 * 1024;
    // The port is given too, though the address holds it, so that
    // libmicrohttpd's messages about it name the true one.
    return MHD_start_daemon(
        flags, static_cast<uint16_t>(port_of(settings.address)), admit, &state, answer, &state,
        MHD_OPTION_EXTERNAL_LOGGER, log_library, &state, MHD_OPTION_SOCK_ADDR, &settings.address,
        MHD_OPTION_THREAD_POOL_SIZE, pollers, MHD_OPTION_CONNECTION_LIMIT, library_bound,
        MHD_OPTION_CONNECTION_TIMEOUT, settings.timeout_seconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        connection_memory, MHD_OPTION_URI_LOG_CALLBACK, begin_request, &state,
        MHD_OPTION_NOTIFY_COMPLETED, end_exchange, &state, MHD_OPTION_NOTIFY_CONNECTION,
        notice_connection, &state, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_END);
}

int listening_port(MHD_Daemon* daemon) {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : -1;
}
