#include "shell/page_engine.h"

#include <cstdlib>

namespace pdv {

void tune_page_engine() {
  // The engine's timer for full collections runs them on the page's own
  // thread, holding it for the whole collection: 70 to 95 ms at a big
  // store's heap while its older history comes in, as long on the counter
  // between two reads. Without the timer, the full collections still come
  // as memory is allocated, on the collector's threads beside the page,
  // which blocks for a few ms at a time; what the timer would have given
  // back early at a pause is given back at the next of them. A value set
  // in the environment is kept, to compare.
  setenv("JSC_percentCPUPerMBForFullTimer", "0", 0);
}

}  // namespace pdv
