#include "os/StandardStreams.h"

namespace os {

// The streams of a Unix process carry bytes as they are, and a terminal takes the same code
// page as everything else.
void SetUpStandardStreams() {}

}  // namespace os
