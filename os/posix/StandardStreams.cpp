#include "os/StandardStreams.h"

namespace os {

// The streams of a Unix process carry bytes as they are.
void UseBinaryStandardStreams() {}

}  // namespace os
