/* Compiled as plain C so that the build fails when the public header stops
 * being usable from C or a record's layout drifts (the header's static
 * assertions run here too). */
#include "torvi_sip.h"

int torvi_abi_check_event_size(void) {
    TorviEvent event = {0};
    return (int)sizeof event.text;
}
