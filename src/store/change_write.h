// The page's save of what changed: the records it put and the ids it
// deleted, checked and written as the whole-document save would write them.
#ifndef PDV_STORE_CHANGE_WRITE_H_
#define PDV_STORE_CHANGE_WRITE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/document.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// Refuses (kDenied) a save of the page built on a document that something
// else changed since the page loaded it or last stored it.
inline constexpr char kStaleSaveText[] =
    "Os dados foram alterados em outra janela ou cópia do programa depois que esta tela os "
    "carregou. Nada desta alteração foi salvo; os dados salvos serão carregados de novo.";

// Refuses (kInvalid) a change set whose layout does not agree with the
// stored rows: the page then sends the collection whole.
inline constexpr char kOutOfStepText[] = "Alterações fora de ordem";

// Refuses (kInvalid), before the records are read, a change set that no
// shop sends: a record (or root member) of more than kMaxChangeRecordBytes,
// a list of more than kMaxListRecords.
inline constexpr char kChangeTooLargeText[] = "Alteração grande demais";
inline constexpr size_t kMaxChangeRecordBytes = size_t{32} << 20;
inline constexpr uint64_t kMaxListRecords = 20'000'000;

// Applies the change set of the page. "put" is a partial document: the
// records put in each collection (new or changed, whole) and the root
// members set. "layout" tells for each collection of "put" or with
// deletions its length "n", the list index of each record put ("at") and
// the ids deleted ("del"), and the root members deleted ("metaDel").
// Places are indexes in the whole stored list; a record put is matched with
// the row stored at its place, and with the row of its id only when it
// moved. Every row it writes is the row write_document would write for the
// page's whole list, and every change is shown to "check" the same way.
// Fails with kStaleSaveText when the stored revision is not the one the
// page "page" (its token, "" for a caller that sends none) last loaded or
// stored, with kOutOfStepText (and the collection) when the places, ids or
// length disagree with the stored rows, with kChangeTooLargeText for what
// no shop sends; nothing is written then. Once stored, the revision it
// made is that page's.
Status write_page_changes(Connection& conn, std::string_view put, std::string_view layout,
                          const SaveCheck& check, CheckReads reads = CheckReads::kValues,
                          std::string_view page = {});

// The page's whole-document save: write_document under the same revision
// rule as write_page_changes.
Status write_page_document(Connection& conn, std::string_view text, const SaveCheck& check,
                           CheckReads reads = CheckReads::kValues, std::string_view page = {});

// Fails with kStaleSaveText when the stored revision is not the one the
// page "page" last loaded or stored, so that what the page holds is no
// longer what is stored.
// REQUIRES: inside the caller's transaction.
Status page_base_current(Connection& conn, std::string_view page = {});

// Notes that the page "page" now holds the stored document (a load just
// read it).
Status note_page_loaded(Connection& conn, std::string_view page = {});

}  // namespace pdv

#endif  // PDV_STORE_CHANGE_WRITE_H_
