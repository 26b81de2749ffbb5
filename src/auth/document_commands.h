// load_db and save_db: the business document behind the session guard and,
// for the save, the permission rules.
#ifndef PDV_AUTH_DOCUMENT_COMMANDS_H_
#define PDV_AUTH_DOCUMENT_COMMANDS_H_

#include <cstddef>
#include <optional>
#include <string>

#include "auth/auth_state.h"
#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Db;

struct LoadDbRequest {
  // Epoch milliseconds as a decimal integer: the histories are sent from
  // their first record of that time on (see read_recent_document). None:
  // the whole document.
  std::optional<std::string> recent_from;
  // The token of the page loading (see SaveChangesRequest): its saves are
  // judged by this load from now on.
  std::string page;
};

// The stored document as a JSON string ("" when none was saved yet); with
// "recent_from", only the recent part of the histories. A "recent_from"
// that is no decimal integer fails with "Data de corte do histórico
// inválida: ..." and nothing is read.
Result<Json> load_db(Db& db, AuthState& auth, const LoadDbRequest& request = {});

struct LoadHistoryRequest {
  // "sales" or "stockMoves".
  std::string collection;
  // Decimal integers: the stored-order indexes [from, to) of the slice.
  std::string from;
  std::string to;
  // The token of the page asking (see SaveChangesRequest).
  std::string page;
};

// A slice of a history the recent load left out, as a JSON string holding
// the array text, each record as load_db sends it. Refused with
// kStaleSaveText after a change the page did not load or store, with
// kHistoryRangeText for a slice not within the list or a list that is no
// history. Changes nothing.
Result<Json> load_history(Db& db, AuthState& auth, const LoadHistoryRequest& request);

// Prepares the connection's next save against what load_db sent: run
// after the load's answer has gone, so the first save after opening costs
// no more than the later ones. That save does it itself otherwise.
void after_load_db(Db& db);

// Saves the whole document "json": the diff of the store, every change
// judged by the rules for the session's role and the stored settings; one
// refusal cancels the save and its text is returned. Null on success.
Result<Json> save_db(Db& db, AuthState& auth, const std::string& json);

struct SaveChangesRequest {
  // A partial document: the records put (whole) per collection and the
  // root members set; with "whole", the whole document.
  std::string put;
  // Per collection its length, the list index of each record put and the
  // ids deleted, and the root members deleted (see write_page_changes).
  std::string layout;
  // "put" is the whole document, saved as save_db saves it.
  bool whole = false;
  // The token each load of the page makes for itself: its save is refused
  // as stale only when the store changed since that page last loaded or
  // stored, whatever another page did. "" (an older page, a tool): the one
  // revision kept for callers without a token.
  std::string page;
};

// The page's save: what changed since its last stored save, judged by the
// same rules as save_db, refused whole when another program, window or
// page stored a change after this page loaded or last stored
// (kStaleSaveText). A token that no page makes is refused with
// kPageTokenText. Null on success.
Result<Json> save_changes(Db& db, AuthState& auth, const SaveChangesRequest& request);

// The screen locked over changes the host could not store: the change set
// (as save_changes takes it) is held as the signed-in operator's, and the
// session ends, so that nothing of it answers while the screen asks for a
// PIN. Refused with kSessionExpired without a session. Null.
Result<Json> lock_session(Db& db, AuthState& auth, const SaveChangesRequest& request);

// Stores the held change sets, oldest first, each under the rules of the
// operator who made it, with or without a session: the number still held
// (0 once all are stored), or the failure that keeps them (a full disk).
// Every save and load_db does it first, so nothing is stored ahead of
// them. A set refused by its owner's rules or by the store's order is
// dropped, as a refused save is; a set stored or dropped while the page
// holds no document with it makes the page's next save load again
// (kStaleSaveText).
Result<Json> store_held(Db& db, AuthState& auth);
Result<size_t> store_held_changes(Db& db, AuthState& auth);

}  // namespace pdv

#endif  // PDV_AUTH_DOCUMENT_COMMANDS_H_
