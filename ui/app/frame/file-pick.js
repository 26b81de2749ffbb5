// A file the operator chooses: the host's file and folder dialogs or the page's file field; a cancel ends quietly.
/* global invoke, errText, toast, document, console */

// Opens the host's dialog "command" (pick_backup_file, external_backup_pick)
// and resolves with its answer; null when the dialog was cancelled or the host
// failed, a failure written to the console and shown as the error toast
// failed(the host's text), the host's text itself unless told.
async function pickHostFile(command, failed = (why) => why) {
  try {
    const answer = await invoke(command, {});
    return answer === undefined ? null : answer;
  } catch (e) {
    const why = errText(e);
    console.error(command, why);
    toast(failed(why), true);
    return null;
  }
}

// The file chosen in file field "field", or null when none was. "again"
// empties the field, so that the same file chosen once more is a new choice.
function chosenFile(field, { again = false } = {}) {
  const file = (field.files && field.files[0]) || null;
  if (again) field.value = '';
  return file;
}

// Asks for a file through a new file field accepting "accept" (".xml,text/xml")
// and hands the one chosen to "use"; choosing none calls nothing.
function chooseFile(accept, use) {
  const field = document.createElement('input');
  field.type = 'file';
  field.accept = accept;
  field.onchange = () => {
    const file = chosenFile(field);
    if (file) use(file);
  };
  field.click();
}

// Reads the chosen "file" whole: its bytes (a Uint8Array), or its text when
// "asText", given to "decode" when there is one. Resolves with what was
// read, or null after an error toast: "tooBig" above "maxBytes" bytes (told
// at once, before any reading), failed(the reason) when the file or its
// decoding fails.
async function readChosenFile(file, { asText = false, maxBytes = Infinity, tooBig = '', failed, decode = (v) => v }) {
  if (file.size > maxBytes) {
    toast(tooBig, true);
    return null;
  }
  try {
    return await decode(asText ? await file.text() : new Uint8Array(await file.arrayBuffer()));
  } catch (e) {
    toast(failed(errText(e)), true);
    return null;
  }
}
