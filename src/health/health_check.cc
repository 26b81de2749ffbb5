#include "health/health_check.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "auth/session.h"
#include "backup/backup_dates.h"
#include "backup/backup_files.h"
#include "backup/backup_retention.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_state.h"
#include "backup/ext_backup_status.h"
#include "platform/platform.h"
#include "store/business_rows.h"
#include "store/database.h"
#include "store/db_checks.h"
#include "store/db_state.h"
#include "store/sqlite.h"
#include "telemetry/error_report_queue.h"
#include "util/files.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

constexpr char kIntegrityText[] =
    "O banco de dados apresentou um problema de integridade. Não apague nada: faça uma cópia "
    "pela tela de backup e chame o suporte.";
constexpr char kWriteText[] =
    "O programa não consegue gravar na pasta de dados. As vendas podem não ser salvas. Chame o "
    "suporte agora.";
constexpr char kDiskFullText[] =
    "O disco do computador está quase cheio (menos de 200 MB livres). Libere espaço para não "
    "perder vendas.";
constexpr char kDiskLowText[] =
    "O disco do computador está com pouco espaço livre (menos de 1 GB). Vale liberar espaço.";
constexpr char kBackupNoneText[] =
    "Ainda não há backup automático deste computador. Abra a tela de backup e faça uma cópia "
    "agora.";
constexpr char kBackupStaleText[] =
    "O backup automático está atrasado: o programa mudou mas a última cópia é de mais de 1 dia "
    "antes. Faça uma cópia manual e avise o suporte.";
constexpr char kBackupSpaceLead[] = "Os backups automáticos ainda vão ocupar mais ";
constexpr char kBackupSpaceTail[] =
    " no disco, e não há esse espaço livre: os próximos backups podem falhar. Libere espaço no "
    "disco ou chame o suporte.";
constexpr char kBackupFailLead[] = "O backup automático falhou: ";
constexpr char kBackupFailTail[] = ". Verifique a pasta de backups ou chame o suporte.";
constexpr char kBackupFutureText[] =
    "Há backup automático com data no futuro: o relógio do computador está ou esteve errado. "
    "Esse arquivo fica guardado à parte e não conta para a limpeza dos backups antigos. Confira "
    "a data e a hora do computador.";
constexpr char kExtFolderText[] =
    "A pasta da cópia de segurança externa não está disponível (pendrive desligado ou nuvem "
    "fechada).";
constexpr char kExtFailText[] = "A última cópia de segurança externa falhou.";

constexpr char kProbeFile[] = ".health-probe";

// The integrity text; a database that cannot be asked gives the reason.
std::string integrity_text(Db& db) {
  Result<std::string> r = db.with([](Connection& c) { return quick_check(c); });
  return r.ok() ? r.value() : r.error().text();
}

// Whether the shop holds the data automatic backups are written for; a
// database that cannot be asked shows as the integrity problem instead.
bool holds_business_data(Db& db) {
  Result<int64_t> rows = db.with([](Connection& c) { return count_products_and_sales(c); });
  return rows.ok() && rows.value() > 0;
}

// The file's change time in ms since 1970; none when unknown or earlier.
std::optional<int64_t> changed_ms(const fs::path& path) {
  std::error_code ec;
  fs::file_time_type t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  auto sys = std::chrono::file_clock::to_sys(t);
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  if (ms < 0) return std::nullopt;
  return ms;
}

std::optional<int64_t> later(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return *a > *b ? a : b;
}

bool probe_fails(const fs::path& dir) {
  fs::path probe = dir / kProbeFile;
  bool failed = !write_whole_file(probe, "ok").ok();
  std::error_code ec;
  fs::remove(probe, ec);
  return failed;
}

// "1,3 GB" or "420 MB", as the operator reads sizes.
std::string size_text(uint64_t bytes) {
  constexpr uint64_t kMb = 1'048'576, kGb = 1'073'741'824;
  if (bytes < kGb) return std::to_string((bytes + kMb - 1) / kMb) + " MB";
  uint64_t tenths = (bytes * 10 + kGb - 1) / kGb;
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " GB";
}

// What the automatic backups will add to the disk: retention keeps up to
// kMostAutoBackupsKept files, and each new one is about as large as the
// newest (a shop's document only grows).
std::optional<uint64_t> backups_growth(const std::vector<AutoBackupFile>& autos) {
  if (autos.empty()) return std::nullopt;
  std::error_code ec;
  uint64_t newest = fs::file_size(autos.front().path, ec);
  if (ec) return std::nullopt;
  uint64_t used = 0;
  for (const AutoBackupFile& a : autos) {
    uint64_t size = fs::file_size(a.path, ec);
    if (!ec) used += size;
  }
  uint64_t full = newest * kMostAutoBackupsKept;
  return full > used ? full - used : 0;
}

