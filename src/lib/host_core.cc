/*
 * Wires the states, command table and worker pool into one dispatcher.
 */
#include "lib/host_core.h"

#include "lib/command_table.h"

namespace pdv {

// The dispatcher only keeps a reference to pool, which is constructed after it.
HostCore::HostCore(Platform& app_platform)
    : app(app_platform),
      dispatcher(CommandContext{app, db, auth, ext}, command_table(), pool),
      pool(kWorkerThreads) {}

}  // namespace pdv
