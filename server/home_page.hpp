// The page at /: the URL scheme, the options as the library tells them, a
// form for the visitor's own checksum, and live examples. Made for a phone's
// width as for a desktop's.
#pragma once

#include <string>

// The page of a server that draws at most `max_steps` plotting steps a
// picture (0: no bound).
std::string home_page(long long max_steps);