void add_external_facts(Platform& app, ExtBackupState& ext, HealthFacts& facts) {
  std::optional<fs::path> folder = read_external_backup_config(app);
  if (!folder) return;
  facts.ext_configured = true;
  std::error_code ec;
  // A pen drive's mount point left empty on this computer's disk is a
  // folder, but not the one chosen.
  facts.ext_exists = fs::is_directory(*folder, ec) && check_external_drive(app, *folder).ok();
  facts.ext_failed = ext_backup_status(ext).last_error.has_value();
}

}  // namespace

std::optional<uint64_t> disk_free_bytes(const fs::path& dir) {
  std::error_code ec;
  fs::space_info info = fs::space(dir, ec);
  if (ec || info.available == static_cast<uintmax_t>(-1)) return std::nullopt;
  return static_cast<uint64_t>(info.available);
}

std::vector<HealthIssue> health_issues(const HealthFacts& f) {
  std::vector<HealthIssue> out;
  if (f.integrity != "ok") out.push_back({"integrity", "bad", kIntegrityText});
  if (f.write_failed) out.push_back({"write", "bad", kWriteText});
  if (f.free_bytes && *f.free_bytes < kDiskFullBytes) {
    out.push_back({"disk", "bad", kDiskFullText});
  } else if (f.free_bytes && *f.free_bytes < kDiskLowBytes) {
    out.push_back({"disk", "warn", kDiskLowText});
  }
  // The disk figure alone says nothing of the backups still to come: a
  // large shop's backups can fill a disk that has room today.
  if (f.free_bytes && f.backups_growth_bytes && *f.backups_growth_bytes > *f.free_bytes) {
    out.push_back({"backup_space", "warn",
                   kBackupSpaceLead + size_text(*f.backups_growth_bytes) + kBackupSpaceTail});
  }
  // A failed backup is told at once, whatever the size of the shop and the
  // age of the last good one.
  if (f.auto_backup_error) {
    out.push_back({"backup_fail", "bad", kBackupFailLead + *f.auto_backup_error + kBackupFailTail});
  } else if (f.has_business_data) {
    if (!f.newest_backup) {
      out.push_back({"backup_none", "warn", kBackupNoneText});
    } else if (f.changed_at &&
               static_cast<uint64_t>(*f.changed_at) > *f.newest_backup + kBackupStaleMs) {
      out.push_back({"backup_stale", "warn", kBackupStaleText});
    }
  }
  if (f.future_backups > 0) out.push_back({"backup_future", "warn", kBackupFutureText});
  if (f.ext_configured) {
    if (!f.ext_exists) {
      out.push_back({"ext_folder", "bad", kExtFolderText});
    } else if (f.ext_failed) {
      out.push_back({"ext_fail", "bad", kExtFailText});
    }
  }
  return out;
}

Result<Json> health_check(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                          const HealthCheckRequest& request) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  Result<fs::path> dir = app.data_dir();
  if (!dir.ok()) return dir.error();
  HealthFacts facts;
  facts.integrity = integrity_text(db);
  fs::path db_file = dir.value() / kDatabaseFileName;
  facts.has_business_data = holds_business_data(db);
  facts.free_bytes = request.free_space(dir.value());
  facts.write_failed = probe_fails(dir.value());
  facts.changed_at = later(changed_ms(db_file), changed_ms(fs::path(db_file.string() + "-wal")));
  Result<fs::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::vector<AutoBackupFile> autos = list_auto_backups(backups.value() / kAutoBackupFolder);
  // A clock that cannot be read sets nothing apart.
  Result<uint64_t> now = request.now_ms();
  DatedAutoBackups dated = split_at_present(autos, now.ok() ? now.value() : UINT64_MAX);
  facts.future_backups = dated.future.size();
  if (!dated.present.empty()) facts.newest_backup = dated.present.front().ts;
  facts.backups_growth_bytes = backups_growth(dated.present);
  add_external_facts(app, ext, facts);
  facts.auto_backup_error = auto_backup_error(ext);

  Json out = Json::array();
  for (const HealthIssue& issue : health_issues(facts)) {
    queue_error_report(dir.value(), "saude", issue.code + ": " + issue.level);
    out.push_back({{"code", issue.code}, {"level", issue.level}, {"text", issue.text}});
  }
  return out;
}

}  // namespace pdv
