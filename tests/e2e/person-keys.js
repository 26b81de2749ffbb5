// Keys typed as a person types them. The program takes a run of keys at a
// barcode reader's pace that ends in Enter for a read, and WebDriver sends
// the keys of one call back to back, at a reader's pace: every element's
// sendKeys therefore types one key at a time, PERSON_GAP_MS apart, as a
// quick person does. A test that means the machine's own pace (a reader
// simulated through WebDriver) says so with sendKeysAtOnce.
'use strict';
const { WebElement } = require('selenium-webdriver');

// People were measured at 39 ms a key and slower; readers at 4-14 ms.
const PERSON_GAP_MS = 45;

const atOnce = WebElement.prototype.sendKeys;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The keys of "args" one by one: strings split into characters (WebDriver's
// special keys are single characters too).
function keysOf(args) {
  return args.flatMap((a) => (typeof a === 'string' ? [...a] : [a]));
}

async function sendKeysAsPerson(...args) {
  const keys = keysOf(args);
  if (keys.length <= 1 || keys.some((k) => typeof k !== 'string')) return atOnce.apply(this, args);
  // A file field takes its path whole.
  if ((await this.getAttribute('type')) === 'file') return atOnce.apply(this, args);
  // The first key goes to this element (WebDriver gives it the focus); the
  // next ones go where the focus is then, as a keyboard's do, though the
  // screen drew the field again after a key.
  const driver = this.getDriver();
  for (const [i, k] of keys.entries()) {
    if (i > 0) await pause(PERSON_GAP_MS);
    await atOnce.call(i === 0 ? this : await driver.switchTo().activeElement(), k);
  }
}

// The keys sent in one WebDriver call, back to back.
function sendKeysAtOnce(element, ...args) {
  return atOnce.apply(element, args);
}

if (!WebElement.prototype.sendKeys.personPaced) {
  WebElement.prototype.sendKeys = sendKeysAsPerson;
  WebElement.prototype.sendKeys.personPaced = true;
}

module.exports = { PERSON_GAP_MS, sendKeysAtOnce };
