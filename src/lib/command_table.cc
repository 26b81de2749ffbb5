/*
 * Gives the dispatcher a fixed table in which each row ties a command name to its mode, its page
 * arguments and the function that runs it. Apart from net_status and app_info, those functions are
 * adapters defined here: they pick the states they need from the context, read arguments by key,
 * call the real body and return its result. An adapter must agree with its row, since reading an
 * undeclared key aborts the process and reading a value as the wrong type throws. Adapters also
 * supply what the page does not send, such as the running version, service bases, timeouts and the
 * clock.
 */
#include "lib/command_table.h"

#include "auth/document_commands.h"
#include "auth/login_commands.h"
#include "auth/recovery_key.h"
#include "auth/session_commands.h"
#include "backup/backup_emergency.h"
#include "backup/backup_pick.h"
#include "backup/backup_read.h"
#include "backup/backup_write.h"
#include "backup/ext_backup_commands.h"
#include "backup/ext_backup_verify.h"
#include "backup/restore_first_run.h"
#include "backup/restore_recover.h"
#include "backup/restore_reset.h"
#include "catalog/export_commands.h"
#include "counter/cep_lookup.h"
#include "counter/customer_chat.h"
#include "counter/customer_window.h"
#include "health/diagnostics.h"
#include "health/error_log_commands.h"
#include "health/error_report_commands.h"
#include "health/error_report_flush.h"
#include "health/health_check.h"
#include "health/install_identity.h"
#include "health/support_chat.h"
#include "lib/app_identity.h"
#include "lib/utility_commands.h"
#include "net/http_get.h"
#include "platform/platform.h"
#include "print/printer_commands.h"
#include "store/db_state.h"
#include "update/update_commands.h"
#include "update/update_endpoint.h"
#include "update/update_start_watch.h"
#include "util/epoch_clock.h"

