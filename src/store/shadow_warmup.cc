/*
 * Reads the stored rows through a second connection in three steps: announce a ReadAhead on the
 * shared connection, read outside db.with, then let the shadow take the rows over. The ReadAhead
 * is shared by both sides, and its mutex covers the handover.
 */
#include "store/shadow_warmup.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "store/database.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/store_shadow.h"

namespace pdv {

void warm_store_shadow(Db& db, const std::function<void()>& hold) {
  auto ahead = std::make_shared<ReadAhead>();
  std::filesystem::path path;
  Status started = db.with([&](Connection& conn) -> Status {
    StoreShadow& shadow = store_shadow(conn);
    if (shadow.known_row_count() || shadow.read_ahead || conn.path().empty()) {
      return Error::Invalid("já lido");
    }
    Result<int64_t> version = conn.data_version();
    if (!version.ok()) return version.error();
    // Both marks are taken before the reading starts, so a write made since then can be told by
    // comparing them.
    ahead->version = version.value();
    ahead->changes = conn.total_changes();
    path = conn.path();
    shadow.read_ahead = ahead;
    return Status::Ok();
  });
  if (!started.ok()) return;
  // Whatever happens from here, the rows or their failure are handed over:
  // an operation may be waiting for them.
  Result<std::unique_ptr<Connection>> reader = Connection::open(path, kBusyTimeoutMs);
  std::unique_ptr<Connection> read;
  if (reader.ok() && prepare_shadow(*reader.value(), hold).ok()) read = std::move(reader).value();
  {
    std::lock_guard<std::mutex> lock(ahead->mu);
    // Null when opening or reading failed; done is set all the same, so that a waiter wakes.
    ahead->reader = std::move(read);
    ahead->done = true;
  }
  ahead->cv.notify_all();
  Status adopted = db.with([&](Connection& conn) -> Status {
    StoreShadow& shadow = store_shadow(conn);
    // If the shadow no longer holds this ReadAhead, there is nothing left to hand over.
    if (shadow.read_ahead == ahead) shadow.take_read_ahead(conn);
    return Status::Ok();
  });
  (void)adopted;
}

}  // namespace pdv
