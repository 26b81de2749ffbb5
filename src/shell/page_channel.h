// Names shared by the host and its web-process extension, which lets the
// page hand a long text to the host as a sealed memory file.
#ifndef PDV_SHELL_PAGE_CHANNEL_H_
#define PDV_SHELL_PAGE_CHANNEL_H_

namespace pdv {

// The page function the extension defines in the program's own pages:
// __pdvSendText(header, payload, done) sends the bridge message made of
// the two texts (header, line break, payload; a long payload may come as
// an array of texts, written one after the other) and later calls
// done(ok, value): the command's value when ok, else the host's error
// text. The bridge script takes it and removes it from the window before
// any page script runs.
inline constexpr char kSendTextFunction[] = "__pdvSendText";

// Name of the message to the view. It carries one descriptor, the sealed
// memory file, and no parameters; the reply's parameters are (bay): ok,
// and the JSON text of the value or the error text. A long reply comes in
// a sealed memory file instead, closed by a NUL: a value as the one-byte
// form of its JSON text (json/latin1_json.h), an error text as UTF-8.
inline constexpr char kTextMessage[] = "pdv.text";

// Where the extension is looked for: this folder next to the executable.
inline constexpr char kPageExtensionFolder[] = "web-extensions";

// Set to anything to start without the extension (tests of the fallback).
inline constexpr char kNoPageExtensionEnv[] = "PDV_NO_PAGE_EXTENSION";

}  // namespace pdv

#endif  // PDV_SHELL_PAGE_CHANNEL_H_
