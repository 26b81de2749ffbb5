// HostCore: the shared states, the worker pool and the dispatcher, in the
// order the program creates them. The window shell and tools/pdv-cmd each
// own one.
//
// Threads: the states lock themselves (Db, AuthState); the core holds no
// GTK, WebKit or JavaScriptCore object, so any of the host's threads may
// use it.
#ifndef PDV_LIB_HOST_CORE_H_
#define PDV_LIB_HOST_CORE_H_

#include "auth/auth_state.h"
#include "backup/ext_backup_state.h"
#include "lib/dispatcher.h"
#include "lib/worker_pool.h"
#include "store/db_state.h"

namespace pdv {

class Platform;

// Workers for the asynchronous commands; each may block on the network.
inline constexpr int kWorkerThreads = 4;

class HostCore {
 public:
  explicit HostCore(Platform& app);
  HostCore(const HostCore&) = delete;
  HostCore& operator=(const HostCore&) = delete;

  Platform& app;
  Db db;
  AuthState auth;
  ExtBackupState ext;
  Dispatcher dispatcher;
  // Declared last so it is destroyed first: its threads finish every task
  // before the dispatcher and the states go.
  WorkerPool pool;
};

}  // namespace pdv

#endif  // PDV_LIB_HOST_CORE_H_