namespace pdv {
namespace {

using enum ArgKind;
using enum CommandMode;

// Adapters from the dispatcher's uniform signature to each body's own.
Result<Json> logout_cmd(CommandContext& ctx, const Args&) { return logout(ctx.auth); }
Result<Json> session_user_cmd(CommandContext& ctx, const Args&) {
  return session_user(ctx.auth);
}

// An operator signed in: a new version running its watched start works.
Result<Json> login_cmd(CommandContext& ctx, const Args& a) {
  // The two texts fill the request by position. Both have the same type, so swapping them would
  // still compile and hand the PIN over as the user.
  Result<Json> answer = login(ctx.db, ctx.auth, {a.text("userId"), a.text("pin")});
  Result<std::filesystem::path> data = ctx.app.data_dir();
  // A refused sign-in proves nothing about the new version, so the watch is left alone. Failing to
  // find the data folder only skips this step; the page still gets the login's own answer.
  if (answer.ok() && data.ok()) start_watch_proven(data.value());
  return answer;
}
Result<Json> login_info_cmd(CommandContext& ctx, const Args&) { return login_info(ctx.db); }
Result<Json> bootstrap_admin_cmd(CommandContext& ctx, const Args& a) {
  return bootstrap_admin(ctx.db, ctx.auth, a.text("name"), a.text("pin"));
}
Result<Json> setup_first_pin_cmd(CommandContext& ctx, const Args& a) {
  return setup_first_pin(ctx.db, ctx.auth, {a.text("userId"), a.text("pin")});
}
Result<Json> set_user_pin_cmd(CommandContext& ctx, const Args& a) {
  return set_user_pin(ctx.db, ctx.auth, {a.text("userId"), a.text("pin")});
}
Result<Json> reset_admin_pin_cmd(CommandContext& ctx, const Args& a) {
  // Three texts of one type go in by position: userId, key, pin. The order in the table row has no
  // effect here, because values are read by key.
  return reset_admin_pin(ctx.db, ctx.auth, {a.text("userId"), a.text("key"), a.text("pin")});
}
Result<Json> users_pin_status_cmd(CommandContext& ctx, const Args&) {
  return users_pin_status(ctx.db, ctx.auth);
}
Result<Json> recovery_key_status_cmd(CommandContext& ctx, const Args&) {
  return recovery_key_status(ctx.db, ctx.auth);
}
Result<Json> generate_recovery_key_cmd(CommandContext& ctx, const Args& a) {
  return generate_recovery_key(ctx.db, ctx.auth, a.text("pin"));
}
Result<Json> load_db_cmd(CommandContext& ctx, const Args& a) {
  // recentFrom stays optional, so the callee can tell an absent value from an empty text. For page
  // that difference is dropped: absent, null and "" all arrive as an empty string.
  return load_db(ctx.db, ctx.auth, {a.opt_text("recentFrom"), a.opt_text("page").value_or("")});
}
Result<Json> load_history_cmd(CommandContext& ctx, const Args& a) {
  // Unlike recentFrom in load_db_cmd, both from and to are required, so a call lacking either is
  // rejected while decoding and never reaches this line.
  return load_history(ctx.db, ctx.auth,
                      {a.text("collection"), a.text("from"), a.text("to"),
                       a.opt_text("page").value_or("")});
}
// Runs once load_db's answer has gone, on the same thread and before its next call. It has no
// return value, so nothing that happens here can change what the page was told.
void after_load_db_cmd(CommandContext& ctx) { after_load_db(ctx.db); }
Result<Json> save_db_cmd(CommandContext& ctx, const Args& a) {
  // Args hands out a reference to the text it holds, so looking up the document makes no copy of
  // it.
  return save_db(ctx.db, ctx.auth, a.text("json"));
}
Result<Json> save_changes_cmd(CommandContext& ctx, const Args& a) {
  // whole is a required boolean: a call that leaves it out, or sends null or 1, is rejected during
  // decoding instead of being taken as false.
  return save_changes(ctx.db, ctx.auth,
                      {a.text("put"), a.text("layout"), a.flag("whole"),
                       a.opt_text("page").value_or("")});
}
Result<Json> lock_session_cmd(CommandContext& ctx, const Args& a) {
  // Takes the same four arguments as save_changes_cmd, in the same order. An argument added for
  // both has to go into two rows and two adapters.
  return lock_session(ctx.db, ctx.auth,
                      {a.text("put"), a.text("layout"), a.flag("whole"),
                       a.opt_text("page").value_or("")});
}
Result<Json> store_held_cmd(CommandContext& ctx, const Args&) { return store_held(ctx.db, ctx.auth); }
Result<Json> save_text_cmd(CommandContext& ctx, const Args& a) {
  return save_text(ctx.app, ctx.auth, a.text("name"), a.text("content"));
}
Result<Json> list_printers_cmd(CommandContext& ctx, const Args&) {
  // The row is kOrdered, like that of print_raw, so a listing asked for after a print job waits
  // until that job's call has finished.
  return list_printers(ctx.app.spooler(), ctx.auth);
}
Result<Json> default_printer_cmd(CommandContext& ctx, const Args&) {
  return default_printer(ctx.app.spooler(), ctx.auth);
}
Result<Json> print_raw_cmd(CommandContext& ctx, const Args& a) {
  // The job's name only; a clock before 1970 names it 0.
  Result<uint64_t> now = system_epoch_ms();
  int64_t ms = now.ok() ? static_cast<int64_t>(now.value()) : 0;
  // An absent printer is passed on as none, not replaced by a name here. The data was checked item
  // by item during decoding: [27, 64] arrives as two bytes, while a list holding 256 never gets
  // this far.
  return print_raw(ctx.app.spooler(), ctx.auth, {a.opt_text("printer"), a.bytes("data"), ms});
}
Result<Json> cep_lookup_cmd(CommandContext&, const Args& a) {
  // The lookup receives its HTTP access as a function of the URL alone, so the timeout is chosen
  // here. The row is kAsync, which keeps the wait for the network off the calling thread.
  return cep_lookup(a.text("cep"), cep_service_base(),
                    [](const std::string& url) { return http_get(url, kCepTimeoutMs); });
}
Result<Json> open_customer_chat_cmd(CommandContext&, const Args& a) {
  return open_customer_chat(a.text("phone"), a.text("text"));
}
Result<Json> open_customer_display_cmd(CommandContext& ctx, const Args&) {
  return open_customer_display(ctx.app);
}
Result<Json> close_customer_display_cmd(CommandContext& ctx, const Args&) {
  return close_customer_display(ctx.app);
}
Result<Json> log_client_error_cmd(CommandContext& ctx, const Args& a) {
  return log_client_error(ctx.app, {a.text("kind"), a.text("message")});
}
Result<Json> open_support_chat_cmd(CommandContext&, const Args& a) {
  return open_support_chat(a.text("text"));
}
Result<Json> recent_errors_cmd(CommandContext& ctx, const Args&) {
  return recent_errors(ctx.app, ctx.auth);
}
Result<Json> error_report_get_cmd(CommandContext& ctx, const Args&) {
  // Reading the setting takes no auth state; changing it, in error_report_set_cmd, does.
  return error_report_get(ctx.app);
}
Result<Json> error_report_set_cmd(CommandContext& ctx, const Args& a) {
  return error_report_set(ctx.app, ctx.auth, a.flag("on"));
}
Result<Json> error_report_flush_cmd(CommandContext& ctx, const Args&) {
  // The fields are filled by position: version, service base, machine id file, then the function
  // that sends. Sending goes through that function, so the time limit applies to each post, not to
  // the flush as a whole.
  FlushRequest req{kVersion, report_service_base(), kMachineIdFile,
                   [](const std::string& url, const std::string& json) {
                     return http_post_json(url, json, kReportSendTimeoutMs);
                   }};
  return error_report_flush(ctx.app, req);
}

Result<Json> write_auto_backup_cmd(CommandContext& ctx, const Args& a) {
  AutoBackupRequest request;
  // manual may be absent or null, and both decode to false, so only an explicit true marks the
  // backup as asked for by the owner. The other fields of the request keep their defaults.
  request.asked_by_owner = a.flag("manual");
  return write_auto_backup(ctx.app, ctx.db, ctx.auth, ctx.ext, request);
}
Result<Json> export_backup_cmd(CommandContext& ctx, const Args&) {
  return export_backup(ctx.app, ctx.db, ctx.auth, {});
}
Result<Json> write_emergency_backup_cmd(CommandContext& ctx, const Args& a) {
  // The document's text must come from the page: json is required in this row, so a call without
  // it fails during decoding and no backup is attempted.
  return write_emergency_backup(ctx.app, ctx.db, ctx.auth, ctx.ext, {a.text("json")});
}
Result<Json> list_backups_cmd(CommandContext& ctx, const Args&) {
  return list_backups(ctx.app, ctx.db, ctx.auth);
}
Result<Json> read_backup_cmd(CommandContext& ctx, const Args& a) {
  return read_backup(ctx.app, ctx.db, ctx.auth, a.text("name"));
}
Result<Json> pick_backup_file_cmd(CommandContext& ctx, const Args&) {
  return pick_backup_file(ctx.app, ctx.db, ctx.auth);
}
Result<Json> store_state_cmd(CommandContext& ctx, const Args&) { return store_state(ctx.db); }
Result<Json> recover_db_cmd(CommandContext& ctx, const Args& a) {
  // An absent or null json arrives as no value, while an empty string arrives as a text that was
  // given. The callee can therefore tell the two apart.
  return recover_db(ctx.app, ctx.db, ctx.auth, {.json = a.opt_text("json")});
}
Result<Json> restore_first_run_cmd(CommandContext& ctx, const Args& a) {
  return restore_first_run(ctx.db, a.text("json"));
}
Result<Json> reset_db_cmd(CommandContext& ctx, const Args&) { return reset_db(ctx.db, ctx.auth); }

Result<Json> health_check_cmd(CommandContext& ctx, const Args&) {
  return health_check(ctx.app, ctx.db, ctx.auth, ctx.ext);
}
Result<Json> diagnostics_cmd(CommandContext& ctx, const Args&) {
  return diagnostics(ctx.app, ctx.db, ctx.auth, kVersion);
}
Result<Json> external_backup_get_cmd(CommandContext& ctx, const Args&) {
  return external_backup_get(ctx.app, ctx.auth, ctx.ext);
}
Result<Json> external_backup_clear_cmd(CommandContext& ctx, const Args&) {
  return external_backup_clear(ctx.app, ctx.auth, ctx.ext);
}
Result<Json> external_backup_pick_cmd(CommandContext& ctx, const Args&) {
  return external_backup_pick(ctx.app, ctx.auth, ctx.ext);
}
Result<Json> external_backup_use_cloud_cmd(CommandContext& ctx, const Args& a) {
  UseCloudRequest request;
  // Set by field name, so the order of kind and path does not matter here, unlike in the adapters
  // that fill a request by position.
  request.kind = a.text("kind");
  request.path = a.text("path");
  return external_backup_use_cloud(ctx.app, ctx.auth, ctx.ext, request);
}
Result<Json> cloud_folders_detect_cmd(CommandContext& ctx, const Args&) {
  return cloud_folders_detect(ctx.auth);
}
Result<Json> external_backup_verify_cmd(CommandContext& ctx, const Args&) {
  return external_backup_verify(ctx.app, ctx.auth);
}

Result<Json> update_check_cmd(CommandContext& ctx, const Args&) {
  UpdateCheckRequest request;
  // The version is the one compiled into the program, not a value sent by the page, so the check
  // compares against what is really running.
  request.current = kVersion;
  return update_check(ctx.app, ctx.auth, request);
}
Result<Json> update_install_cmd(CommandContext& ctx, const Args&) {
  UpdateInstallRequest request;
  // An install request carries a check request inside it, so the running version has to be set
  // here as well; update_check_cmd's own request is not shared with this one.
  request.check.current = kVersion;
  return update_install(ctx.app, ctx.db, ctx.auth, ctx.ext, request);
}
Result<Json> update_config_get_cmd(CommandContext& ctx, const Args&) {
  // Reading, setting and the fixed-endpoint query each call update_feed_config(), so the three
  // work from one source of configuration. Replacing it in only one of them could make their
  // answers disagree.
  return update_config_get(ctx.app, ctx.auth, update_feed_config());
}
Result<Json> update_config_set_cmd(CommandContext& ctx, const Args& a) {
  return update_config_set(ctx.app, ctx.auth, update_feed_config(), a.text("endpoint"));
}
Result<Json> update_endpoint_fixed_cmd(CommandContext&, const Args&) {
  return update_endpoint_fixed(update_feed_config());
}
Result<Json> update_start_notice_cmd(CommandContext& ctx, const Args&) {
  // Passes only whether a database connection exists at the moment of the call, not the database
  // itself, so a connection opened later does not alter this answer.
  return update_start_notice(ctx.app, ctx.db.has_connection());
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
  // Built on the first call, once even if several threads arrive together, and constant
  // afterwards, so references to its rows stay valid while the program runs. Fields go by
  // position: name, mode, arguments, body, then answers_json_text and after_answer, which default
  // to false and null. load_history sets only the first of these two and load_db sets both; a row
  // needing only after_answer must still write false before it.
  static const std::vector<CommandSpec> table = {
      {"login", kSync, {{"userId", kText}, {"pin", kText}}, login_cmd},
      {"logout", kSync, {}, logout_cmd},
      {"session_user", kSync, {}, session_user_cmd},
      {"login_info", kSync, {}, login_info_cmd},
      {"bootstrap_admin", kSync, {{"name", kText}, {"pin", kText}}, bootstrap_admin_cmd},
      {"setup_first_pin", kSync, {{"userId", kText}, {"pin", kText}}, setup_first_pin_cmd},
      {"set_user_pin", kSync, {{"userId", kText}, {"pin", kText}}, set_user_pin_cmd},
      {"reset_admin_pin", kSync, {{"userId", kText}, {"key", kText}, {"pin", kText}},
       reset_admin_pin_cmd},
      {"users_pin_status", kSync, {}, users_pin_status_cmd},
      {"recovery_key_status", kSync, {}, recovery_key_status_cmd},
      {"generate_recovery_key", kSync, {{"pin", kText}}, generate_recovery_key_cmd},
      {"load_db", kSync, {{"recentFrom", kOptText}, {"page", kOptText}}, load_db_cmd, true, after_load_db_cmd},
      // The older part of a history, fetched in slices after a recent load.
      {"load_history", kSync, {{"collection", kText}, {"from", kText}, {"to", kText}, {"page", kOptText}},
       load_history_cmd, true},
      {"save_db", kSync, {{"json", kText}}, save_db_cmd},
      {"save_changes", kSync, {{"put", kText}, {"layout", kText}, {"whole", kBool}, {"page", kOptText}},
       save_changes_cmd},
      // The lock over changes not stored yet, and their storing behind it.
      {"lock_session", kSync, {{"put", kText}, {"layout", kText}, {"whole", kBool}, {"page", kOptText}},
       lock_session_cmd},
      {"store_held", kSync, {}, store_held_cmd},
      {"save_text", kSync, {{"name", kText}, {"content", kText}}, save_text_cmd},
      {"list_printers", kOrdered, {}, list_printers_cmd},
      {"default_printer", kOrdered, {}, default_printer_cmd},
      {"print_raw", kOrdered, {{"printer", kOptText}, {"data", kBytes}}, print_raw_cmd},
      {"recover_db", kSync, {{"json", kOptText}}, recover_db_cmd},
      {"store_state", kSync, {}, store_state_cmd},
      {"export_backup", kSync, {{"json", kOptText}}, export_backup_cmd},
      {"write_emergency_backup", kSync, {{"json", kText}}, write_emergency_backup_cmd},
      // A backup written before summaries were kept is read once to make
      // its summary: never on the window's thread, ahead of the saves.
      {"list_backups", kAsync, {}, list_backups_cmd},
      {"read_backup", kSync, {{"name", kText}}, read_backup_cmd},
      {"pick_backup_file", kAsync, {}, pick_backup_file_cmd},
      {"restore_first_run", kSync, {{"json", kText}}, restore_first_run_cmd},
      {"reset_db", kSync, {}, reset_db_cmd},
      // A whole shop's copy is written without holding up the window.
      {"write_auto_backup", kAsync, {{"json", kOptText}, {"manual", kOptBool}},
       write_auto_backup_cmd},
      {"external_backup_get", kSync, {}, external_backup_get_cmd},
      {"external_backup_clear", kSync, {}, external_backup_clear_cmd},
      {"external_backup_pick", kAsync, {}, external_backup_pick_cmd},
      {"external_backup_use_cloud", kAsync, {{"kind", kText}, {"path", kText}},
       external_backup_use_cloud_cmd},
      {"cloud_folders_detect", kAsync, {}, cloud_folders_detect_cmd},
      {"external_backup_verify", kAsync, {}, external_backup_verify_cmd},
      {"net_status", kAsync, {}, net_status},
      {"app_info", kSync, {}, app_info},
      {"cep_lookup", kAsync, {{"cep", kText}}, cep_lookup_cmd},
      {"open_customer_chat", kSync, {{"phone", kText}, {"text", kText}}, open_customer_chat_cmd},
      {"open_customer_display", kAsync, {}, open_customer_display_cmd},
      {"close_customer_display", kAsync, {}, close_customer_display_cmd},
      {"open_support_chat", kSync, {{"text", kText}}, open_support_chat_cmd},
      {"log_client_error", kSync, {{"kind", kText}, {"message", kText}}, log_client_error_cmd},
      {"recent_errors", kSync, {}, recent_errors_cmd},
      {"error_report_get", kSync, {}, error_report_get_cmd},
      {"error_report_set", kSync, {{"on", kBool}}, error_report_set_cmd},
      {"error_report_flush", kAsync, {}, error_report_flush_cmd},
      {"health_check", kAsync, {}, health_check_cmd},
      {"diagnostics", kSync, {}, diagnostics_cmd},
      {"update_check", kAsync, {}, update_check_cmd},
      {"update_install", kAsync, {}, update_install_cmd},
      {"update_config_get", kSync, {}, update_config_get_cmd},
      {"update_config_set", kSync, {{"endpoint", kText}}, update_config_set_cmd},
      {"update_endpoint_fixed", kSync, {}, update_endpoint_fixed_cmd},
      // The main page asks once it is up, which ends an update's watch.
      {"update_start_notice", kSync, {}, update_start_notice_cmd},
  };
  return table;
}

}  // namespace pdv
