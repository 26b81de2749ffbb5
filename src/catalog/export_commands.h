// Saving an exported list (CSV text made by the page) into the exports
// folder of the data folder.
#ifndef PDV_CATALOG_EXPORT_COMMANDS_H_
#define PDV_CATALOG_EXPORT_COMMANDS_H_

#include <string>
#include <string_view>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Platform;

// "name" with every character dropped that is neither a letter nor a digit
// (of any script) nor one of "-", "." and "_"; "export.txt" when nothing is
// left. "Relatório 03/2026.csv" becomes "Relatório032026.csv".
std::string clean_export_name(std::string_view name);

// Writes "content" to exports/{clean name} in the data folder, replacing a
// file of that name, and answers with the file's full path. Needs a
// session ("Sessão expirada. Entre novamente."); fails with the data-folder
// lookup's text or the system's text of creating the folder or the file.
Result<Json> save_text(Platform& app, AuthState& auth, std::string_view name,
                       std::string_view content);

}  // namespace pdv

#endif  // PDV_CATALOG_EXPORT_COMMANDS_H_
