#pragma once
// Following changes of the network, and the health of connected calls
// (sip_service_network.cpp).

// A burst of changes (waking brings the network back in several steps) is
// over once it has been quiet this long; a longer stream is still passed on
// now and then.
constexpr int burstQuietMs = 2000;
constexpr int burstLongestMs = 10000;
