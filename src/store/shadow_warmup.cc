#include "store/shadow_warmup.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "store/database.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/store_shadow.h"

namespace pdv {
namespace {

// What the shared connection looked like when the warm-up began.
struct WarmStart {
  std::filesystem::path path;
  int64_t version = 0;
  int64_t changes = 0;
  uint64_t ticket = 0;
};

std::atomic<uint64_t> g_last_ticket{0};

}  // namespace

void warm_store_shadow(Db& db) {
  Result<WarmStart> start = db.with([](Connection& conn) -> Result<WarmStart> {
    StoreShadow& shadow = store_shadow(conn);
    if (shadow.known_row_count()) return Error::Invalid("já lido");
    Result<int64_t> version = conn.data_version();
    if (!version.ok()) return version.error();
    shadow.warm_ticket = ++g_last_ticket;
    return WarmStart{conn.path(), version.value(), conn.total_changes(), shadow.warm_ticket};
  });
  if (!start.ok() || start.value().path.empty()) return;
  Result<std::unique_ptr<Connection>> reader =
      Connection::open(start.value().path, kBusyTimeoutMs);
  if (!reader.ok()) return;
  if (!prepare_shadow(*reader.value()).ok()) return;
  StoreShadow& warmed = store_shadow(*reader.value());
  Status adopted = db.with([&](Connection& conn) -> Status {
    StoreShadow& shadow = store_shadow(conn);
    if (shadow.warm_ticket != start.value().ticket) return Status::Ok();
    shadow.warm_ticket = 0;
    shadow.adopt(warmed, conn, start.value().version, start.value().changes);
    return Status::Ok();
  });
  (void)adopted;
}

}  // namespace pdv
