// Reading the stored rows into memory before the page asks for them, so
// that the first load after start-up does not read the whole file.
#ifndef PDV_STORE_SHADOW_WARMUP_H_
#define PDV_STORE_SHADOW_WARMUP_H_

namespace pdv {

class Db;

// Reads every stored row through a connection of its own (the shared one
// stays free for the commands meanwhile) and hands them to the shared
// connection's shadow, unless that connection read or wrote them itself in
// the meantime. Does nothing when the shadow is already known or the store
// cannot be read; the load then reads the rows as it always did.
// REQUIRES: off the main loop; takes seconds on a store of many years.
void warm_store_shadow(Db& db);

}  // namespace pdv

#endif  // PDV_STORE_SHADOW_WARMUP_H_
