// Postal-code fields: the mask, the host's look-up and the typing behaviour.
/* global invoke, errText, digitsOf */

// Digits of the last look-up of each field, so the same code is not asked twice.
const cepAsked = new WeakMap();

// At most 8 digits, written "ddddd-ddd" once there are more than 5.
function maskCep(text) {
  const d = digitsOf(text).slice(0, 8);
  return d.length > 5 ? `${d.slice(0, 5)}-${d.slice(5)}` : d;
}

// Promise of {street, district, city, uf}; rejects with the host's text.
function cepLookup(cep) {
  if (!invoke) return Promise.reject('A busca de CEP só funciona no programa instalado. Digite o endereço.');
  return invoke('cep_lookup', { cep: String(cep ?? '') });
}

// Takes the code the field shows now as already looked up (a stored address).
function cepRemember(field) {
  const d = digitsOf(field.value);
  if (d.length === 8) cepAsked.set(field, d);
}

function cepSay(field, hint, text, isError) {
  if (hint) {
    hint.textContent = text;
    hint.classList.toggle('err', !!isError);
  }
  field.classList.toggle('bad', !!isError);
}

// Runs on every change of "field": masks it and, at 8 digits not asked
// before, looks the code up; onFound(result, say) gets the answer unless
// the field changed meanwhile. say(text, isError) writes "hint".
async function cepAuto(field, hint, onFound) {
  field.value = maskCep(field.value);
  const digits = digitsOf(field.value);
  const say = (text, isError) => cepSay(field, hint, text, isError);
  if (digits.length < 8) {
    cepAsked.delete(field);
    return say('', false);
  }
  if (cepAsked.get(field) === digits) return;
  cepAsked.set(field, digits);
  say('Buscando o CEP…', false);
  let result;
  try {
    result = await cepLookup(digits);
  } catch (e) {
    if (cepAsked.get(field) === digits) cepAsked.delete(field);
    if (digitsOf(field.value) === digits) say(errText(e), true);
    return;
  }
  if (digitsOf(field.value) !== digits) return;
  say('', false);
  onFound(result, say);
}
