// Drawing a picture that the cache lacks, for every request that waits for
// it. Identical requests in flight at once make one draw, whose answer all
// of them get (a flight). A draw none of whose clients is still there is not
// started, and one running is stopped through the library's progress
// function; their requests end as 499, as nginx logs a client gone.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "connections.hpp"
#include "request.hpp"

struct MHD_Connection;
struct server_state;

struct waiting_request {
    exchange* request;
    MHD_Connection* connection;
    int socket;
};

struct flight {
    std::shared_ptr<const picture_request> picture;
    std::vector<waiting_request> waiting;
};

struct flight_table {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<flight>> flying; // by the picture's key
};

// Suspends the connection until its picture is drawn: joins the flight of
// the same picture, or starts one. False, with nothing suspended, when the
// picture's lane of the drawing queue is full.
bool wait_for_draw(server_state& state, const waiting_request& waiter,
                   std::shared_ptr<const picture_request> picture);
