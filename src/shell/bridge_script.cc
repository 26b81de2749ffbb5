/*
 * Makes the script that gives a page its host object, by filling the placeholders of one template.
 * In the page, a call becomes a header, a line break and a payload. It leaves through the message
 * handler or, when the extension's function is present, through that function for long single
 * texts and for commands that answer a document. Listeners sit in one map keyed by the id the host
 * answered, shared by event delivery, close hooks and unlisten. Built-ins kept in variables at the
 * start, such as Reflect.apply, stay the ones taken then, even if a page script replaces them
 * later.
 */
#include "shell/bridge_script.h"

#include "shell/page_channel.h"

#include "json/json.h"
#include "lib/command_table.h"

namespace pdv {
namespace {

// Every message is one string: a small JSON header, a line break, then the
// payload (the arguments or the event payload as JSON text). Only strings
// cross the channel: typed arrays and buffers arrive mangled.
// Long texts may go through the program's web-process extension instead
// (see page_channel.h). The host calls __pdvHostEvent to deliver an event
// and __pdvHostClose when the user asks to close the window.
constexpr char kScript[] = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.pdv;
  if (!channel || window.pdvHost) return;
  var postMessage = channel.postMessage;
  var apply = Reflect.apply;
  // The program's web-process extension, when loaded, offers a faster way
  // for long texts; it is taken away from the page's own scripts.
  var sendText = window.$SEND_TEXT$;
  if (typeof sendText === 'function') delete window.$SEND_TEXT$;
  else sendText = undefined;
  // Calls whose answer is a whole document come back the sealed way too,
  // where the extension reads the answer's JSON once into its value.
  var sealedCalls = Object.freeze($SEALED_CALLS$);
  var indexOf = Array.prototype.indexOf;
  var listeners = new Map();
  function text(e) {
    if (typeof e === 'string') return e;
    if (e && typeof e.message === 'string') return e.message;
    return String(e);
  }
  function send(header, payload) {
    var message;
    try {
      message = JSON.stringify(header) + '\n' + (payload === undefined ? '' : payload);
    } catch (e) {
      return Promise.reject(text(e));
    }
    return Promise.resolve(apply(postMessage, channel, [message])).catch(function (e) {
      throw text(e);
    });
  }
  // A long answer arrives as the bytes of its JSON text, one a character:
  // Latin-1, with every other character escaped, so that windows-1252
  // (Latin-1 but for the escaped U+0080 to U+009F) reads it.
  var decoder = new TextDecoder('windows-1252');
  var decode = TextDecoder.prototype.decode;
  var parseJson = JSON.parse;
  var kindOf = Object.prototype.toString;
  function answerOf(value) {
    if (apply(kindOf, value, []) !== '[object Uint8Array]') return value;
    return parseJson(apply(decode, decoder, [value]));
  }
  // A long text goes to the extension in pieces, each made into bytes on
  // its own: small buffers, used again, where the whole text at once would
  // need fresh memory as large as itself. No cut falls inside a pair of
  // surrogates.
  var PIECE = 1048576;
  var slice = String.prototype.slice;
  var codeAt = String.prototype.charCodeAt;
  function piecesOf(value) {
    if (value.length <= PIECE) return value;
    var out = [];
    for (var at = 0; at < value.length;) {
      var end = Math.min(value.length, at + PIECE);
      var last = apply(codeAt, value, [end - 1]);
      if (end < value.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
      out.push(apply(slice, value, [at, end]));
      at = end;
    }
    return out;
  }
  // The message in a sealed memory file: the host gets only its descriptor.
  function sendSealed(header, payload) {
    return new Promise(function (resolve, reject) {
      apply(sendText, undefined, [JSON.stringify(header), piecesOf(payload), function (ok, value) {
        if (!ok) return reject(text(value));
        try {
          resolve(answerOf(value));
        } catch (e) {
          reject('Resposta inválida do programa.');
        }
      }]);
    }).catch(function (e) {
      throw text(e);
    });
  }
  // A call whose only argument is one long, well-formed text sends that
  // text as it is after the header, named by "text": no JSON escaping on
  // either side. Anything else goes as JSON.
  var isWellFormed = String.prototype.isWellFormed;
  var keysOf = Object.keys;
  function rawText(args) {
    if (typeof isWellFormed !== 'function' || !args || typeof args !== 'object') return undefined;
    var keys = keysOf(args);
    if (keys.length !== 1) return undefined;
    var value = args[keys[0]];
    if (typeof value !== 'string' || value.length < 65536 || !apply(isWellFormed, value, [])) {
      return undefined;
    }
    return { key: keys[0], value: value };
  }
  function encode(value) {
    try {
      return JSON.stringify(value === undefined ? null : value);
    } catch (e) {
      return undefined;
    }
  }
  function listen(event, handler) {
    return send({ op: 'listen', event: String(event) }).then(function (id) {
      listeners.set(id, { event: String(event), handler: handler });
      return function unlisten() {
        listeners.delete(id);
        return send({ op: 'unlisten', id: id });
      };
    });
  }
  function deliver(event, payload) {
    listeners.forEach(function (l) {
      if (l.event !== event) return;
      try { l.handler({ event: event, payload: payload }); } catch (e) { console.error(e); }
    });
  }
  function runCloseHooks() {
    var waits = [];
    listeners.forEach(function (l) {
      if (l.event !== '$CLOSE$') return;
      waits.push(new Promise(function (resolve) { resolve(l.handler()); }));
    });
    // A hook that answers false keeps the window open (changes not stored).
    return Promise.allSettled(waits).then(function (ends) {
      return ends.some(function (e) { return e.status === 'fulfilled' && e.value === false; }) ? false : null;
    });
  }
  function op(name) {
    return function () { return send({ op: name }); };
  }
  var win = Object.freeze({
    close: op('window.close'),
    destroy: op('window.destroy'),
    minimize: op('window.minimize'),
    toggleMaximize: op('window.toggleMaximize'),
    startDragging: op('window.startDragging'),
    onCloseRequested: function (fn) { return listen('$CLOSE$', fn); }
  });
  var host = Object.freeze({
    label: '$LABEL$',
    invoke: function (name, args) {
      var raw = rawText(args);
      if (raw) {
        var header = { op: 'invoke', name: String(name), text: raw.key };
        return sendText ? sendSealed(header, raw.value) : send(header, raw.value);
      }
      var payload = encode(args === undefined ? {} : args);
      if (payload === undefined) return Promise.reject('Argumentos não serializáveis');
      var call = { op: 'invoke', name: String(name) };
      if (sendText && apply(indexOf, sealedCalls, [call.name]) >= 0) return sendSealed(call, payload);
      return send(call, payload);
    },
    emit: function (event, payload) {
      return send({ op: 'emit', event: String(event) }, encode(payload));
    },
    emitTo: function (label, event, payload) {
      return send({ op: 'emitTo', target: String(label), event: String(event) }, encode(payload));
    },
    listen: listen,
    window: win
  });
  var fixed = { configurable: false, enumerable: false, writable: false };
  Object.defineProperty(window, 'pdvHost', Object.assign({ value: host }, fixed));
  Object.defineProperty(window, '__pdvHostEvent', Object.assign({ value: deliver }, fixed));
  Object.defineProperty(window, '__pdvHostClose', Object.assign({ value: runCloseHooks }, fixed));
})();
)JS";

