// Reading the stored rows into memory before the page asks for them, so
// that the first load after start-up does not read the whole file.
#ifndef PDV_STORE_SHADOW_WARMUP_H_
#define PDV_STORE_SHADOW_WARMUP_H_

#include <functional>

namespace pdv {

class Db;

// Reads every stored row through a connection of its own, in a read
// transaction (the shared connection stays free to read and write for the
// commands meanwhile), and hands them to the shared connection's shadow,
// unless that connection wrote or saw another program's write in the
// meantime. An operation of the shared connection that needs the rows
// while they are read waits for them instead of reading them a second
// time. Does nothing when the shadow is already known; when the rows
// cannot be read, the operation reads them as it always did. "hold", when
// given, runs inside the read transaction once the rows are read (the
// tests hold the read-ahead back with it).
// REQUIRES: off the main loop; takes seconds on a store of many years.
void warm_store_shadow(Db& db, const std::function<void()>& hold = nullptr);

}  // namespace pdv

#endif  // PDV_STORE_SHADOW_WARMUP_H_