// "from" must not be empty: an empty pattern matches at every position, and with a non-empty "to"
// the loop would not end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The search resumes behind the text just inserted, so a replacement that contains the
  // placeholder itself is not expanded again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// The names of the commands that answer a JSON document, as a JSON array.
std::string sealed_calls() {
  // The names come from the command table, so a command marked answers_json_text joins the list
  // without a change to the script. The JSON array stands in the script as an array literal, which
  // is frozen there before any call uses it.
  Json names = Json::array();
  for (const CommandSpec& spec : command_table()) {
    if (spec.answers_json_text) names.push_back(std::string(spec.name));
  }
  return canonical_text(names);
}

}  // namespace

// The same label must give the same text each time, because build_app_context hashes this result
// for the page policy, and a script that differs by one byte no longer matches its hash. The label
// lands inside a single-quoted JavaScript string without escaping, so it must hold no quote,
// backslash or line break; "main" and "customer" meet that.
std::string bridge_script(std::string_view label) {
  std::string s = replace_all(kScript, "$LABEL$", label);
  // This list matters only to calls sent as JSON. A sole argument that is well-formed text of
  // 70000 characters goes out raw whatever the command, and through the extension if it is there.
  // With 60000 characters, or with a second argument, the call is encoded as JSON, and only a
  // listed name then takes the extension's way.
  s = replace_all(std::move(s), "$SEALED_CALLS$", sealed_calls());
  // The script reads the function from the window under this name and then deletes it, so the
  // extension must have placed it before the script runs; otherwise everything goes through the
  // message handler. Texts above 1048576 code units are handed to it in pieces. Where a piece
  // would end on the first half of a surrogate pair, it stops one unit earlier, at 1048575, and
  // the next piece starts with the whole pair.
  s = replace_all(std::move(s), "$SEND_TEXT$", kSendTextFunction);
  // onCloseRequested registers its hook as a listener for this event name, and runCloseHooks picks
  // out listeners by the same name, so both places must receive the same value. Only a hook that
  // returns or resolves to false makes the result false. One that throws counts as rejected and
  // does not hold the window, while one that never settles keeps the result pending.
  return replace_all(std::move(s), "$CLOSE$", kCloseEvent);
}

}  // namespace pdv
